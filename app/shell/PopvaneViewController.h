#pragma once

#include <memory>

#include "platform/ui/PopupDismissNotification.h"

namespace ui {
class View;
class ViewController;
class Window;
}  // namespace ui

namespace app {

// How a popup comes and goes: 1 to 5 slide, 6 fades.
enum PopupAnimationType {
  PopupSlideUpThrough = 1,
  PopupSlideLeftThrough = 2,
  PopupSlideRightThrough = 3,
  PopupSlideUpAndBack = 4,
  PopupSlideDownFromTop = 5,
  PopupFade = 6,
};

// The tags of a popup's views.
enum PopupViewTags {
  PopupSourceViewTag = 23941,
  PopupViewTag = 23942,
  PopupBackgroundViewTag = 23943,
  PopupOverlayViewTag = 23945,
};

// Tablet popups, available to every controller: a screen's view centred over a dimmed background that
// covers the window. Popups stack (a log-in over the favourites): a controller's dismissal removes the
// popup it presented, or else the popup it stands in, never another one. The module-wide settings live
// in the application delegate (PopupSettings). Main thread only.
class PopvaneViewController {
 public:
  using DismissNotification = ui::PopupDismissNotification;
  // Posted (no sender) at a rotation.
  struct WillAnimateRotationNotification {
    static constexpr const char* kName = "WillAnimateRotationNotification";
    double duration = 0;  // seconds
  };

  static void presentPopupViewController(ui::ViewController& receiver, std::shared_ptr<ui::ViewController> popup,
                                         PopupAnimationType type, bool transparentClickable);
  static void presentPopupViewController(ui::ViewController& receiver, std::shared_ptr<ui::ViewController> popup,
                                         PopupAnimationType type);
  static void presentPopupView(ui::ViewController& receiver, std::shared_ptr<ui::View> view, PopupAnimationType type);
  // Types 1 to 4 slide out, any other value fades out.
  static void dismissPopupViewController(ui::ViewController& receiver, PopupAnimationType type);

  // Notification mode: a background tap on the tablet posts DismissNotification instead of dismissing.
  static void useNotificationForBackgroundDismiss(bool use);
  static void setFullScreen(bool fullScreen);
  static void setYPositionForPopup(double y);
  static void resetYPositionForPopup();
  // Re-centres the popups at the popup top position.
  static void updatePopupPosition();
  // Black at alpha 0.5, offset (1, 1), radius 4, opacity 1.
  static void addShadow(ui::View& popup, bool add);
  // A rotation: re-centre, then post WillAnimateRotationNotification with the duration.
  static void willAnimateRotation(double duration);

  // The window popups of this controller go to.
  static ui::Window* windowFor(const ui::ViewController& receiver);
};

}  // namespace app
