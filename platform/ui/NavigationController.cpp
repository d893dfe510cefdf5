/*
 * Keeps a stack of child controllers and shows the top one's view below a NavigationBar inside a
 * container view. Push, pop, popTo and setViewControllers change stack_ and the parent links
 * first, then call transition. transition inserts the incoming view, sends appearance calls when
 * on screen, and refreshes the bar and the tab bar. It then finishes either at once or after a
 * horizontal slide. While transitioning_ is set, stack changes are queued, and each finished
 * transition runs the next one. The bar can exist before the view, and before the view loads,
 * stack changes skip transitions.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

// A null root leaves the stack empty. The root's view is not loaded here.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    addChildViewController(root);
    stack_.push_back(std::move(root));
  }
}

// The bar comes before the view: styling it must not build the screens of the stack.
NavigationBar& NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>();
    // A top controller whose navigationBackButtonTapped returns true handles the back tap itself;
    // otherwise the top is popped with animation.
    bar_->onBack = [this] {
      if (auto* top = topViewController(); top && top->navigationBackButtonTapped()) return;
      popViewController(true);
    };
    // A bar created after pushes still shows the current top and previous items.
    updateBar();
  }
  return *bar_;
}

void NavigationController::loadView() {
  auto container = std::make_shared<View>();
  container->setFrame({{0, 0}, Device::current().screenSize});
  container->setBackgroundColor(Color::white());
  navigationBar();
  container->addSubview(bar_);
  setView(container);
  if (!stack_.empty()) {
    auto top = stack_.back()->view();
    top->setFrame(contentFrame());
    // Content goes below the bar so that the bar draws over it.
    container->insertSubviewBelow(top, bar_.get());
    // A push made before the view loaded returned before any transition, so the top gets
    // didMoveToParentViewController here.
    stack_.back()->didMoveToParentViewController(this);
  }
  updateBar();
}

ViewController* NavigationController::visibleViewController() const {
  auto* top = topViewController();
  if (!top) return nullptr;
  ViewController* v = top;
  while (v->presentedViewController()) v = v->presentedViewController();
  return v;
}

std::vector<ViewController*> NavigationController::childrenForAppearance() const {
  if (stack_.empty()) return {};
  // Only the top controller takes part in appearance forwarding.
  return {stack_.back().get()};
}

bool NavigationController::onScreen() const {
  // Appearing counts as on screen, so a push while the controller itself is appearing still sends
  // appearance calls.
  return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

Rect NavigationController::contentFrame() const {
  auto* v = viewIfLoaded();
  if (!v) return {};
  const Rect b = v->bounds();
  if (barHidden_) return b;
  // Before the bar exists, kHeight is assumed. Example: bounds 640 high and a bar ending at 44
  // give content at y 44, 596 high.
  const double barBottom = bar_ ? bar_->frame().maxY() : NavigationBar::kHeight;
  return {b.x(), b.y() + barBottom, b.width(), std::max(0.0, b.height() - barBottom)};
}

void NavigationController::viewDidLayoutSubviews() {
  auto* v = viewIfLoaded();
  if (!v || !bar_) return;
  // At the top of the window the bar reaches under the status strip; a presented stack is laid out for
  // where it comes to rest from its first frame, so the bar never shows under the strip while it slides in.
  const auto& resting = presentationRestingOrigin();
  const double top = resting ? resting->y : v->convertPoint({0, 0}, nullptr).y;
  // top < 1 means the view starts at the window's top edge. The inset applies only in a window or
  // with a known resting origin.
  const double inset = (resting || v->window()) && top < 1 ? Window::kStatusBarHeight : 0;
  bar_->setTopInset(inset);
  bar_->setFrame({0, 0, v->bounds().width(), NavigationBar::kHeight + inset});
  bar_->setHidden(barHidden_);
  // During a transition, transition and its animation own the content frame; done sets it once the
  // transition ends.
  if (!transitioning_ && !stack_.empty() && stack_.back()->isViewLoaded()) stack_.back()->viewIfLoaded()->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  if (auto* v = viewIfLoaded()) {
    v->setNeedsLayout();
    // Lays out at once, so the bar and content frames change immediately.
    viewDidLayoutSubviews();
  }
}

void NavigationController::updateBar() {
  if (!bar_) return;
  NavigationItem* top = stack_.empty() ? nullptr : &stack_.back()->navigationItem();
  // The item below the top titles the back button.
  NavigationItem* previous = stack_.size() < 2 ? nullptr : &stack_[stack_.size() - 2]->navigationItem();
  bar_->setItems(top, previous);
}

void NavigationController::updateBottomBar() {
  auto* tabs = tabBarController();
  if (!tabs) return;
  // The tab bar hides while any controller in the stack asks for it, not only the top one.
  const bool hide = std::any_of(stack_.begin(), stack_.end(), [](const auto& c) { return c->hidesBottomBarWhenPushed(); });
  tabs->setTabBarHidden(hide);
}

void NavigationController::enqueue(std::function<void()> work) { queued_.push_back(std::move(work)); }

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      bool pushing, bool animated, std::vector<std::shared_ptr<ViewController>> removed) {
  auto container = view();
  const bool visible = onScreen() && container->window() != nullptr;
  // Off screen there is no animation, so done runs synchronously inside this call.
  if (!visible) animated = false;
  transitioning_ = true;
  if (willShowViewController && to) willShowViewController(*this, *to, animated);
  std::shared_ptr<View> toView = to ? to->view() : nullptr;
  const Rect frame = contentFrame();
  if (toView) {
    toView->setFrame(frame);
    toView->setAutoresizingMask(FlexibleSize);
    // When pushing, the new view goes above the old one and slides over it. When popping, it goes
    // below, so the outgoing view slides off and reveals it. Without a from view, it goes just
    // below the bar.
    if (from && from->isViewLoaded() && pushing) container->insertSubviewAbove(toView, from->viewIfLoaded());
    else if (from && from->isViewLoaded()) container->insertSubviewBelow(toView, from->viewIfLoaded());
    else container->insertSubviewBelow(toView, bar_.get());
    // The incoming view is laid out before appearance calls and before its animated frame changes.
    toView->layoutIfNeeded();
  }
  if (visible) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  updateBar();
  updateBottomBar();

  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // The weak capture makes a completion that arrives after the controller is destroyed do nothing.
  // Teardown runs in order: remove the old view, end appearance, finish parent moves, clear the
  // flag, reset the frame, notify, then run one queued change.
  auto done = [weakSelf, this, from, to, pushing, visible, animated, removed](bool) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (from && from->isViewLoaded() && from->viewIfLoaded()->superview() == viewIfLoaded())
      from->viewIfLoaded()->removeFromSuperview();
    if (visible) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    if (pushing && to) to->didMoveToParentViewController(this);
    for (auto& r : removed) r->removeFromParentViewController();
    transitioning_ = false;
    if (to && to->isViewLoaded()) to->viewIfLoaded()->setFrame(contentFrame());
    if (didShowViewController && to) didShowViewController(*this, *to, animated);
    if (!queued_.empty()) {
      auto next = std::move(queued_.front());
      queued_.pop_front();
      next();
    }
  };
  if (!animated || !toView) {
    done(true);
    return;
  }
  const double w = frame.width();
  auto fromView = from && from->isViewLoaded() ? from->view() : nullptr;
  // Example: width 320, so the new view starts at x 320 and ends at 0, and the old view ends at
  // -96.
  if (pushing) toView->setFrame(frame.offsetBy(w, 0));
  Animator::animate(
      kPushDuration,
      [&] {
        if (pushing) {
          toView->setFrame(frame);
          if (fromView) fromView->setFrame(frame.offsetBy(-w * 0.3, 0));
        } else {
          // Popping slides only the outgoing view, a full width to the right; the incoming view
          // already sits in place.
          if (fromView) fromView->setFrame(frame.offsetBy(w, 0));
        }
      },
      done, AnimationCurve::EaseInOut);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) return;
  if (transitioning_) {
    // The queued work checks the weak reference, so it does nothing if the controller is gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    enqueue([this, weak, controller, animated] {
      if (weak.lock()) pushViewController(controller, animated);
    });
    return;
  }
  // A controller already in the stack is not pushed a second time.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto from = stack_.empty() ? nullptr : stack_.back();
  addChildViewController(controller);
  stack_.push_back(controller);
  // Without a loaded view, only the stack changes; loadView shows the top later.
  if (!isViewLoaded()) return;
  transition(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (transitioning_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    enqueue([this, weak, animated] {
      if (weak.lock()) popViewController(animated);
    });
    return nullptr;
  }
  if (stack_.size() < 2) return nullptr;
  // A pop is popTo the second-from-top controller, returning the one controller removed.
  auto popped = popToViewController(stack_[stack_.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  if (transitioning_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    enqueue([this, weak, animated] {
      if (weak.lock()) popToRootViewController(animated);
    });
    return {};
  }
  return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(ViewController* target,
                                                                                       bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == target; });
  // A target that is missing or already on top returns empty before the queueing check, so nothing
  // is queued.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  if (transitioning_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    enqueue([this, weak, target, animated] {
      if (weak.lock()) popToViewController(target, animated);
    });
    return {};
  }
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  auto from = stack_.back();
  auto to = *it;
  stack_.erase(it + 1, stack_.end());
  // Every removed controller hears willMoveToParentViewController before any view is taken off.
  for (auto& r : removed) r->willMoveToParentViewController(nullptr);
  // Controllers between the two leave without appearance calls; their views were off screen already.
  for (auto& r : removed)
    if (r != from && r->isViewLoaded()) r->viewIfLoaded()->removeFromSuperview();
  if (!isViewLoaded()) {
    // Without a loaded view there is no completion, so the removed controllers are detached
    // immediately.
    for (auto& r : removed) r->removeFromParentViewController();
    return removed;
  }
  transition(from, to, false, animated, removed);
  return removed;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  if (transitioning_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    enqueue([this, weak, controllers, animated] {
      if (weak.lock()) setViewControllers(controllers, animated);
    });
    return;
  }
  auto from = stack_.empty() ? nullptr : stack_.back();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (auto& c : stack_)
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) removed.push_back(c);
  for (auto& r : removed) {
    r->willMoveToParentViewController(nullptr);
    if (r != from && r->isViewLoaded()) r->viewIfLoaded()->removeFromSuperview();
  }
  for (auto& c : controllers) addChildViewController(c);
  stack_ = std::move(controllers);
  auto to = stack_.empty() ? nullptr : stack_.back();
  // With the top unchanged there is no transition, only a bar refresh.
  if (!isViewLoaded() || from == to) {
    for (auto& r : removed) r->removeFromParentViewController();
    updateBar();
    return;
  }
  // It counts as a push when there was no top, or when the old top is still in the new stack.
  // Example: [A,B] to [A,B,C] pushes; [A,B] to [A] pops.
  const bool pushing = from == nullptr || std::find(stack_.begin(), stack_.end(), from) != stack_.end();
  transition(from, to, pushing, animated, removed);
}

}  // namespace ui
