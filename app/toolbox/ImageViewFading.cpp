/*
 * Loads remote and local pictures into image views through the shared ImageLoader and logs each
 * finished load on the image channel. A URL load's completion holds the view only weakly. When the
 * view still exists, a network picture (not a cached one) arrived and fading is on, it puts the
 * placeholder back and cross-fades to the new picture over fadeDuration seconds. Local files,
 * cancelling and disk-cache lookups go straight to the same loader.
 */
#include "app/toolbox/ImageViewFading.h"

#include <memory>

#include "kit/logging/DVLogger.h"
#include "platform/DeviceInfo.h"
#include "platform/ui/ImageLoader.h"
#include "platform/ui/ImageView.h"

namespace app {

namespace {

void logLoad(const ui::ImageLoader::Result& result) {
  if (!kit::isLogImagesEnabled()) return;  // no PNG is encoded for a channel that is off
  // The cache type tells network loads from cache hits: None means the picture came over the
  // network.
  const char* tag = result.cacheType == ui::ImageCacheType::None ? "New Image" : "Cached Image";
  // A failed load is still logged, with no image attached.
  if (!result.image) {
    kit::LogImage(tag, result.url, nullptr);
    return;
  }
  // The picture is logged as PNG bytes with its pixel size.
  const std::string png = result.image->pngData();
  kit::DVLogImage image{std::vector<std::uint8_t>(png.begin(), png.end()), result.image->pixelWidth(),
                        result.image->pixelHeight()};
  kit::LogImage(tag, result.url, &image);
}

}  // namespace

void ImageViewFading::setImageWithURL(ui::ImageView& view, const std::string& url, bool fading) {
  setImageWithURL(view, url, nullptr, fading);
}

void ImageViewFading::setImageWithURL(ui::ImageView& view, const std::string& url, ui::ImagePtr placeholder,
                                      bool fading) {
  // The load may finish after the view is gone, so the callback only keeps a weak reference.
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  ui::ImageLoader::shared().setImage(view, url, placeholder, [weak, placeholder, fading](const ui::ImageLoader::Result& r) {
    auto strong = std::static_pointer_cast<ui::ImageView>(weak.lock());
    if (strong && r.image && r.cacheType == ui::ImageCacheType::None && fading) {
      // The placeholder is set first so that the fade starts from it.
      strong->setImage(placeholder);
      fadeImageBeforeDisplay(*strong, r.image);
    }
    logLoad(r);
  });
}

void ImageViewFading::setImageWithLocalFile(ui::ImageView& view, const std::filesystem::path& file,
                                            ui::ImagePtr placeholder) {
  ui::ImageLoader::shared().setLocalImage(view, file, std::move(placeholder),
                                          [](const ui::ImageLoader::Result& r) { logLoad(r); });
}

void ImageViewFading::fadeImageBeforeDisplay(ui::ImageView& view, ui::ImagePtr image) {
  view.transitionToImage(std::move(image), fadeDuration());
}

void ImageViewFading::cancelImageRequestOperation(ui::ImageView& view) { ui::ImageLoader::shared().cancel(view); }

ui::ImagePtr ImageViewFading::cacheImageForURL(const std::string& url) { return ui::ImageLoader::shared().diskImage(url); }

// 0.3 s on a tablet, 0.2 s on a phone.
double ImageViewFading::fadeDuration() { return platform::DeviceInfo::isPad() ? 0.3 : 0.2; }

}  // namespace app
