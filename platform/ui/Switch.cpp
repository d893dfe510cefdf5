/*
 * Holds the switch's state and draws it. The setters store a value and ask for a redraw. A touch
 * that ends inside the bounds flips the state and sends ValueChanged. drawRect paints a rounded
 * track and a knob with a shadow at one end, and halves every alpha when the control is disabled.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/Painter.h"

namespace ui {

Switch::Switch() : Switch(Rect{0, 0, 51, 31}) {}

Switch::Switch(const Rect& frame) : Control(frame) {}

// Setting the state it already has returns early, with no redraw.
void Switch::setOn(bool on, bool) {
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
}

void Switch::setOnTintColor(Color color) {
  onTint_ = color;
  setNeedsDisplay();
}

void Switch::setThumbTintColor(Color color) {
  thumb_ = color;
  setNeedsDisplay();
}

// A touch released outside the bounds leaves the state as it is. Only a tap sends ValueChanged;
// setOn never does.
void Switch::endTracking(const Touch& touch) {
  if (!pointInside(touch.locationIn(this))) return;
  on_ = !on_;
  setNeedsDisplay();
  sendActionsForControlEvents(ValueChanged);
}

void Switch::drawRect(Painter& painter, const Rect& rect) {
  const Rect track{rect.x() + 0.5, rect.midY() - 15.5, 50, 31};
  const double alpha = isEnabled() ? 1.0 : 0.5;
  if (on_) {
    painter.fillRoundedRect(track, 15.5, onTint_.withAlpha(onTint_.alpha * alpha));
  } else {
    painter.fillRoundedRect(track, 15.5, Color::white(0.9, alpha));
    painter.fillRoundedRect(track.insetBy(1.5, 1.5), 14, Color::white(1, alpha));
  }
  const double x = on_ ? track.maxX() - 29.5 : track.x() + 1.5;
  const Rect knob{x, track.y() + 1.5, 28, 28};
  painter.fillEllipse(knob.offsetBy(0, 1), Color::black().withAlpha(0.15 * alpha));
  painter.fillEllipse(knob, thumb_.withAlpha(thumb_.alpha * alpha));
  if (!on_) painter.strokeEllipse(knob, Color::white(0.85, alpha), 0.5);
}

}  // namespace ui
