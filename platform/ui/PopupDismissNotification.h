#pragma once

namespace ui {

// Posted (no sender) by a background tap on a tablet popup in notification mode; the screen that switched
// the mode on closes its popup itself.
struct PopupDismissNotification {
  static constexpr const char* kName = "PopvaneDismissNotification";
};

}  // namespace ui
