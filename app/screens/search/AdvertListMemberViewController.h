#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/routes/AdvertDetailCollectionViewDelegate.h"
#include "app/screens/search/AdvertListScreen.h"
#include "app/screens/search/HeaderMoreListingsView.h"
#include "app/shell/SearchBarOpenSearchDelegate.h"
#include "platform/NotificationCenter.h"

namespace app {

class SortViewController;

// All adverts of one seller: the twin of the results list on the "member" advert list, which it binds to
// the seller it is asked to show (showSeller). The same cells,
// pages of 20 and load-more footer, sorting, favourites and opening of an advert; a thin spacer instead of
// the results header, no banner, no no-results screen, no saving of the search. Main thread.
class AdvertListMemberViewController : public AdvertListScreen,
                                       public AdvertDetailCollectionViewDelegate,
                                       public HeaderMoreListingsViewDelegate,
                                       public SearchBarOpenSearchDelegate {
 public:
  static const char* nameOfController() { return "AdvertListMemberViewController"; }

  explicit AdvertListMemberViewController(ScreenEnvironmentPtr environment);
  ~AdvertListMemberViewController() override;

  // Set by the route before the push: handed on to the advert pager; asked to open the search form.
  std::weak_ptr<SearchBarOpenSearchDelegate> searchOpener;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void willMoveToParentViewController(ui::ViewController* parent) override;

  // Binds the member list to the seller's adverts and searches them (also when the pager this list opened
  // was popped back to it for the seller of the advert it showed).
  void showSeller(std::int32_t sellerId) override;
  // (Re)starts the seller's search.
  void backToSearchResultsView();
  void scrollToAdvertAtIndex(int index) override;
  // The last footer's load, and its tap (the retry after a failed fetch).
  void loadMoreAdverts() override;
  void openSortView() override;
  void startSearchWithNewSort() override;
  void sortControllerCloseSortView(SortViewController& sender) override;
  void loginViewDidLogin() override;
  void searchBarOpenSearch(ui::ViewController* sender) override;
  bool hasMorePages() override;

  // Data source and flow layout.
  int numberOfSections(ui::CollectionView& collectionView) override;
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          ui::IndexPath indexPath) override;
  ui::Size referenceSizeForHeader(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  ui::Size referenceSizeForFooter(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  void willDisplaySupplementaryView(ui::CollectionView& collectionView, ui::CollectionReusableView& view,
                                    const std::string& kind, ui::IndexPath indexPath) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

 private:
  void registerFirstHeader(ui::CollectionView& collectionView) override;
  std::shared_ptr<velmo::VLAdvertDetail> advertForItem(ui::IndexPath indexPath) override;
  void setupLocalVariables();
  void registerObservers();
  void removeObservers();
  void startNewSearch();
  // After every page (or failure): the grid, the title, and on the tablet the first advert.
  void refresh();
  void selectFirstAdvertOnPad();
  void openAdvertAtIndexPath(ui::IndexPath indexPath);
  void trackPage();

  kit::Observation listObservation_;
  platform::Subscription accountSubscription_;
};

}  // namespace app
