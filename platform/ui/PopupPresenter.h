#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/CallbackList.h"
#include "platform/ui/Color.h"
#include "platform/ui/PopupDismissNotification.h"
#include "platform/ui/View.h"

namespace ui {

class Button;
class ViewController;
class Window;

// The platform's values: 1 to 5 slide, 6 fades.
enum class PopupAnimation {
  SlideUpThrough = 1,
  SlideLeftThrough = 2,
  SlideRightThrough = 3,
  SlideUpAndBack = 4,
  SlideDownFromTop = 5,
  Fade = 6,
};

struct PopupOptions {
  double top = 20;                  // the popup's top edge, from the top of the window
  bool backgroundDismisses = false;  // taps on the dimmed background reach its dismiss button
  bool fullScreen = false;           // re-positioning gives the popup the window's size
  Color backgroundColor = Color::black().withAlpha(0.5);
};

// Tablet popups: a screen's view centred over a dimmed background that covers the window, sliding or fading
// in and out over 0.2 s. Popups stack; each dismissal removes its own popup (the top one unless named).
// A controller shown as a popup gets the appearance calls. Main thread only.
class PopupPresenter {
 public:
  using DismissNotification = PopupDismissNotification;
  static constexpr double kDuration = 0.2;

  struct Popup {
    std::shared_ptr<ViewController> controller;  // null for a bare view
    std::shared_ptr<View> view;
    std::shared_ptr<View> overlay;      // holds background, dismiss button and popup
    std::shared_ptr<View> background;   // the dimming
    std::shared_ptr<Button> dismissButton;
    PopupAnimation animation;
    PopupOptions options;
    bool leaving = false;
  };

  explicit PopupPresenter(Window& window);
  ~PopupPresenter();

  void present(std::shared_ptr<ViewController> controller, PopupAnimation animation, PopupOptions options = {},
               std::function<void()> completion = {});
  void presentView(std::shared_ptr<View> view, PopupAnimation animation, PopupOptions options = {},
                   std::function<void()> completion = {});

  // Types 1 to 4 slide out, any other value fades out. Without a popup nothing changes (a slide-out still
  // switches the notification mode off).
  void dismissTop(PopupAnimation animation, std::function<void()> completion = {});
  void dismiss(const ViewController* controller, PopupAnimation animation, std::function<void()> completion = {});
  void dismissView(const View* view, PopupAnimation animation, std::function<void()> completion = {});

  // Notification mode: a background tap on the tablet announces DismissNotification to the subscribers
  // instead of dismissing.
  bool notifiesOnBackgroundTap() const { return notify_; }
  void setNotifiesOnBackgroundTap(bool notify) { notify_ = notify; }
  [[nodiscard]] platform::Subscription observeBackgroundDismiss(std::function<void(const DismissNotification&)> callback) {
    return backgroundDismisses_.subscribe(std::move(callback));
  }

  size_t count() const;
  const Popup* top() const;
  const Popup* popupFor(const ViewController* controller) const;
  const std::vector<Popup>& popups() const { return popups_; }

  // Re-centres every popup (after the window changed size).
  void updatePositions();

 private:
  void show(Popup popup, std::function<void()> completion);
  void remove(size_t index, PopupAnimation animation, std::function<void()> completion);
  void backgroundTapped(const View* overlay);

  Window& window_;
  std::vector<Popup> popups_;
  bool notify_ = false;
  platform::CallbackList<DismissNotification> backgroundDismisses_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // completions check it after the window is gone
};

}  // namespace ui
