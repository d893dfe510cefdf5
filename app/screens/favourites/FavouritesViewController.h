#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/screens/routes/AdvertDetailCollectionViewDelegate.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/common/HeaderListView.h"
#include "app/shell/AdvertDetailViewDelegate.h"
#include "app/shell/BaseViewController.h"
#include "kit/operations/Observation.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class Button;
}
namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailFavoriteList;
}  // namespace velmo

namespace app {

class FooterLoadMoreView;
class NoteView;

// The logged-in member's favourites, newest first ("FavoritesStoryboard" / "FavouritesViewController"),
// fetched afresh at every appearance: remove one (confirmed inside its item) or all (after an alert),
// and open one, on the phone in the advert pager, on the tablet in the detail pane beside the list.
// Nobody logged in: the log-in is offered once, otherwise a note shows. Main thread.
class FavouritesViewController : public BaseViewController,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate,
                                 public AdvertListCollectionCellDelegate,
                                 public HeaderListViewDelegate,
                                 public AdvertDetailCollectionViewDelegate,
                                 public AdvertDetailViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;
  static const char* nameOfController() { return "FavouritesViewController"; }
  static constexpr double kFooterHeightPhone = 130, kFooterHeightPad = 183;

  explicit FavouritesViewController(ScreenEnvironmentPtr environment);
  ~FavouritesViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void willMoveToParentViewController(ui::ViewController* parent) override;

  void asyncUpdateFavorites();
  void buildNoteView();
  void didSelectedFirstAdvert();

  // The header's delete-all button.
  void deleteAllItems() override;
  // Delete in an item's confirmation.
  void buttonFavoriteTapped(const AdvertPtr& advert) override;
  // The pager tells which advert it showed last.
  void scrollToAdvertAtIndex(int index) override;
  // The tablet pane asks for the seller's other adverts.
  void showMoreListing(std::int32_t sellerId) override;
  void loginViewDidClose() override;

  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          ui::IndexPath indexPath) override;
  ui::Size sizeForItem(ui::CollectionView& collectionView, ui::FlowLayout& layout,
                       ui::IndexPath indexPath) override;
  ui::Size referenceSizeForHeader(ui::CollectionView& collectionView, ui::FlowLayout& layout,
                                  int section) override;
  ui::Size referenceSizeForFooter(ui::CollectionView& collectionView, ui::FlowLayout& layout,
                                  int section) override;
  void didSelectItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

  ui::CollectionView& collectionView() { return *collectionView_; }
  // What the list shows; none until the first load and while nobody is logged in.
  const std::optional<std::vector<AdvertPtr>>& favorites() const { return favorites_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
  HeaderListView* headerListView() const { return headerListView_.get(); }
  FooterLoadMoreView* footerLoadMoreView() const { return footerLoadMoreView_.get(); }
  // The empty-list note and its search button; null until the note first showed.
  NoteView* noteView() const { return noteView_.get(); }
  ui::Button* noteButton() const { return noteButton_.get(); }
  bool isNoteVisible() const;

 private:
  std::shared_ptr<velmo::VLAdvertDetailFavoriteList> currentFavoritesList() const;
  std::vector<AdvertPtr> sortedFavorites() const;
  bool isLoggedIn() const;
  void addObservers();
  void removeObservers();
  void addNotifications();
  void removeNotifications();
  void showNoteView();
  void hideNoteView();
  void backView();
  void layoutNoteView();
  void updateHeaderTitle();
  void fetchEnded();
  bool isShowingLoadingFooter() const;
  // The list holds as many favourites as the device keeps: a note after it says the older ones are on
  // the server only.
  bool isShowingKeptNote() const;
  void removalSucceeded(const AdvertPtr& removed);
  // userTap: the member tapped it (reported), not the automatic selection of the first one.
  void selectAdvertAtIndexPath(ui::IndexPath indexPath, bool userTap);
  void loadDataDetailOniPadAdvertAtIndex(ui::IndexPath indexPath);
  void openAdvertDetailViewOniPhoneWithIndexPath(ui::IndexPath indexPath);

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<velmo::VLAdvertDetailFavoriteList> favoritesList_;
  std::optional<std::vector<AdvertPtr>> favorites_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::shared_ptr<HeaderListView> headerListView_;
  std::shared_ptr<FooterLoadMoreView> footerLoadMoreView_;
  std::shared_ptr<NoteView> noteView_;
  std::shared_ptr<ui::Button> noteButton_;
  kit::Observation updateFavoritesListObservation_, removeFavoriteObservation_, removeAllFavoriteObservation_;
  platform::Subscription accountSubscription_, popvaneSubscription_;
  bool firstLoad_ = true;
  bool isLoading_ = false;
};

}  // namespace app
