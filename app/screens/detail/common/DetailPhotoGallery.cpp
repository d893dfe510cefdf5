/*
 * Shows an advert's pictures in one full-screen photo browser that is created at the first open
 * and reloaded at later ones. open picks the picture size from the screen scale, builds the photos
 * and keeps the advert and a weak reference to the environment, which the delegate methods and
 * shareOnChannel use later. The browser pulls its photos through the delegate's count and index
 * methods. The action button shows a channel choice whose pick is posted to the main queue before
 * shareOnChannel runs. The end of the modal presentation dismisses that choice and reports the
 * last index through onClose.
 */
#include "app/screens/detail/common/DetailPhotoGallery.h"

#include "app/screens/detail/common/DetailSharing.h"
#include "app/services/SharingPresenter.h"
#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "platform/MainQueue.h"
#include "platform/ui/ActionSheet.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr std::int32_t kPictureSizeOriginal = 1;
constexpr std::int32_t kPictureSizeLarge = 2;

// The browser of the detail screens: the one screen of a stack that turns with the device.
class DetailPhotoBrowser : public ui::PhotoBrowser, public FullScreenPhotoBrowser {
 public:
  using ui::PhotoBrowser::PhotoBrowser;
};

}  // namespace

std::int32_t DetailPhotoGallery::pictureSizeForScale(double scale) {
  // Example: a scale of 2.0 gives 1 (original), and a scale of 1.0 gives 2 (large).
  return scale > 1.0 ? kPictureSizeOriginal : kPictureSizeLarge;
}

std::vector<std::string> DetailPhotoGallery::picturePaths(const AdvertPtr& advert, std::int32_t pictureSize) {
  if (!advert) return {};
  return AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, pictureSize);
}

std::shared_ptr<BaseNavigationController> DetailPhotoGallery::open(const ScreenEnvironment& environment,
                                                                   const AdvertPtr& advert, int index, double scale) {
  const auto paths = picturePaths(advert, pictureSizeForScale(scale));
  // Returning before any member changes leaves a gallery opened earlier exactly as it was.
  if (paths.empty()) return nullptr;
  std::vector<ui::PhotoPtr> photos;
  photos.reserve(paths.size());
  for (const auto& path : paths) photos.push_back(ui::Photo::withURL(path));
  // The photos are replaced before reloadData because the browser reads them back through the
  // delegate methods below.
  photos_ = std::move(photos);
  environment_ = environment.weak_from_this();
  advert_ = advert;

  if (browser_) {
    browser_->reloadData();
  } else {
    // The browser gets a weak reference to the gallery, so the gallery must be owned by a
    // shared_ptr for weak_from_this to yield one.
    browser_ = std::make_shared<DetailPhotoBrowser>(weak_from_this());
    browser_->setDisplayActionButton(true);
    browser_->setDisplayNavArrows(false);
    browser_->setZoomPhotosToFill(false);
    browser_->reloadData();
  }
  // A negative index starts at the first picture.
  browser_->setCurrentPhotoIndex(index < 0 ? 0 : static_cast<std::size_t>(index));

  if (navigation_) {
    // A later opening reuses the stack, putting the browser back as its only screen without
    // animation.
    navigation_->setViewControllers({browser_}, false);
  } else {
    navigation_ = BaseControllerDuties::navigationController(environment, browser_, "PhotoBrowserNavigationController", "/Gallery");
  }
  return navigation_;
}

std::size_t DetailPhotoGallery::numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) { return photos_.size(); }

ui::PhotoPtr DetailPhotoGallery::photoBrowserPhotoAtIndex(ui::PhotoBrowser&, std::size_t index) {
  return index < photos_.size() ? photos_[index] : nullptr;
}

void DetailPhotoGallery::photoBrowserActionButtonPressed(ui::PhotoBrowser& browser, std::size_t) {
  auto environment = environment_.lock();
  // A second press while the choice is still shown does nothing.
  if (!environment || !advert_ || (shareSheet_ && shareSheet_->isVisible())) return;
  const auto channels = DetailSharing::channels(environment->isPad());
  std::vector<std::string> names;
  for (const auto channel : channels) names.push_back(DetailSharing::channelName(*environment, channel));
  // The tablet's choice points at the button and closes by a tap beside it: it has no cancel button.
  shareSheet_ = std::make_shared<ui::ActionSheet>(environment->text("apps.share"),
                                                  environment->isPad() ? "" : environment->text("apps.action.cancel"),
                                                  "", std::move(names));
  std::weak_ptr<DetailPhotoGallery> weak = weak_from_this();
  shareSheet_->onClicked = [weak, channels](ui::ActionSheet& sheet, int index) {
    // The cancel button and any index outside the channel list are ignored.
    if (index == sheet.cancelButtonIndex() || index < 0 || index >= static_cast<int>(channels.size())) return;
    const auto channel = channels[static_cast<std::size_t>(index)];
    // Once the choice has gone, not from inside its button's callback.
    platform::MainQueue::shared().post([weak, channel] {
      if (auto self = weak.lock()) self->shareOnChannel(channel);
    });
  };
  // The choice is anchored at the action button when that button is in a window, otherwise at the
  // browser's loaded view; with neither, it is not shown.
  if (auto* button = browser.actionButton(); button && button->window()) shareSheet_->showInView(*button);
  else if (auto* root = browser.viewIfLoaded()) shareSheet_->showInView(*root);
}

ui::ActionSheet* DetailPhotoGallery::shareSheet() const {
  return shareSheet_ && shareSheet_->isVisible() ? shareSheet_.get() : nullptr;
}

void DetailPhotoGallery::shareOnChannel(std::int32_t channel) {
  auto environment = environment_.lock();
  // The navigation stack is what the sharing is presented over, so nothing is shared before the
  // first opening.
  if (!environment || !advert_ || !navigation_) return;
  // Over the browser, which stays on screen under the channel's composer.
  sharingPresenter_ = DetailSharing::share(*environment, DetailSharing::objectFor(*environment, advert_, channel),
                                           channel, navigation_);
}

void DetailPhotoGallery::photoBrowserDidFinishModalPresentation(ui::PhotoBrowser& browser) {
  // The choice is closed as if cancelled, without animation, so it does not outlive the browser.
  if (shareSheet_) shareSheet_->dismissWithClickedButtonIndex(shareSheet_->cancelButtonIndex(), false);
  if (onClose) onClose(browser.currentIndex());
}

}  // namespace app
