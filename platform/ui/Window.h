#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CallbackList.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/RotationNotification.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;
class PopupPresenter;
class StatusOverlay;
class TapGestureRecognizer;
class ViewController;

namespace detail {
class WindowWidget;
}

enum class StatusBarStyle { Default, LightContent };

// The one top-level window: the root controller's view, then the layers modal < popup < alert < overlay,
// and the 20-point status strip on top. Turns mouse input into touches through our hit-testing.
// Main thread only.
class Window {
 public:
  explicit Window(const Device& device);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Device& device() const { return device_; }
  Rect bounds() const { return {0, 0, device_.screenSize.width, device_.screenSize.height}; }

  void setRootViewController(std::shared_ptr<ViewController> controller);
  ViewController* rootViewController() const { return root_.get(); }

  // The view that holds everything; its direct subviews are the content and the layers.
  View& rootView() { return *rootView_; }
  View& contentLayer() { return *content_; }
  View& modalLayer() { return *modal_; }
  View& popupLayer() { return *popup_; }
  View& alertLayer() { return *alert_; }
  View& overlayLayer() { return *overlay_; }

  static constexpr double kStatusBarHeight = 20;
  // The style asks for dark or light status text; the strip draws the other one where the asked one would
  // fall below this contrast ratio against what lies beneath it.
  static constexpr double kStatusBarMinimumContrast = 4.5;
  void setStatusBarStyle(StatusBarStyle style);
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  // The colour the window shows beneath the status strip at a window point (the views' own colours composed
  // in drawing order; the strip itself left out).
  Color statusBarBackdrop(Point point) const;

  void show();
  void hide();
  bool isVisible() const;
  void activate();
  // Runs `work` on the main queue once the shown window has drawn its first frame (soon, through the
  // queue, when it has already): for work the first frame should not wait for.
  void afterFirstFrame(std::function<void()> work);

  // Keeps what the window shows as it is until the returned hold is dropped or `seconds` have passed on
  // the main queue's clock, whichever comes first; what changed meanwhile is then drawn in one frame. For a
  // screen whose complete content is a moment away: one frame of it instead of an incomplete one and then
  // the complete one. Input, layout and snapshots go on as usual.
  [[nodiscard]] std::shared_ptr<void> holdPainting(double seconds);

  // Runs pending layout passes in the whole window now.
  void layoutIfNeeded();
  // The window as it looks now, at the device scale (layout first).
  ImagePtr snapshot();
  // One view of the window as it looks now.
  ImagePtr snapshot(View& view);

  // First responder (keyboard focus), at most one per window.
  View* firstResponder() const;
  bool makeFirstResponder(View* view);
  void clearFirstResponder();

  // Alerts: one on screen at a time; others wait in order and show when it goes.
  AlertView* visibleAlertView() const { return visibleAlert_.get(); }
  void enqueueAlert(std::shared_ptr<AlertView> alert);
  void alertDidDismiss(AlertView* alert);

  PopupPresenter& popupPresenter() { return *popups_; }
  StatusOverlay& statusOverlay() { return *overlayHud_; }

  // A rotation turning the window's content over `duration` seconds: the popups re-centre, then the
  // window's subscribers hear of it.
  using WillAnimateRotationNotification = RotationNotification;
  void willAnimateRotation(double duration);
  [[nodiscard]] platform::Subscription observeRotation(std::function<void(const WillAnimateRotationNotification&)> callback) {
    return rotations_.subscribe(std::move(callback));
  }

  // Input from the window widget (window coordinates, points).
  void mousePressed(Point point, int tapCount = 1);
  void mouseMoved(Point point);
  void mouseReleased(Point point);
  void wheel(Point point, double dx, double dy);

  // A view leaves the window or hides: it loses focus and the touch it was tracking.
  void viewWillLeave(View* view);

  detail::WindowWidget* widget() const { return widget_; }

  // The keyboard stand-in's state in this window (see Keyboard).
  struct KeyboardState {
    bool visible = false;
    unsigned long generation = 0;
  };
  const std::shared_ptr<KeyboardState>& keyboardState() const { return keyboardPtr_; }

 private:
  friend class Keyboard;
  Device device_;
  detail::WindowWidget* widget_;
  std::shared_ptr<View> rootView_, content_, modal_, popup_, alert_, overlay_, statusStrip_;
  std::shared_ptr<ViewController> root_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  std::weak_ptr<View> firstResponder_;
  std::shared_ptr<AlertView> visibleAlert_;
  std::deque<std::shared_ptr<AlertView>> pendingAlerts_;
  std::unique_ptr<PopupPresenter> popups_;
  std::unique_ptr<StatusOverlay> overlayHud_;
  platform::CallbackList<WillAnimateRotationNotification> rotations_;
  // The touch in progress.
  std::weak_ptr<View> touchView_;
  std::weak_ptr<TapGestureRecognizer> touchRecognizer_;
  Point touchStart_, touchLast_;
  int touchTapCount_ = 1;
  bool touchRecognizerFailed_ = false;
  std::shared_ptr<KeyboardState> keyboardPtr_ = std::make_shared<KeyboardState>();
  KeyboardState& keyboard_ = *keyboardPtr_;
  // Work waiting for the first frame; shared with the watcher on the native window.
  struct FirstFrame {
    bool drawn = false;
    std::vector<std::function<void()>> waiting;
  };
  std::shared_ptr<FirstFrame> firstFrame_ = std::make_shared<FirstFrame>();
};

}  // namespace ui
