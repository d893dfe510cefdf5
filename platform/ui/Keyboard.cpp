#include "platform/ui/Keyboard.h"

#include <any>
#include <map>
#include <string>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
bool visible = false;
unsigned long generation = 0;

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

bool Keyboard::isVisible() { return visible; }

void Keyboard::fieldDidBeginEditing(const Window& window) {
  ++generation;
  if (visible) return;
  visible = true;
  auto& center = platform::NotificationCenter::shared();
  center.post(kWillShowNotification, nullptr, info(window));
  center.post(kDidShowNotification, nullptr, info(window));
}

void Keyboard::fieldDidEndEditing(const Window& window) {
  // Focus moving from one field to another keeps the keyboard up: hide only when no field took it over.
  const unsigned long mine = ++generation;
  const Window* w = &window;
  auto frame = info(window);
  platform::MainQueue::shared().post([mine, w, frame] {
    if (mine != generation || !visible) return;
    (void)w;
    visible = false;
    auto& center = platform::NotificationCenter::shared();
    center.post(kWillHideNotification, nullptr, frame);
    center.post(kDidHideNotification, nullptr, frame);
  });
}

}  // namespace ui
