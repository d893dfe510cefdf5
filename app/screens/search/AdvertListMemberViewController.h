#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/AdvertDetailCollectionViewDelegate.h"
#include "app/screens/search/AdvertListCollectionViewCell.h"
#include "app/screens/search/AdvertListPaging.h"
#include "app/screens/search/FooterLoadMoreView.h"
#include "app/screens/search/HeaderMoreListingsView.h"
#include "app/screens/search/SortViewDelegate.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/SearchBarOpenSearchDelegate.h"
#include "kit/operations/Observation.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class BarButtonItem;
}
namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

class BaseNavigationController;
class SortViewController;

// All adverts of one seller: the twin of the results list on the "member" advert list, which the opener
// has bound to the seller before it pushes this screen and calls backToSearchResultsView. The same cells,
// pages of 20 and load-more footer, sorting, favourites and opening of an advert; a thin spacer instead of
// the results header, no banner, no no-results screen, no saving of the search. Main thread.
class AdvertListMemberViewController : public BaseViewController,
                                       public ui::CollectionViewDataSource,
                                       public ui::CollectionViewDelegate,
                                       public FooterLoadMoreViewDelegate,
                                       public SortViewDelegate,
                                       public AdvertDetailCollectionViewDelegate,
                                       public HeaderMoreListingsViewDelegate,
                                       public AdvertListCollectionCellDelegate,
                                       public SearchBarOpenSearchDelegate {
 public:
  static const char* nameOfController() { return "AdvertListMemberViewController"; }

  explicit AdvertListMemberViewController(ScreenEnvironmentPtr environment);
  ~AdvertListMemberViewController() override;

  // The screen that opened the list (handed on to the advert pager; asked to open the search form).
  std::weak_ptr<ui::ViewController> delegate;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void willMoveToParentViewController(ui::ViewController* parent) override;

  // (Re)starts the seller's search.
  void backToSearchResultsView();
  void scrollToAdvertAtIndex(int index) override;
  void buttonFavoriteTapped(const std::shared_ptr<velmo::VLAdvertDetail>& advert) override;
  // The last footer's load, and its tap (the retry after a failed fetch).
  void loadMoreAdverts() override;
  void openSortView() override;
  void startSearchWithNewSort() override;
  void sortControllerCloseSortView(SortViewController& sender) override;
  void loginViewDidLogin() override;
  void loginViewDidClose() override;
  void searchBarOpenSearch(ui::ViewController* sender) override;
  void backButtonTapped();
  bool hasMorePages();

  // Data source and flow layout.
  int numberOfSections(ui::CollectionView& collectionView) override;
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          ui::IndexPath indexPath) override;
  ui::Size sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout& layout, ui::IndexPath indexPath) override;
  ui::Size referenceSizeForHeader(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  ui::Size referenceSizeForFooter(ui::CollectionView& collectionView, ui::FlowLayout& layout, int section) override;
  void willDisplaySupplementaryView(ui::CollectionView& collectionView, ui::CollectionReusableView& view,
                                    const std::string& kind, ui::IndexPath indexPath) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

  ui::CollectionView& collectionView() { return *collectionView_; }
  const std::shared_ptr<ui::BarButtonItem>& sortButton() const { return sortButton_; }
  FooterLoadMoreView* footerLoadMoreView() const { return footerLoadMoreView_.get(); }
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
  const std::shared_ptr<velmo::VLAdvertDetail>& selectedAdvertDetail() const { return selectedAdvertDetail_; }
  bool isErrorSearch() const { return isErrorSearch_; }
  const std::shared_ptr<BaseNavigationController>& sortNavigationController() const { return sortNavigation_; }

  static constexpr double kAfterLoginDelay = 0.25;

 private:
  void setupLocalVariables();
  void registerObservers();
  void removeObservers();
  void startNewSearch();
  // After every page (or failure): the grid, the title, and on the tablet the first advert.
  void refresh();
  void selectFirstAdvertOnPad();
  void openAdvertAtIndexPath(ui::IndexPath indexPath);
  void addOrRemoveFavoriteForAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  void favouriteChanged(bool added);
  void reloadVisibleItems();
  void trackPage();
  std::optional<std::int32_t> heldAdvertCount();
  std::int32_t advertCount() const { return advertCount_.value_or(0); }
  std::int32_t pageSize() const;
  AdvertListPaging paging() const { return AdvertListPaging(pageSize()); }

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::BarButtonItem> sortButton_;
  std::weak_ptr<velmo::VLAdvertDetailList> advertDetailList_;
  std::optional<std::int32_t> advertCount_;
  bool isErrorSearch_ = false;
  std::shared_ptr<velmo::VLAdvertDetail> selectedAdvertDetail_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  kit::Observation listObservation_, addFavoriteObservation_, removeFavoriteObservation_;
  std::optional<std::uint64_t> accountToken_;
  std::shared_ptr<FooterLoadMoreView> footerLoadMoreView_;
  std::shared_ptr<BaseNavigationController> sortNavigation_;
  std::weak_ptr<SortViewController> sortViewController_;
};

}  // namespace app
