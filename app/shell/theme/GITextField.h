#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"

namespace app {

// A text field with inner margins (30 points on the left by default) on the "CellTop" background.
// Main thread.
class GITextField : public ui::TextField {
 public:
  GITextField();
  explicit GITextField(const ui::Rect& frame);

  const ui::EdgeInsets& edgeInsets() const { return edgeInsets_; }
  void setEdgeInsets(const ui::EdgeInsets& insets);
  // Where the text is shown and edited: the bounds inside the margins.
  ui::Rect textRectForBounds(const ui::Rect& bounds) const { return bounds.inset(edgeInsets_); }
  ui::Rect editingRectForBounds(const ui::Rect& bounds) const { return bounds.inset(edgeInsets_); }

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ui::EdgeInsets edgeInsets_{0, 30, 0, 0};
  ui::ImagePtr background_;
};

}  // namespace app
