#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/Painter.h"
#include "platform/ui/View.h"

namespace ui {

// Shows an image per content mode; the highlighted image while highlighted. Takes no touches by default.
class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const Rect& frame);
  explicit ImageView(ImagePtr image);

  const ImagePtr& image() const { return image_; }
  // Ends a running transition.
  void setImage(ImagePtr image);
  // Cross-fades from the image shown now to `image` (ease in and out, on the Animator). A later setImage or
  // transition ends this one.
  void transitionToImage(ImagePtr image, double duration);
  bool isTransitioning() const { return fadingFrom_ != nullptr; }
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);

  Size sizeThatFits(Size size) const override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  void drawImage(Painter& painter, const ImagePtr& image, const Rect& rect, double alpha);

  ImagePtr image_;
  ImagePtr fadingFrom_;  // the image fading out during a transition
  double fadeProgress_ = 1;
  long long transition_ = 0;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace ui
