#pragma once

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

namespace app {

class PopvaneViewController;

// How one screen opens and closes another: on the tablet as a popup over a dimmed background, on the
// phone as a modal screen. Knows the member area's stack, where the account shows. One per screen
// environment. Main thread.
class Navigator {
 public:
  Navigator(bool isPad, std::function<ui::Window*()> window);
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

  // The member area's stack (the tab bar's third tab), given by the one who builds the tabs; null while
  // none is known.
  void setMemberAreaRoot(std::function<std::shared_ptr<ui::ViewController>()> root) { memberAreaRoot_ = std::move(root); }
  ui::NavigationController* memberArea() const;

  ui::Window* window() const { return window_ ? window_() : nullptr; }
  // The tablet popups of this environment and their settings.
  PopvaneViewController& popups() const { return *popups_; }

 private:
  bool isPad_;
  std::function<ui::Window*()> window_;
  std::function<std::shared_ptr<ui::ViewController>()> memberAreaRoot_;
  std::unique_ptr<PopvaneViewController> popups_;
};

}  // namespace app
