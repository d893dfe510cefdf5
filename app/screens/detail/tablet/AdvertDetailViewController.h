#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/common/DetailAction.h"
#include "app/screens/detail/common/DetailContactEmailViewDelegate.h"
#include "app/screens/routes/OpeningCodes.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/DetailPane.h"
#include "kit/operations/Observation.h"
#include "platform/CallbackList.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class ImageView;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
class VLAdvertDetailList;
}  // namespace velmo

namespace app {

class DetailFavoriteToggle;
class DetailPhotoGallery;

// The tablet's detail pane, the split view's second column for the whole run: it shows the advert the
// list on the left selected as one page, or the app's text logo while none is selected. It carries out
// what the page asks: the favourite toggle (a visitor logs in first), the full-screen gallery, the e-mail
// form as a popup, the report and safety pages, the seller's external link and the seller's other adverts
// (the list on the left switches to them). A list's advert that is not complete is fetched in full and
// the page laid out again. Main thread.
class AdvertDetailViewController : public BaseViewController,
                                   public DetailPane,
                                   public DetailActionHost,
                                   public DetailContactEmailViewDelegate,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  explicit AdvertDetailViewController(ScreenEnvironmentPtr environment);
  ~AdvertDetailViewController() override;
  static const char* nameOfController() { return "AdvertDetailViewController"; }
  bool sendsOwnScreenView() const override { return true; }

  // ---- what the lists call, in this order ----
  void setSelectedAdvertDetail(AdvertPtr advert) override;
  void setOpenFromScreen(std::int32_t code) override { openFromScreen_ = code; }
  void setPaneTitle(const std::string& title) override { setTitle(title); }
  void setDetailDelegate(std::weak_ptr<AdvertDetailViewDelegate> delegate) override {
    detailDelegate_ = std::move(delegate);
  }
  // Empties the pane but keeps the selected advert for the favourite and log-in handling.
  void resetData() override;
  bool isShowingAdvert(std::int32_t advertId) const override;
  bool lacksFullAdvert(std::int32_t advertId) const override;

  // ---- state ----
  const AdvertPtr& selectedAdvertDetail() const { return selectedAdvertDetail_; }
  // The page's advert: the selected one while shown, else none.
  const AdvertPtr& shownAdvert() const { return shown_; }
  std::int32_t openFromScreen() const { return openFromScreen_; }
  std::shared_ptr<AdvertDetailViewDelegate> detailDelegate() const { return detailDelegate_.lock(); }
  const std::shared_ptr<velmo::VLAdvertDetailList>& advertDetailList() const { return advertDetailList_; }
  ui::CollectionView* collectionView() const { return collectionView_.get(); }
  ui::ImageView* kivanoTextImageView() const { return kivanoTextImageView_.get(); }
  const std::shared_ptr<DetailFavoriteToggle>& favoriteToggle() const { return favoriteToggle_; }
  const std::shared_ptr<DetailPhotoGallery>& photoGallery() const { return gallery_; }
  // A full-advert fetch is being observed.
  bool isFetchingFullAdvert() const { return fullAdvertFetch_.isActive(); }
  // The measurer the page lays its texts out with (tests); before the page is made.
  void setTextMeasurer(const ui::TextMeasurer& measurer) { measurer_ = &measurer; }

  // ---- actions of the page ----
  bool answers(DetailAction action) const override;
  void perform(DetailAction action, const DetailActionArgument& argument) override;
  platform::Subscription observeFavoriteState(
      std::function<void(const DetailSetActiveFavoriteButtonForIPhone&)> callback) override;
  void buttonFavoriteTapped(const AdvertPtr& advert);
  void openGalleryWithImageIndex(int index);
  void buttonEmailTapped(const AdvertPtr& advert);
  void openDetailContactEmailViewWithAdvertDetail(const AdvertPtr& advert, std::int32_t mailType);
  void buttonExternalContactTapped(const std::string& link);
  void buttonReportAbuseTapped();
  void buttonReportSafetyTapped();
  void buttonMoreListingsTapped();
  // Tells the selected advert's header whether its favourite button may be used again.
  void reloadButonFavoriteForAdvertDetail(const AdvertPtr& advert);
  void asyncGetAdvertDetail(const AdvertPtr& advert);

  // ---- answers ----
  void detailContactEmailViewDidClose(DetailContactEmailViewController& form) override;
  void loginViewDidClose() override;

  // ---- life cycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // ---- collection ----
  int numberOfItems(ui::CollectionView& collectionView, int section) override;
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;

 private:
  void theming();
  void setupModel();
  void setupObserverToAddAndRemoveFavorite();
  void addObservers();
  void removeObservers();
  void addNotifications();
  void accountDidLogInOrLogOutNotification();
  // The event about the advert shown, or about `advert` when it names the one the event is for.
  void trackDetailEvent(const std::string& action, const AdvertPtr& advert = nullptr);
  void showPage(bool shown);
  void fullAdvertFetchEnded();

  AdvertPtr selectedAdvertDetail_;
  AdvertPtr shown_;
  std::int32_t openFromScreen_ = DetailOpenedFromSearchResults;
  std::weak_ptr<AdvertDetailViewDelegate> detailDelegate_;
  std::shared_ptr<velmo::VLAdvertDetailList> advertDetailList_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::ImageView> kivanoTextImageView_;
  std::shared_ptr<DetailFavoriteToggle> favoriteToggle_;
  std::shared_ptr<DetailPhotoGallery> gallery_;
  platform::Subscription accountSubscription_;
  platform::CallbackList<DetailSetActiveFavoriteButtonForIPhone> favoriteStates_;
  kit::Observation fullAdvertFetch_;
  const ui::TextMeasurer* measurer_ = nullptr;
};

}  // namespace app
