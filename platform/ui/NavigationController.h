#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A stack of controllers under a navigation bar. Push and pop call the appearance methods in the platform's
// order (old will-disappear, new will-appear, old did-disappear, new did-appear) while the stack is on
// screen; a push or pop asked for during a transition runs after it.
class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(ViewController* controller, bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // The top controller, or what it presents.
  ViewController* visibleViewController() const;

  NavigationBar& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  bool isTransitioning() const { return transitioning_; }

  // Called before and after a controller becomes the top one.
  std::function<void(NavigationController&, ViewController&, bool animated)> willShowViewController;
  std::function<void(NavigationController&, ViewController&, bool animated)> didShowViewController;

  static constexpr double kPushDuration = 0.35;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  bool onScreen() const;
  Rect contentFrame() const;
  void updateBar();
  void updateBottomBar();
  void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool pushing,
                  bool animated, std::vector<std::shared_ptr<ViewController>> removed);
  void enqueue(std::function<void()> work);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  bool transitioning_ = false;
  std::deque<std::function<void()>> queued_;
};

}  // namespace ui
