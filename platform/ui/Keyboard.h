#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

class Window;

// The on-screen keyboard stand-in: no keys are drawn, but screens get the platform's will/did show and hide
// notifications with a fixed frame when a text field gains or loses the focus. userInfo carries
// kFrameEndKey (ui::Rect, window coordinates) and kDurationKey (double seconds).
class Keyboard {
 public:
  static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
  static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
  static constexpr const char* kFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr const char* kDurationKey = "UIKeyboardAnimationDurationUserInfoKey";
  static constexpr double kDuration = 0.25;

  // The keyboard's frame in a window: 216 points high on the phone, 352 on the landscape tablet.
  static Rect frameIn(const Window& window);
  static bool isVisible(const Window& window);

  // Called by text fields as they gain and lose the focus.
  static void fieldDidBeginEditing(Window& window);
  static void fieldDidEndEditing(Window& window);
};

}  // namespace ui
