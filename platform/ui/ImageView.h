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
  void setImage(ImagePtr image);
  const ImagePtr& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImagePtr image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);

  Size sizeThatFits(Size size) const override;
  void drawRect(Painter& painter, const Rect& rect) override;

 private:
  ImagePtr image_;
  ImagePtr highlightedImage_;
  bool highlighted_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace ui
