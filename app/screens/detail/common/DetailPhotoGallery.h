#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PhotoBrowser.h"

namespace velmo {
class VLAdvertDetail;
}

namespace ui {
class ActionSheet;
}

namespace app {

class BaseNavigationController;
class ScreenEnvironment;
class SharingPresenter;

// The full-screen photo browser of an advert detail screen (the phone pager, the tablet pane): the
// advert's pictures at the largest size the screen shows well, one browser and its navigation stack
// made at the first opening and reused with the new pictures at every later one. The owner presents the
// stack that open() hands back and closes it when told. The browser's action button shares the advert
// on a channel the device offers, as the page's sharing section does, over the browser. Main thread.
class DetailPhotoGallery : public ui::PhotoBrowserDelegate, public std::enable_shared_from_this<DetailPhotoGallery> {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  // Done was tapped on picture `index`: the owner tells the page and closes the browser.
  std::function<void(std::size_t index)> onClose;

  // 1 (original) on a screen of more than one pixel per point, else 2 (large).
  static std::int32_t pictureSizeForScale(double scale);
  // The advert's picture paths for that size (the next smaller size when it has none of it).
  static std::vector<std::string> picturePaths(const AdvertPtr& advert, std::int32_t pictureSize);

  // Loads the advert's pictures into the browser at `index` and hands back its stack to present; null,
  // and nothing changed, when the advert has no picture.
  std::shared_ptr<BaseNavigationController> open(const ScreenEnvironment& environment, const AdvertPtr& advert,
                                                 int index, double scale);

  ui::PhotoBrowser* browser() const { return browser_.get(); }
  const std::shared_ptr<BaseNavigationController>& navigationController() const { return navigation_; }
  const std::vector<ui::PhotoPtr>& photos() const { return photos_; }
  // The choice of channel the action button opened (null once it went).
  ui::ActionSheet* shareSheet() const;

  // Shares the advert of the last opening on the channel, over the browser.
  void shareOnChannel(std::int32_t channel);

  std::size_t numberOfPhotosInPhotoBrowser(ui::PhotoBrowser& browser) override;
  ui::PhotoPtr photoBrowserPhotoAtIndex(ui::PhotoBrowser& browser, std::size_t index) override;
  void photoBrowserActionButtonPressed(ui::PhotoBrowser& browser, std::size_t index) override;
  void photoBrowserDidFinishModalPresentation(ui::PhotoBrowser& browser) override;

 private:
  std::vector<ui::PhotoPtr> photos_;
  std::shared_ptr<ui::PhotoBrowser> browser_;
  std::shared_ptr<BaseNavigationController> navigation_;
  std::weak_ptr<const ScreenEnvironment> environment_;
  AdvertPtr advert_;
  std::shared_ptr<ui::ActionSheet> shareSheet_;
  // The sharing service holds its presenter weakly: the gallery keeps the last one.
  std::shared_ptr<SharingPresenter> sharingPresenter_;
};

}  // namespace app
