#pragma once

namespace ui {

// Announced by the window's popup presenter at a background tap on a tablet popup in notification mode;
// the screen that switched the mode on closes its popup itself.
struct PopupDismissNotification {
  static constexpr const char* kName = "PopvaneDismissNotification";
};

}  // namespace ui
