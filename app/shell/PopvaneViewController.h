#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ui/PopupDismissNotification.h"
#include "platform/ui/RotationNotification.h"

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

// The settings every popup of the app shares; they keep their last values for later popups.
struct PopupSettings {
  double yPositionOfPopup = 20;
  bool isPopupFullscreen = false;
  bool transparentViewClickable = false;
  // The controller most recently shown as a popup. Weak: the window's presenter owns a popup while it shows;
  // a strong hold here kept a dismissed log-in, and through it the screen environment, alive for good.
  std::weak_ptr<ui::ViewController> rootViewController;
  // Who presented which popup, so that each dismissal removes its own one.
  struct Presented {
    const ui::ViewController* presenter;
    std::weak_ptr<ui::ViewController> controller;
    std::weak_ptr<ui::View> view;
  };
  std::vector<Presented> presented;
};

// Tablet popups: a screen's view centred over a dimmed background that covers the window. Popups stack (a
// log-in over the favourites): a controller's dismissal removes the popup it presented, or else the popup
// it stands in, never another one. One per screen environment, which hands it to the screens (the app has
// one, so its settings are the app's); the same object serves the app and the screen tests, so a
// background tap behaves alike in both. Main thread only.
class PopvaneViewController {
 public:
  using DismissNotification = ui::PopupDismissNotification;
  // Announced by the window at a rotation.
  using WillAnimateRotationNotification = ui::RotationNotification;

  // `window` gives the window popups go to when the presenting controller is not in one.
  explicit PopvaneViewController(std::function<ui::Window*()> window);
  PopvaneViewController(const PopvaneViewController&) = delete;
  PopvaneViewController& operator=(const PopvaneViewController&) = delete;

  void presentPopupViewController(ui::ViewController& receiver, std::shared_ptr<ui::ViewController> popup,
                                  PopupAnimationType type, bool transparentClickable);
  void presentPopupViewController(ui::ViewController& receiver, std::shared_ptr<ui::ViewController> popup,
                                  PopupAnimationType type);
  void presentPopupView(ui::ViewController& receiver, std::shared_ptr<ui::View> view, PopupAnimationType type);
  // Types 1 to 4 slide out, any other value fades out.
  void dismissPopupViewController(ui::ViewController& receiver, PopupAnimationType type);

  // Notification mode: a background tap on the tablet announces DismissNotification instead of dismissing.
  void useNotificationForBackgroundDismiss(bool use);
  // The background taps of notification mode on the popups' window, until the token goes (none while
  // there is no window).
  [[nodiscard]] platform::Subscription observeBackgroundDismiss(std::function<void(const DismissNotification&)> callback);
  void setFullScreen(bool fullScreen);
  void setYPositionForPopup(double y);
  void resetYPositionForPopup();
  // Re-centres the popups at the popup top position.
  void updatePopupPosition();
  // Black at alpha 0.5, offset (1, 1), radius 4, opacity 1.
  static void addShadow(ui::View& popup, bool add);
  // A rotation of the popups' window: it re-centres the popups, then announces it to its subscribers.
  void willAnimateRotation(double duration);

  // The window popups of this controller go to.
  ui::Window* windowFor(const ui::ViewController& receiver) const;
  const PopupSettings& settings() const { return settings_; }

 private:
  std::function<ui::Window*()> window_;
  PopupSettings settings_;
};

}  // namespace app
