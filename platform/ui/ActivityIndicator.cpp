/*
 * Draws a twelve-spoke spinner and moves it on by one spoke roughly twelve times a second while it
 * animates. startAnimating shows the view and posts a frame. Each frame, run from the main queue
 * through a weak reference, advances phase_, repaints and posts the next frame only while the view
 * is in a window. framePosted_ keeps at most one frame queued. stopAnimating only clears the flag,
 * so the next queued frame ends the chain.
 */
#include "platform/ui/ActivityIndicator.h"

#include <cmath>
#include <numbers>

#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Painter.h"

namespace ui {

// The large style is 37 points square and the others 20. The spinner starts hidden and ignores
// touches.
ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect{0, 0, style == ActivityIndicatorStyle::WhiteLarge ? 37.0 : 20.0,
                style == ActivityIndicatorStyle::WhiteLarge ? 37.0 : 20.0}),
      style_(style),
      color_(style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white()) {
  setUserInteractionEnabled(false);
  setHidden(true);
}

void ActivityIndicator::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  scheduleFrame();
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While stopped, the setting shows or hides the spinner at once.
  if (!animating_) setHidden(hides);
}

void ActivityIndicator::setColor(Color color) {
  color_ = color;
  setNeedsDisplay();
}

void ActivityIndicator::scheduleFrame() {
  // Turning costs a repaint per frame, so only while animating, in a window, with animations on.
  if (framePosted_ || !Animator::isEnabled()) return;
  framePosted_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  platform::MainQueue::shared().postAfter(1.0 / 12, [weak] {
    auto self = std::static_pointer_cast<ActivityIndicator>(weak.lock());
    if (!self) return;
    self->framePosted_ = false;
    if (!self->animating_) return;
    self->phase_ = (self->phase_ + 1) % 12;
    self->setNeedsDisplay();
    if (self->window()) self->scheduleFrame();
  });
}

Size ActivityIndicator::sizeThatFits(Size) const {
  const double s = style_ == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
  return {s, s};
}

void ActivityIndicator::drawRect(Painter& painter, const Rect& rect) {
  const double r = std::min(rect.width(), rect.height()) / 2;
  const Point c = rect.center();
  const double width = std::max(1.5, r / 5);
  for (int i = 0; i < 12; ++i) {
    const double angle = (static_cast<double>(i) / 12.0) * 2 * std::numbers::pi;
    // The spoke at phase_ has age 0 and alpha 1. Alpha falls clockwise to 1 − 11/12 × 0.8 ≈ 0.27
    // for the spoke just behind it.
    const int age = (i - phase_ + 12) % 12;
    const double alpha = 1.0 - static_cast<double>(age) / 12.0 * 0.8;
    // Spokes run from half the radius out to the radius less half the stroke, so the stroke ends
    // stay within the rect.
    const Point a{c.x + std::sin(angle) * r * 0.5, c.y - std::cos(angle) * r * 0.5};
    const Point b{c.x + std::sin(angle) * (r - width / 2), c.y - std::cos(angle) * (r - width / 2)};
    const Point pts[2] = {a, b};
    painter.strokePolyline(pts, 2, color_.withAlpha(color_.alpha * alpha), width);
  }
}

}  // namespace ui
