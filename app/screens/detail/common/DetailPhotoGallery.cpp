#include "app/screens/detail/common/DetailPhotoGallery.h"

#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"
#include "app/toolbox/AdvertDetailHelper.h"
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
  return scale > 1.0 ? kPictureSizeOriginal : kPictureSizeLarge;
}

std::vector<std::string> DetailPhotoGallery::picturePaths(const AdvertPtr& advert, std::int32_t pictureSize) {
  if (!advert) return {};
  return AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, pictureSize);
}

std::shared_ptr<BaseNavigationController> DetailPhotoGallery::open(const ScreenEnvironment& environment,
                                                                   const AdvertPtr& advert, int index, double scale) {
  const auto paths = picturePaths(advert, pictureSizeForScale(scale));
  if (paths.empty()) return nullptr;
  std::vector<ui::PhotoPtr> photos;
  photos.reserve(paths.size());
  for (const auto& path : paths) photos.push_back(ui::Photo::withURL(path));
  photos_ = std::move(photos);

  if (browser_) {
    browser_->reloadData();
  } else {
    browser_ = std::make_shared<DetailPhotoBrowser>(weak_from_this());
    browser_->setDisplayActionButton(true);
    browser_->setDisplayNavArrows(false);
    browser_->setZoomPhotosToFill(false);
    browser_->reloadData();
  }
  browser_->setCurrentPhotoIndex(index < 0 ? 0 : static_cast<std::size_t>(index));

  if (navigation_) {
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

void DetailPhotoGallery::photoBrowserDidFinishModalPresentation(ui::PhotoBrowser& browser) {
  if (onClose) onClose(browser.currentIndex());
}

}  // namespace app
