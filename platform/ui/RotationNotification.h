#pragma once

namespace ui {

// Announced by a window at a rotation that turns its content over `duration` seconds.
struct RotationNotification {
  static constexpr const char* kName = "WillAnimateRotationNotification";
  double duration = 0;  // seconds
};

}  // namespace ui
