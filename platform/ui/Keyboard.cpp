/*
 * Keeps each window's keyboard visibility in its KeyboardState and posts will/did show and hide
 * pairs carrying frameIn's rect. A generation counter, incremented on every begin and end, lets a
 * deferred hide see whether a field took the focus after it was queued.
 */
#include "platform/ui/Keyboard.h"

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace ui {

Rect Keyboard::frameIn(const Window& window) {
  const Rect b = window.bounds();
  // The frame sits on the window's bottom edge: a 320×480 phone window gives a frame starting at y
  // 264.
  const double h = window.device().isPad() ? 352 : 216;
  return {0, b.height() - h, b.width(), h};
}

bool Keyboard::isVisible(const Window& window) { return window.keyboard_.visible; }

void Keyboard::fieldDidBeginEditing(Window& window) {
  auto& state = window.keyboard_;
  // This is incremented even while the keyboard is visible, so a hide queued by the previous
  // field's end is skipped.
  ++state.generation;
  if (state.visible) return;
  state.visible = true;
  auto& center = platform::NotificationCenter::shared();
  const Change change{frameIn(window)};
  center.post(WillShowNotification{change});
  center.post(DidShowNotification{change});
}

void Keyboard::fieldDidEndEditing(Window& window) {
  // Focus moving from one field to another keeps the keyboard up: hide only when no field took it over.
  const unsigned long mine = ++window.keyboard_.generation;
  std::weak_ptr<Window::KeyboardState> weak = window.keyboardState();
  const Change change{frameIn(window)};
  platform::MainQueue::shared().post([mine, weak, change] {
    auto state = weak.lock();
    if (!state || mine != state->generation || !state->visible) return;
    state->visible = false;
    auto& center = platform::NotificationCenter::shared();
    center.post(WillHideNotification{change});
    center.post(DidHideNotification{change});
  });
}

}  // namespace ui
