#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/routes/Routes.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/common/AdvertListPaging.h"
#include "app/screens/common/FooterLoadMoreView.h"
#include "app/screens/search/SortViewDelegate.h"
#include "app/shell/BaseViewController.h"
#include "kit/operations/Observation.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class BarButtonItem;
class NavigationController;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

class SortViewController;

// What the results list and a seller's list share: the grid of advert cells in pages with their section
// headers and load-more footers, the held count of a list that pages, the favourite toggle of the cells
// (with the log-in it may need first), the sort screen and the tablet's selection. Each list binds its
// own advert list, says how the first section's header looks and whether more pages can come.
// Main thread.
class AdvertListScreen : public BaseViewController,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegate,
                         public AdvertListCollectionCellDelegate,
                         public FooterLoadMoreViewDelegate,
                         public SortViewDelegate {
 public:
  ~AdvertListScreen() override;

  virtual bool hasMorePages() = 0;

  // The cells (their adverts from advertForItem) and the full-width item size.
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  ui::Size sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout& layout, ui::IndexPath indexPath) override;

  // The favourite toggle; logged out, the log-in comes first and the advert is added after it.
  void buttonFavoriteTapped(const std::shared_ptr<velmo::VLAdvertDetail>& advert) override;
  // Nothing waits for a log-in any more: a later, unrelated one must not act on the tapped advert.
  void loginViewDidClose() override;
  void backButtonTapped();

  // The delay of the work that waits for a log-in.
  static constexpr double kAfterLoginDelay = 0.25;

  ui::CollectionView& collectionView() { return *collectionView_; }
  const std::shared_ptr<ui::BarButtonItem>& sortButton() const { return sortButton_; }
  FooterLoadMoreView* footerLoadMoreView() const { return footerLoadMoreView_.get(); }
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
  const std::shared_ptr<velmo::VLAdvertDetail>& selectedAdvertDetail() const { return selectedAdvertDetail_; }
  bool isErrorSearch() const { return isErrorSearch_; }
  const std::shared_ptr<ui::NavigationController>& sortNavigationController() const { return sort_.stack; }

 protected:
  explicit AdvertListScreen(ScreenEnvironmentPtr environment);

  // The grid over the whole view, with the cells, the footers and the page headers registered; the
  // first section's header is the list's own (registerFirstHeader).
  void addCollectionView();
  virtual void registerFirstHeader(ui::CollectionView& collectionView) = 0;
  // The advert of a cell.
  virtual std::shared_ptr<velmo::VLAdvertDetail> advertForItem(ui::IndexPath indexPath) = 0;

  // The configured page size, 20 while the client has none.
  std::int32_t pageSize() const;
  AdvertListPaging paging() const { return AdvertListPaging(pageSize()); }
  // The number of result positions whose page arrived; null while the search holds no result ids.
  std::optional<std::int32_t> heldAdvertCount();
  std::int32_t advertCount() const { return advertCount_.value_or(0); }

  // Rewinds the list and fetches its first page again, with an empty grid meanwhile.
  void restartSearch(velmo::VLAdvertDetailList& list);
  // The footer spins while the list fetches its next page.
  void fetchNextPage();
  // The grid again after a page (or its failure), with a still footer; returns listTotal().
  std::int32_t reloadAfterPage();
  // The list's total; while it is unknown (-1) the adverts held, which a reply without its total still
  // brought.
  std::int32_t listTotal() const;
  // The tablet pane's title for the advert at a list position (from 0): "k / N".
  std::string paneTitle(int index) const;
  // The section's load-more footer: titled and spinning (still after a failed fetch, which waits for a
  // tap) under the last section while more pages can come, empty otherwise.
  std::shared_ptr<FooterLoadMoreView> footerForSection(ui::CollectionView& collectionView, const std::string& kind,
                                                       ui::IndexPath indexPath);
  // Scrolls to an advert of the held pages (the pager may have fetched more of them meanwhile).
  void scrollToHeldAdvert(int index);
  // The tablet's selection moves to the item; false when it is there already (other than the first,
  // which a new page selects again). The earlier item is redrawn when `redrawPrevious` and it still is.
  bool moveSelectionTo(ui::IndexPath indexPath, bool redrawPrevious);

  // Hears the favourite changes (a new registration replaces the earlier one), and stops.
  void observeFavourites();
  void stopObservingFavourites();
  // After a log-in: the advert the tap asked to add, unless the log-in revealed it as held already.
  void addFavouriteAfterLogin();
  void addOrRemoveFavoriteForAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  void reloadVisibleItems();

  // The sort screen over the list, made on the first call with the list's search (handed again on each
  // call when `currentSearchEachTime`).
  void presentSortView(bool currentSearchEachTime);

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::BarButtonItem> sortButton_;
  std::weak_ptr<velmo::VLAdvertDetailList> advertDetailList_;
  std::optional<std::int32_t> advertCount_;
  bool isErrorSearch_ = false;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::shared_ptr<velmo::VLAdvertDetail> selectedAdvertDetail_;
  std::shared_ptr<FooterLoadMoreView> footerLoadMoreView_;

 private:
  void favouriteChanged(bool added);

  kit::Observation addFavoriteObservation_, removeFavoriteObservation_;
  KeptModal<SortViewController> sort_;
};

}  // namespace app
