#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/BaseCollectionViewCell.h"
#include "platform/ui/Image.h"

namespace ui {
class ImageView;
}

namespace app {

// A collection item that shows one picture from an address (a web address or a local file), scaled to
// fit on a grey ground; the picture cell of the tablet's picture strip and of the insertion header.
class ImageCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "cellIdentifier";

  explicit ImageCell(ApplicationThemeDelegate& theme);
  explicit ImageCell(ApplicationThemeDelegate& theme, const ui::Rect& frame);

  // Loads the picture of a web address (fading in once it arrives); without one, the no-picture image.
  void setImageURL(const std::optional<std::string>& url);
  // Shows one of the app's own picture files (a picked photo).
  void setLocalImage(const std::filesystem::path& file);
  // Shows the image; null shows the empty-picture image unscaled in the middle.
  void setImage(ui::ImagePtr image);
  ui::ImageView& imageView() { return *imageView_; }

  void layoutSubviews() override;
  // A reused cell must not receive the picture its earlier item asked for.
  void prepareForReuse() override;

 private:
  void theming();
  std::shared_ptr<ui::ImageView> imageView_;
};

}  // namespace app
