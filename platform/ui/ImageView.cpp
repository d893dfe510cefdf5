/*
 * Shows one image, or the highlighted image while highlighted, and can cross-fade from the
 * previous image to a new one. Each setImage or transitionToImage increments transition_, and the
 * Animator callbacks of a fade act only while that counter still equals their own id. Drawing then
 * paints the old image at 1 − progress over the new one at progress.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Animator.h"

namespace ui {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(ImagePtr image) : ImageView(Rect{{0, 0}, image ? image->size() : Size{}}) {
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  ++transition_;
  fadingFrom_.reset();
  fadeProgress_ = 1;
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::transitionToImage(ImagePtr image, double duration) {
  // Taking a new id makes the tween callbacks of any earlier transition find a different value and
  // leave the view alone.
  const long long id = ++transition_;
  fadingFrom_ = image_;
  fadeProgress_ = 0;
  image_ = std::move(image);
  setNeedsDisplay();
  std::weak_ptr<View> weak = weak_from_this();
  // The view is held weakly, so a view freed during the fade is not kept alive, and its callbacks
  // then do nothing.
  auto self = [weak, id]() -> ImageView* {
    auto view = std::static_pointer_cast<ImageView>(weak.lock());
    return view && view->transition_ == id ? view.get() : nullptr;
  };
  Animator::tween(
      duration,
      [self](double progress) {
        if (auto* view = self()) {
          view->fadeProgress_ = progress;
          view->setNeedsDisplay();
        }
      },
      [self](bool) {
        if (auto* view = self()) {
          view->fadingFrom_.reset();
          view->fadeProgress_ = 1;
          view->setNeedsDisplay();
        }
      });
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
  // The fade is drawn only while the plain image is the one shown. At progress 0.25 the old image
  // is drawn at alpha 0.75 and the new one at 0.25.
  if (fadingFrom_ && img == image_) {
    drawImage(painter, fadingFrom_, rect, 1 - fadeProgress_);
    drawImage(painter, img, rect, fadeProgress_);
    return;
  }
  drawImage(painter, img, rect, 1);
}

void ImageView::drawImage(Painter& painter, const ImagePtr& img, const Rect& rect, double alpha) {
  if (!img || alpha <= 0) return;
  // Resizable images are stretched to the rect and ignore the content mode.
  if (img->isResizable()) painter.drawImage(*img, rect, alpha);
  else painter.drawImage(*img, rect, contentMode_, alpha);
}

}  // namespace ui
