#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/routes/OpeningCodes.h"
#include "app/screens/routes/AdvertDetailCollectionViewDelegate.h"
#include "app/screens/search/AdvertListScreen.h"
#include "app/screens/search/CategoryCountViewDelegate.h"
#include "app/screens/search/HeaderSearchResultsView.h"
#include "app/screens/search/NoSearchResultsCell.h"
#include "app/screens/search/SearchJobViewDelegate.h"
#include "app/screens/search/SearchViewDelegate.h"
#include "app/shell/AdvertDetailViewDelegate.h"
#include "app/shell/DetailPane.h"
#include "app/shell/SearchBarOpenSearchDelegate.h"
#include "kit/operations/DVOperationTypes.h"

namespace kit {
class DVJsonRequestOperation;
}
namespace velmo {
class VLAdvertDetail;
class VLSearchCounts;
}  // namespace velmo

namespace app {

class AdvertNoSearchResultsViewController;
class AdtechBannerView;
struct AdtechBannerDelegate;

// The hits of the search held by the "default" advert list, one section per page of 20: it rewinds and
// runs the search itself, pages on when the last footer shows, asks for the hit counts per category,
// lays the no-results screen over the list when nothing is found, and on the tablet loads the selected
// advert into the detail pane. An advert number handed over by the opener shows that one advert.
// Main thread.
class AdvertSearchResultsViewController : public AdvertListScreen,
                                          public HeaderSearchResultsViewDelegate,
                                          public NoSearchResultsCellDelegate,
                                          public CategoryCountViewDelegate,
                                          public SearchViewDelegate,
                                          public SearchBarOpenSearchDelegate,
                                          public AdvertDetailCollectionViewDelegate,
                                          public AdvertDetailViewDelegate,
                                          public SearchJobViewDelegate {
 public:
  static const char* nameOfController() { return "AdvertSearchResultsViewController"; }

  explicit AdvertSearchResultsViewController(ScreenEnvironmentPtr environment);
  ~AdvertSearchResultsViewController() override;

  // Set by the route before the push: the search opener handed on to the advert pager, how the search was
  // started, and an advert number to look up instead of the search (empty: the search).
  std::weak_ptr<SearchBarOpenSearchDelegate> searchOpener;
  std::int32_t listIsOpenedFromScreen = ListOpenedFromSearchForm;
  void setAdvertNumber(std::string advertNumber) { advertNumber_ = std::move(advertNumber); }

  // The banner slot of the first footer (tag of its view there).
  static constexpr int kBannerTag = 1603;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void willMoveToParentViewController(ui::ViewController* parent) override;

  void startNewSearch();
  void backToSearchResultsView();
  // The footer's tap: loads the next page, also after a failed fetch (the retry).
  void loadMoreAdverts() override;
  bool hasMorePages() override;
  void updateCollectionView();
  void updateHeaderTitle();
  void visibleNoSearchResultsView(bool visible);
  void didSelectedFirstAdvert();
  int calcNumberOfSections();
  ui::IndexPath calcIndexPathForIndex(int index) const;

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

  // ---- what the user does on the list ----
  void saveAsSearchJob() override;
  void openCategoryView() override;
  void openSearchView() override { openRefineSearchView(); }
  void saveSearchJob() override { saveAsSearchJob(); }
  void openNewSearch() override { searchBarOpenSearch(nullptr); }
  // The no-results screen's retry of a failed search or advert-number lookup.
  void retrySearch() override { startNewSearch(); }
  void searchBarOpenSearch(ui::ViewController* sender) override;
  void openRefineSearchView();
  void openSortView();
  void startSearchWithNewSort() override;
  void startNewSearchFromCategoryCountView(bool startSearch) override;
  bool answersSearchControllerDidTapSearch() const override { return true; }
  void searchControllerDidTapSearch(const std::string& advertNumber) override;
  // The search-job form's close.
  void searchJobControllerCloseSearchJobView(SearchJobViewController& controller) override;
  void scrollToAdvertAtIndex(int index) override;
  void showMoreListing(std::int32_t sellerId) override;
  void loginViewDidLogin() override;
  void loginViewDidClose() override;

  // The banner of the first footer: requested with the first page; the banner view reports its outcome
  // and its size here.
  void loadAds();
  void adtechBannerViewDidFetchAd(bool fetched);
  void adtechBannerViewResize(double width, double height);

  HeaderSearchResultsView* headerSearchResultView() const { return headerSearchResultView_.get(); }
  AdvertNoSearchResultsViewController* noSearchResultsViewController() const { return noResults_.get(); }
  const std::shared_ptr<velmo::VLAdvertDetail>& singleAdvertDetail() const { return singleAdvertDetail_; }
  bool isNoSearchResultsViewVisible() const;
  const std::shared_ptr<velmo::VLSearchCounts>& searchCounts() const { return searchCounts_; }
  bool shouldAddSearchJob() const { return shouldAddSearchJob_; }
  AdtechBannerView* bannerView() const { return banner_.get(); }
  bool shouldShowAdBanner() const { return shouldShowAdBanner_; }

 private:
  void registerFirstHeader(ui::CollectionView& collectionView) override;
  std::shared_ptr<velmo::VLAdvertDetail> advertForItem(ui::IndexPath indexPath) override;
  void setupLocalVariables();
  void registerObservers();
  bool isSingleAdvertMode() const { return singleAdvertDetail_ != nullptr; }
  bool isSaveAsSearchJob();
  void loadNextPage();
  // Opens the advert of the item: on the tablet in the detail pane, on the phone in the pager. The list's
  // own selection (`tapped` false) leaves an advert the pane still shows as it is.
  void selectAdvertAtIndexPath(ui::IndexPath indexPath, bool tapped);
  // "N hits", or "Search" while the search has not been answered.
  void updateTitle();
  void openAddSearchJobView();
  void openSearchJobViewAfterLoggedIn();
  void updateDataAfterLogin();
  double bannerFooterHeight() const;
  void asyncGetAdvertDetailById(const std::string& advertNumber);
  // Ends single-advert mode; the row the lookup made for an unknown number goes again.
  void dropSingleAdvert(bool deleteRowMadeByLookup);
  void showAdvertNotFound();
  // The no-results screen, telling `content`.
  void showNoResults(NoSearchResultsContent content);
  void makeNoResultsView();
  void cancelRequests();
  void trackSearchConditions();
  void trackPage();

  std::shared_ptr<velmo::VLSearchCounts> searchCounts_;
  std::shared_ptr<kit::DVJsonRequestOperation> countsOperation_;
  kit::Observation pageObservation_;
  std::string advertNumber_;
  std::shared_ptr<velmo::VLAdvertDetail> singleAdvertDetail_;
  // The screen answers an advert number: the list is neither shown nor paged, also once the lookup
  // found nothing (its held results belong to another search).
  bool isAdvertNumberLookup_ = false;
  bool singleAdvertRowMadeByLookup_ = false;
  kit::Observation singleObservation_;
  std::shared_ptr<HeaderSearchResultsView> headerSearchResultView_;
  std::shared_ptr<AdvertNoSearchResultsViewController> noResults_;
  bool shouldAddSearchJob_ = false;
  // After a log-in: the member's search jobs are read again before a pending save checks for a duplicate.
  kit::Observation searchJobsObservation_;
  bool searchJobsRefreshing_ = false;
  bool loginDelayPassed_ = false;
  KeptModal<SearchJobViewController> searchJobForm_;
  std::shared_ptr<AdtechBannerView> banner_;
  std::shared_ptr<AdtechBannerDelegate> bannerDelegate_;
  bool shouldShowAdBanner_ = false;
  // A failed hit-count request of a search whose first page is still on its way: told once that page
  // came, dropped when the search failed (the no-results screen tells that).
  struct CountsFailure {
    kit::DVOptionalError error;
    std::int32_t status = 0;
  };
  std::optional<CountsFailure> pendingCountsFailure_;
};

}  // namespace app
