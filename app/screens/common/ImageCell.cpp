/*
 * Shows one picture that fills the item's content view, on the theme's secondary text colour,
 * scaled to fit. The three setters take a web address, a local file or a ready image. setImage and
 * the no-address case cancel any pending download first, so a late download cannot replace what
 * they set. Each setter ends in its own content mode, because setImage can switch it to Center.
 */
#include "app/screens/common/ImageCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/ImageViewFading.h"
#include "platform/ui/ImageView.h"

namespace app {

ImageCell::ImageCell(ApplicationThemeDelegate& appTheme) : ImageCell(appTheme, ui::Rect{}) {}

ImageCell::ImageCell(ApplicationThemeDelegate& appTheme, const ui::Rect& frame) : BaseCollectionViewCell(appTheme, frame) {
  imageView_ = std::make_shared<ui::ImageView>();
  contentView().addSubview(imageView_);
  theming();
}

void ImageCell::theming() {
  imageView_->setBackgroundColor(theme()->secondaryTextColor());
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  imageView_->setClipsToBounds(true);
}

void ImageCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  // The image view takes the full content bounds on each layout pass, so a resized item rescales
  // its picture.
  imageView_->setFrame(contentView().bounds());
}

void ImageCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  // Without this cancel, a download begun for the cell's earlier item could land on the reused
  // cell.
  ImageViewFading::cancelImageRequestOperation(*imageView_);
}

void ImageCell::setImageURL(const std::optional<std::string>& url) {
  // An empty string counts the same as no address: both show the theme's no-image picture.
  if (url && !url->empty()) {
    ImageViewFading::setImageWithURL(*imageView_, *url, nullptr, true);
  } else {
    ImageViewFading::cancelImageRequestOperation(*imageView_);
    imageView_->setImage(theme()->detailNoImage());
  }
  // The mode is set again here because an earlier setImage(nullptr) may have left it at Center.
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
}

void ImageCell::setLocalImage(const std::filesystem::path& file) {
  ImageViewFading::setImageWithLocalFile(*imageView_, file, nullptr);
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
}

void ImageCell::setImage(ui::ImagePtr image) {
  ImageViewFading::cancelImageRequestOperation(*imageView_);
  if (image) {
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setImage(std::move(image));
  } else {
    // The imported-icon picture keeps its own size in the middle instead of being stretched to
    // fit.
    imageView_->setContentMode(ui::ContentMode::Center);
    imageView_->setImage(theme()->image(ImageTypeIconImported));
  }
}

}  // namespace app
