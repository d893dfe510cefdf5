#pragma once

#include <filesystem>
#include <string>

#include "platform/ui/Image.h"

namespace ui {
class ImageView;
}

namespace app {

// Remote pictures in image views: loaded through the shared image loader with a placeholder standing in; a
// picture that had to come over the network fades in over the placeholder (0.2 s on a phone, 0.3 s on a
// tablet), one from a cache shows at once. Every load is written to the image log channel. Main thread.
class ImageViewFading {
 public:
  static void setImageWithURL(ui::ImageView& view, const std::string& url, bool fading);
  static void setImageWithURL(ui::ImageView& view, const std::string& url, ui::ImagePtr placeholder, bool fading);
  // One of the app's own picture files (a picked photo), read where it lies and shown at once.
  static void setImageWithLocalFile(ui::ImageView& view, const std::filesystem::path& file, ui::ImagePtr placeholder);
  // Ends the view's running transition, sets the image and cross-fades to it.
  static void fadeImageBeforeDisplay(ui::ImageView& view, ui::ImagePtr image);
  // Cells call it when they are reused.
  static void cancelImageRequestOperation(ui::ImageView& view);
  // The picture the disk cache holds for the URL, or null; the network is not touched.
  static ui::ImagePtr cacheImageForURL(const std::string& url);
  static double fadeDuration();
};

}  // namespace app
