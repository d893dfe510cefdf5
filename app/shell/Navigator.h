#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace app {

class AppState;
class PopvaneViewController;

// How one screen opens and closes another: on the tablet as a popup over a dimmed background, on the
// phone as a modal screen; and the route to the member's account or the log-in, through the member-area
// menu. One per screen environment. Main thread.
class Navigator {
 public:
  Navigator(bool isPad, AppState& state, std::function<ui::Window*()> window);
  ~Navigator();

  // Tablet: a popup that comes up from below and closes on a background tap; phone: a modal screen.
  void present(ui::ViewController& presenter, std::shared_ptr<ui::ViewController> controller);
  // Tablet: the popup slides out through the bottom, dismissed through popupOwner when given (the
  // controller that opened it) or else through `screen`; phone: what `screen` presented (or the
  // presented screen it is in) goes, animated.
  void dismiss(ui::ViewController& screen, ui::ViewController* popupOwner = nullptr);
  // The Cancel buttons' action: closes what the screen presented, or on the tablet the popup the screen
  // stands in.
  void close(ui::ViewController& screen);

  // The member-area menu routes the request: the account for a logged-in member, else the log-in screen
  // with the requester as its delegate. The menu is found through the app state, else as the root of
  // the stack that memberAreaRoot gives (the tab bar's third tab).
  void openAccount(const std::shared_ptr<ui::ViewController>& requester, int fromScreen);
  void setMemberAreaRoot(std::function<std::shared_ptr<ui::ViewController>()> root) { memberAreaRoot_ = std::move(root); }

  ui::Window* window() const { return window_ ? window_() : nullptr; }
  // The tablet popups of this environment and their settings.
  PopvaneViewController& popups() const { return *popups_; }

 private:
  bool isPad_;
  AppState& state_;
  std::function<ui::Window*()> window_;
  std::function<std::shared_ptr<ui::ViewController>()> memberAreaRoot_;
  std::unique_ptr<PopvaneViewController> popups_;
};

}  // namespace app
