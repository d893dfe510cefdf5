#pragma once

#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

// A text a view paints itself instead of through a label, with where it shows in the view's coordinates.
struct PaintedText {
  Rect rect;
  std::string text;
};

// A view that paints texts of its own (a table drawn in one pass) says what they are, so that the view
// tree, its dump and the script driver read them as a person reads the screen. Main thread.
class PaintedTextSource {
 public:
  virtual ~PaintedTextSource() = default;
  virtual std::vector<PaintedText> paintedTexts() const = 0;
};

}  // namespace ui
