/*
 * Keeps a control's state flags and targets and runs the touch sequence: began, moved, then ended
 * or cancelled. Each step updates tracking_, touchInside_ and the highlight, calls the matching
 * protected hook and sends events to each target whose mask shares a bit with them.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // A disabled control is never highlighted, so disabling it mid-press also clears the pressed
  // look.
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// Combines the flags into ControlState bits; a selected, disabled control gives 2 | 4 = 6, an
// untouched enabled one 0.
unsigned Control::state() const {
  unsigned s = StateNormal;
  if (highlighted_) s |= StateHighlighted;
  if (!enabled_) s |= StateDisabled;
  if (selected_) s |= StateSelected;
  return s;
}

int Control::addTarget(std::uint32_t events, Action action) {
  // Tokens count up from 1 per control, so each addTarget returns a new one even for an identical
  // action.
  int token = nextToken_++;
  targets_.push_back({token, events, std::move(action)});
  return token;
}

void Control::removeTarget(int token) {
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.token == token; }),
                 targets_.end());
}

bool Control::hasActionsFor(std::uint32_t events) const {
  return std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return (t.events & events) != 0; });
}

void Control::sendActionsForControlEvents(std::uint32_t events) {
  // Keep the control alive and copy the list: an action may remove targets or release the control.
  auto self = weak_from_this().lock();
  auto targets = targets_;
  for (const auto& t : targets)
    if ((t.events & events) && t.action) t.action(*this);
}

bool Control::pointInside(Point point) const { return bounds().inset(hitTestInsets_).contains(point); }

bool Control::beginTracking(const Touch&) { return true; }
bool Control::continueTracking(const Touch&) { return true; }
void Control::endTracking(const Touch&) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const Touch& touch) {
  if (!enabled_) return;  // swallowed
  tracking_ = beginTracking(touch);
  if (!tracking_) return;
  touchInside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(TouchDown);
}

void Control::touchesMoved(const Touch& touch) {
  if (!tracking_ || !enabled_) return;
  const bool inside = pointInside(touch.locationIn(this));
  // Enter or exit fires only when the side changed since the last move, and before the drag event
  // for the new side.
  if (inside != touchInside_) sendActionsForControlEvents(inside ? TouchDragEnter : TouchDragExit);
  touchInside_ = inside;
  setHighlighted(inside);
  sendActionsForControlEvents(inside ? TouchDragInside : TouchDragOutside);
  // Once this hook returns false, later moves and the end are ignored, so no touch-up event is
  // sent.
  tracking_ = continueTracking(touch);
}

void Control::touchesEnded(const Touch& touch) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  endTracking(touch);
  // endTracking still runs for a control disabled during the touch, but no up event goes out.
  if (!enabled_) return;
  const bool inside = pointInside(touch.locationIn(this));
  sendActionsForControlEvents(inside ? TouchUpInside : TouchUpOutside);
}

void Control::touchesCancelled(const Touch&) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  cancelTracking();
  sendActionsForControlEvents(TouchCancel);
}

}  // namespace ui
