#pragma once

#include <functional>

#include "platform/ui/Geometry.h"

namespace ui {

class View;

// Recognises a tap (press and release within 10 points) on its view or inside it. A tap that lands on a
// control is left to the control. When it fires and cancelsTouchesInView is set, the view under the finger
// gets touchesCancelled instead of touchesEnded.
class TapGestureRecognizer {
 public:
  explicit TapGestureRecognizer(std::function<void(TapGestureRecognizer&)> action);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool value) { cancelsTouchesInView_ = value; }
  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }

  View* view() const { return view_; }
  // Where the tap was, in the given view's coordinates (window coordinates for null).
  Point locationIn(const View* view) const;

  // Called by the window when a touch sequence ends as a tap.
  void fire(Point windowLocation);

 private:
  friend class View;
  void attach(View* view) { view_ = view; }

  std::function<void(TapGestureRecognizer&)> action_;
  View* view_ = nullptr;
  Point location_;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  int tapsRequired_ = 1;
};

}  // namespace ui
