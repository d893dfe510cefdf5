#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{{0, 0}, image ? image->size() : Size{}}) {
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImagePtr image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::drawRect(Painter& painter, const Rect& rect) {
  const auto& img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!img) return;
  if (img->isResizable()) painter.drawImage(*img, rect);
  else painter.drawImage(*img, rect, contentMode_);
}

}  // namespace ui
