#include "platform/ui/Keyboard.h"

#include <any>
#include <map>
#include <string>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::map<std::string, std::any> info(const Window& window) {
  return {{Keyboard::kFrameEndKey, std::any(Keyboard::frameIn(window))},
          {Keyboard::kDurationKey, std::any(Keyboard::kDuration)}};
}
}  // namespace

Rect Keyboard::frameIn(const Window& window) {
  const Rect b = window.bounds();
  const double h = window.device().isPad() ? 352 : 216;
  return {0, b.height() - h, b.width(), h};
}

bool Keyboard::isVisible(const Window& window) { return window.keyboard_.visible; }

void Keyboard::fieldDidBeginEditing(Window& window) {
  auto& state = window.keyboard_;
  ++state.generation;
  if (state.visible) return;
  state.visible = true;
  auto& center = platform::NotificationCenter::shared();
  center.post(kWillShowNotification, nullptr, info(window));
  center.post(kDidShowNotification, nullptr, info(window));
}

void Keyboard::fieldDidEndEditing(Window& window) {
  // Focus moving from one field to another keeps the keyboard up: hide only when no field took it over.
  const unsigned long mine = ++window.keyboard_.generation;
  std::weak_ptr<Window::KeyboardState> weak = window.keyboardState();
  auto frame = info(window);
  platform::MainQueue::shared().post([mine, weak, frame] {
    auto state = weak.lock();
    if (!state || mine != state->generation || !state->visible) return;
    state->visible = false;
    auto& center = platform::NotificationCenter::shared();
    center.post(kWillHideNotification, nullptr, frame);
    center.post(kDidHideNotification, nullptr, frame);
  });
}

}  // namespace ui
