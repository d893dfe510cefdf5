/*
 * Stores where a tap landed in window coordinates and runs the action while enabled. locationIn
 * converts that point into any view's coordinates.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

TapGestureRecognizer::TapGestureRecognizer(std::function<void(TapGestureRecognizer&)> action)
    : action_(std::move(action)) {}

Point TapGestureRecognizer::locationIn(const View* v) const {
  return v ? v->convertPointFrom(location_, nullptr) : location_;
}

void TapGestureRecognizer::fire(Point windowLocation) {
  location_ = windowLocation;
  if (enabled_ && action_) action_(*this);
}

}  // namespace ui
