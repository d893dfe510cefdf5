#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/screens/routes/AdvertDetailCollectionViewDelegate.h"
#include "app/screens/detail/common/DetailAction.h"
#include "app/screens/detail/common/DetailContactEmailViewDelegate.h"
#include "app/screens/detail/DetailContactSellerViewDelegate.h"
#include "app/screens/routes/PagerAdverts.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/SearchBarOpenSearchDelegate.h"
#include "kit/operations/Observation.h"
#include "platform/CallbackList.h"
#include "platform/ui/CollectionView.h"

namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

class DetailFavoriteToggle;
class DetailPhotoGallery;

// The phone's advert pager ("DetailStoryboard" / "AdvertDetailCollectionViewController"): one page per
// advert of the list that opened it, swiped horizontally; with the search results and a seller's list a
// loading page follows the last loaded advert while the server has more, and reaching it loads the next
// page. Each advert that becomes current goes to the data layer and the viewing history, and, when it
// differs from the advert shown before, to the audience ping, the listing pixel (vehicles) and the
// attribution service. Leaving it tells the opening list which advert was shown last.
//
// It also carries out what the page's sections ask: the favourite toggle (a visitor logs in first), the
// full-screen gallery, the contact card and the e-mail form, the report and safety pages, the seller's
// external link and the seller's other adverts. A pager opened from the favourites closes itself shortly
// after a favourite change or a log-in or log-out, so that the favourites list shows the change.
//
// An opener sets, before pushing it: openFromScreen, adverts, selectedIndexPath, delegate, detailDelegate.
// With the results and a seller's list the pages are the list's result positions (the handed adverts are
// replaced by the list's), so the index the opener hands and the index it gets back count the same way;
// their records are read as their pages show.
// Main thread.
class AdvertDetailCollectionViewController : public BaseViewController,
                                             public DetailActionHost,
                                             public SearchBarOpenSearchDelegate,
                                             public DetailContactSellerViewDelegate,
                                             public DetailContactEmailViewDelegate,
                                             public ui::CollectionViewDataSource,
                                             public ui::CollectionViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  explicit AdvertDetailCollectionViewController(ScreenEnvironmentPtr environment);
  ~AdvertDetailCollectionViewController() override;
  static const char* nameOfController() { return "AdvertDetailCollectionViewController"; }

  // ---- what the opener sets ----
  std::int32_t openFromScreen() const { return openFromScreen_; }
  void setOpenFromScreen(std::int32_t code) { openFromScreen_ = code; }
  // An entry may be null (an advert that is not stored): its page shows nothing.
  const PagerAdverts& adverts() const { return adverts_; }
  void setAdverts(PagerAdverts adverts) { adverts_ = std::move(adverts); }
  // Item = position in adverts, section 0.
  const std::optional<ui::IndexPath>& selectedIndexPath() const { return selectedIndexPath_; }
  void setSelectedIndexPath(std::optional<ui::IndexPath> indexPath) { selectedIndexPath_ = indexPath; }
  // The opener's own delegate, asked to open the search form; held weakly.
  void setDelegate(std::weak_ptr<SearchBarOpenSearchDelegate> delegate) { delegate_ = std::move(delegate); }
  // The opening list, told the index of the advert shown last; held weakly.
  void setDetailDelegate(std::weak_ptr<AdvertDetailCollectionViewDelegate> delegate) {
    detailDelegate_ = std::move(delegate);
  }

  // ---- state ----
  const AdvertPtr& selectedAdvertDetail() const { return selectedAdvertDetail_; }
  const AdvertPtr& lastDisplayedAdvertDetail() const { return lastDisplayedAdvertDetail_; }
  const std::shared_ptr<velmo::VLAdvertDetailList>& advertDetailList() const { return advertDetailList_; }
  ui::CollectionView* collectionView() const { return collectionView_.get(); }
  bool firstLoad() const { return firstLoad_; }

  // ---- operations ----
  void scrollToAdvertAtIndex(int index);
  void searchBarOpenSearch(ui::ViewController* sender) override;
  // Leaves the pager (the navigation bar's back button comes here).
  void backButtonTapped();
  bool navigationBackButtonTapped() override;
  AdvertPtr advertDetailAtIndexPath(ui::IndexPath indexPath);
  std::optional<ui::IndexPath> indexPathOfAdvertDetail(const AdvertPtr& advert);
  static int indexOfAdvertDetailWithId(std::int32_t advertId, const std::optional<std::vector<std::int32_t>>& ids);
  bool hasMorePages();
  void loadingMoreAdverts();
  void asynCancelGetAdvertDetails();
  void scrollToCurrentAdvert(bool scrollCollection = true);
  bool shouldScrollToCurrentAdvert() const;
  void showTitleWithCurrentIndex(int index);
  void trackNetMetrix();
  // Fetches the full record of an advert once: one observer per advert, gone when the fetch ends; an
  // advert whose fetch failed is not asked for again by this pager.
  void asyncGetAdvertDetail(const AdvertPtr& advert);

  // ---- actions of the page's sections ----
  bool answers(DetailAction action) const override;
  void perform(DetailAction action, const DetailActionArgument& argument) override;
  platform::Subscription observeFavoriteState(
      std::function<void(const DetailSetActiveFavoriteButtonForIPhone&)> callback) override;
  platform::Subscription observeGalleryIndex(
      std::function<void(const DetailSetCurrentIndexForGalleryNotification&)> callback) override;
  void buttonFavoriteTapped(const AdvertPtr& advert);
  // Nothing for an advert without pictures.
  void openGalleryWithImageIndex(int index);
  void buttonContactTapped();
  void buttonEmailTapped(const AdvertPtr& advert);
  void buttonMoreListingsTapped(const AdvertPtr& advert);
  void buttonExternalContactTapped(const std::string& link);
  void buttonReportAbuseTapped();
  void buttonReportSafetyTapped();
  void openDetailContactEmailViewWithAdvertDetail(const AdvertPtr& advert, std::int32_t mailType);
  // The toggle's end: a favourites pager closes itself, any other shows the button usable again.
  void updateUIAfterAddingOrRemovingFavorite();
  void reloadButonFavoriteForAdvertDetail(const AdvertPtr& advert);
  void notifyGalleryToUpdateCurrentImageIndexWithIndex(int index);
  const std::shared_ptr<DetailFavoriteToggle>& favoriteToggle() const { return favoriteToggle_; }
  const std::shared_ptr<DetailPhotoGallery>& photoGallery() const { return gallery_; }

  // ---- answers to the contact card, the e-mail form and the log-in ----
  void detailContactSellerViewDidClose(DetailContactSellerViewController& card) override;
  void detailSellerMoreListing(const AdvertPtr& advert) override;
  void detailContactSellerOpenEmailContact(const AdvertPtr& advert) override;
  void detailContactEmailViewDidClose(DetailContactEmailViewController& form) override;
  // A log-in closed without logging in drops the favourite tap that waited for it.
  void loginViewDidClose() override;

  // ---- life cycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // ---- collection ----
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  // The delay of the return to the current advert when the pager shows again.
  static constexpr double kReturnDelay = 0.05;
  // A pager opened from the favourites closes this long after a favourite change, and after a log-in
  // or log-out.
  static constexpr double kCloseAfterFavoriteChange = 0.2;
  static constexpr double kCloseAfterAccountChange = 0.3;
  // How long the opening page's first frame waits for its full advert: one frame.
  static constexpr double kFullAdvertFrameWait = 1.0 / 60;

 private:
  bool isPaging() const { return isPagingDetailOpening(openFromScreen_); }
  // The list's result positions read so far, one entry each (null where the advert is not stored).
  PagerAdverts advertsOfList();
  void theming();
  void addObservers();
  void removeObservers();
  void addNotifications();
  void removeNotifications();
  void setupObserverToGetAdvertDetails();
  void accountDidLogInOrLogOutNotification();
  void fullAdvertFetchEnded(std::int32_t advertId, bool failed);
  void setupObserverToAddAndRemoveFavorite();
  // The event about the advert shown, or about `advert` when it names the one the event is for.
  void trackDetailEvent(const std::string& action, const AdvertPtr& advert = nullptr);
  void scheduleBack(double seconds);

  std::int32_t openFromScreen_ = DetailOpenedFromSearchResults;
  PagerAdverts adverts_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  AdvertPtr selectedAdvertDetail_;
  AdvertPtr lastDisplayedAdvertDetail_;
  std::shared_ptr<velmo::VLAdvertDetailList> advertDetailList_;
  std::weak_ptr<SearchBarOpenSearchDelegate> delegate_;
  std::weak_ptr<AdvertDetailCollectionViewDelegate> detailDelegate_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  bool firstLoad_ = false;
  bool hasAppeared_ = false;
  bool useAnimation_ = false;
  std::shared_ptr<DetailFavoriteToggle> favoriteToggle_;
  std::shared_ptr<DetailPhotoGallery> gallery_;
  kit::ObserverCallbacks advertDetailListOperationObserver_;
  kit::Observation advertDetailListObservation_;
  platform::Subscription accountSubscription_;
  platform::CallbackList<DetailSetActiveFavoriteButtonForIPhone> favoriteStates_;
  platform::CallbackList<DetailSetCurrentIndexForGalleryNotification> galleryIndexes_;
  std::map<std::int32_t, kit::Observation> fullAdvertFetches_;
  std::set<std::int32_t> failedFullAdvertIds_;
  // The window's repaints held while the opened advert's full record is on its way (at most a frame).
  std::shared_ptr<void> paintHold_;
  std::int32_t paintHoldAdvertId_ = 0;
};

}  // namespace app
