#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

class Window;

// The on-screen keyboard stand-in: no keys are drawn, but screens get the platform's will/did show and hide
// notifications (no sender) with a fixed frame when a text field gains or loses the focus.
class Keyboard {
 public:
  static constexpr double kDuration = 0.25;

  // What every keyboard notification carries.
  struct Change {
    Rect frameEnd;  // window coordinates
    double duration = kDuration;  // seconds
  };
  struct WillShowNotification : Change {
    static constexpr const char* kName = "UIKeyboardWillShowNotification";
  };
  struct DidShowNotification : Change {
    static constexpr const char* kName = "UIKeyboardDidShowNotification";
  };
  struct WillHideNotification : Change {
    static constexpr const char* kName = "UIKeyboardWillHideNotification";
  };
  struct DidHideNotification : Change {
    static constexpr const char* kName = "UIKeyboardDidHideNotification";
  };

  // The keyboard's frame in a window: 216 points high on the phone, 352 on the landscape tablet.
  static Rect frameIn(const Window& window);
  static bool isVisible(const Window& window);

  // Called by text fields as they gain and lose the focus.
  static void fieldDidBeginEditing(Window& window);
  static void fieldDidEndEditing(Window& window);
};

}  // namespace ui
