#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger (the mouse) in window coordinates.
struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Point windowLocation;
  Point previousWindowLocation;
  Point startWindowLocation;
  int tapCount = 1;
  View* view = nullptr;  // the view hit when the touch began

  Point locationIn(const View* view) const;
  Point previousLocationIn(const View* view) const;
};

}  // namespace ui
