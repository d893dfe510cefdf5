/*
 * Runs the controller life cycle: loading the view lazily, parent and child containment, modal
 * presentation and dismissal, and passing appearance callbacks down to children. view() builds the
 * view once through loadView and then calls viewDidLoad. Presenting and dismissing first pick a
 * context controller and mark it as transitioning. They then send the will-callbacks and move the
 * presented view; a completion closure sends the did-callbacks, clears the flags and runs any
 * requests that were queued during the transition. Appearance state moves from Disappeared to
 * Appearing to Appeared to Disappearing; each end call reaches only the children its matching
 * begin recorded.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cassert>

#include "platform/MainQueue.h"

#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() {
  KIVANO_ASSERT_MAIN_THREAD();
}

// Clears every back pointer to this controller: the view's link (only if it still names this one),
// each child's parent_, and the presented controller's presenting_.
ViewController::~ViewController() {
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  for (auto& child : children_) child->parent_ = nullptr;
  if (presented_) presented_->presenting_ = nullptr;
}

// Controllers and their views belong to the main thread: each entry of the life cycle checks it.
std::shared_ptr<View> ViewController::view() {
  KIVANO_ASSERT_MAIN_THREAD();
  // loadingView_ guards against re-entry: a view() call made from inside loadView or setView
  // returns the current, possibly null, view_ instead of loading again.
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    // A loadView override that sets no view gets a screen-sized view; unlike the default loadView,
    // this one keeps View's clear background.
    if (!view_) setView(std::make_shared<View>(Rect{{0, 0}, Device::current().screenSize}));
    loadingView_ = false;
    // loadingView_ is already false here, so a call to view() inside viewDidLoad returns the
    // loaded view without reloading it.
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  KIVANO_ASSERT_MAIN_THREAD();
  // The old view is unlinked only while it still names this controller, so a view that another
  // controller has since claimed keeps its link.
  if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewController(this);
}

void ViewController::loadView() {
  auto v = std::make_shared<View>(Rect{{0, 0}, Device::current().screenSize});
  v->setBackgroundColor(Color::white());
  setView(std::move(v));
}

void ViewController::setTitle(std::string title) {
  // The title is copied into title_ and the navigation item and moved into the tab item last; the
  // tab bar, if any, is then told to refresh.
  title_ = title;
  navigationItem_.setTitle(title);
  tabBarItem_.title = std::move(title);
  if (auto* tabs = tabBarController()) tabs->tabItemsChanged();
}

void ViewController::setTabBarItem(TabBarItem item) {
  tabBarItem_ = std::move(item);
  if (auto* tabs = tabBarController()) tabs->tabItemsChanged();
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A null child or this controller itself is ignored, and re-adding a current child does nothing.
  // A child of another parent is first removed from it, which calls its
  // didMoveToParentViewController(nullptr). Only willMoveToParentViewController is called here.
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  if (child->parent_) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto* p = parent_;
  if (!p) return;
  // self keeps this controller alive while it is erased from the parent's vector, which may hold
  // its last strong reference; shared_from_this requires the controller to be owned by a
  // shared_ptr.
  auto self = shared_from_this();
  auto it = std::find(p->children_.begin(), p->children_.end(), self);
  if (it != p->children_.end()) p->children_.erase(it);
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

template <class T>
static T* nearest(const ViewController* start) {
  // The search starts at the parent, so a NavigationController asking for navigationController()
  // gets an enclosing one, not itself.
  for (auto* c = start->parentViewController(); c; c = c->parentViewController())
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

NavigationController* ViewController::navigationController() const { return nearest<NavigationController>(this); }
TabBarController* ViewController::tabBarController() const { return nearest<TabBarController>(this); }
SplitViewController* ViewController::splitViewController() const { return nearest<SplitViewController>(this); }

Window* ViewController::window() const { return view_ ? view_->window() : nullptr; }

ViewController* ViewController::outermost() {
  ViewController* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

ViewController* ViewController::presentedViewController() const {
  // Starts at this controller, so a child inside a presenting container reports what the container
  // presented.
  for (const ViewController* c = this; c; c = c->parent_)
    if (c->presented_) return c->presented_.get();
  return nullptr;
}

ViewController* ViewController::presentingViewController() const {
  for (const ViewController* c = this; c; c = c->parent_)
    if (c->presenting_) return c->presenting_;
  return nullptr;
}

std::vector<ViewController*> ViewController::childrenForAppearance() const {
  std::vector<ViewController*> out;
  for (auto& c : children_)
    if (c->isViewLoaded() && view_ && c->viewIfLoaded()->isDescendantOf(view_.get())) out.push_back(c.get());
  return out;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  KIVANO_ASSERT_MAIN_THREAD();
  appearanceAnimated_ = animated;
  // Callbacks run only when the direction flips: beginAppearanceTransition(true) on an Appeared or
  // Appearing controller returns after recording the animated flag. This makes repeated begins
  // harmless.
  const bool changes = appearing ? (appearance_ == AppearanceState::Disappeared ||
                                    appearance_ == AppearanceState::Disappearing)
                                 : (appearance_ == AppearanceState::Appeared || appearance_ == AppearanceState::Appearing);
  if (!changes) return;
  appearance_ = appearing ? AppearanceState::Appearing : AppearanceState::Disappearing;
  // The view is loaded before viewWillAppear, so viewDidLoad always comes first.
  if (appearing) view();
  if (appearing) viewWillAppear(animated);
  else viewWillDisappear(animated);
  appearanceChildren_.clear();
  for (auto* child : childrenForAppearance()) {
    // Weak pointers record exactly the children that began, so the matching end reaches them even
    // if childrenForAppearance changes meanwhile, and it skips any that were destroyed.
    appearanceChildren_.push_back(child->weak_from_this());
    child->beginAppearanceTransition(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (appearance_ == AppearanceState::Appearing) {
    appearance_ = AppearanceState::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::Disappearing) {
    appearance_ = AppearanceState::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    // An end without a pending begin does nothing, for this controller and its children alike.
    return;
  }
  // The list is moved out first, so a callback that starts a new transition on this controller
  // refills appearanceChildren_ without disturbing this loop.
  auto children = std::move(appearanceChildren_);
  appearanceChildren_.clear();
  for (auto& weak : children)
    if (auto child = weak.lock()) child->endAppearanceTransition();
}

void ViewController::runAfterTransition(std::function<void()> work) { afterTransition_.push_back(std::move(work)); }

void ViewController::finishTransition() {
  transitioning_ = false;
  // transitioning_ is cleared and the queue is taken before anything runs, so queued work that
  // presents or dismisses again runs at once and may queue new work safely.
  auto work = std::move(afterTransition_);
  afterTransition_.clear();
  for (auto& w : work) w();
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!controller) return;
  ViewController* context = nullptr;
  // Only CurrentContext looks for a controller that defines a context, starting at this one;
  // FullScreen, or no such controller, uses the outermost ancestor.
  if (controller->modalPresentationStyle() == ModalPresentationStyle::CurrentContext) {
    for (ViewController* c = this; c; c = c->parent_)
      if (c->definesContext_) {
        context = c;
        break;
      }
  }
  if (!context) context = outermost();
  if (context->transitioning_) {
    auto self = shared_from_this();
    // The deferred request holds self and the controller strongly until the transition ends.
    context->runAfterTransition([self, controller, animated, completion] {
      self->presentViewController(controller, animated, completion);
    });
    return;
  }
  if (context->presented_) {
    platform::log("ViewController: cannot present a controller while another one is presented");
    return;
  }
  if (controller->presenting_ || controller->parent_) {
    platform::log("ViewController: the controller to present is already shown elsewhere");
    return;
  }
  auto contextView = context->view();
  Window* window = contextView->window();
  if (!window) {
    platform::log("ViewController: cannot present from a controller whose view is not in a window");
    return;
  }
  // The links and flags are set before the view loads and before the appearance callbacks, so
  // viewDidLoad and viewWillAppear see isBeingPresented and presentingViewController.
  context->presented_ = controller;
  controller->presenting_ = context;
  controller->beingPresented_ = true;
  context->transitioning_ = true;

  auto presentedView = controller->view();
  Rect target;
  // A current-context presentation sits just above the context view and takes its frame. When the
  // context view has no superview, the presentation covers the window's bounds in the modal layer
  // instead.
  if (controller->modalPresentationStyle() == ModalPresentationStyle::CurrentContext && contextView->superview()) {
    target = contextView->frame();
    contextView->superview()->insertSubviewAbove(presentedView, contextView.get());
  } else {
    target = window->bounds();
    window->modalLayer().addSubview(presentedView);
  }
  presentedView->setAutoresizingMask(FlexibleSize);
  // target is in the superview's coordinates and is converted to window points. For example, a
  // context view framed at (0, 64) inside a superview at the window origin rests at (0, 64).
  controller->restingOrigin_ = presentedView->superview()
                                   ? presentedView->superview()->convertPoint(target.origin, nullptr)
                                   : target.origin;
  // Only a context that was on screen gets disappear callbacks here, and the matching end in done.
  const bool contextVisible = context->appearance_ == AppearanceState::Appeared ||
                              context->appearance_ == AppearanceState::Appearing;
  if (contextVisible) context->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  // An animated presentation starts one height below the target: a target of {0, 0, 320, 480}
  // starts at y = 480 and slides up.
  presentedView->setFrame(animated ? target.offsetBy(0, target.height()) : target);
  presentedView->layoutIfNeeded();

  std::weak_ptr<ViewController> weakContext = context->weak_from_this();
  // The context is held weakly: if it is destroyed during the animation, its end call, hiding and
  // finishTransition are skipped, while the presented controller still finishes.
  auto done = [weakContext, controller, contextVisible, completion](bool) {
    auto ctx = weakContext.lock();
    controller->beingPresented_ = false;
    controller->restingOrigin_.reset();
    // Laid out again where it came to rest (it was laid out for that place already).
    if (controller->view_) controller->view_->setNeedsLayout();
    controller->endAppearanceTransition();
    if (ctx) {
      if (contextVisible) ctx->endAppearanceTransition();
      // What lies under a screen that covers it need not be drawn.
      if (ctx->presented_ == controller && ctx->view_) ctx->view_->setHidden(true);
    }
    if (completion) completion();
    // finishTransition runs last, so queued requests start after the caller's completion.
    if (ctx) ctx->finishTransition();
  };
  if (animated) Animator::animate(kPresentDuration, [&] { presentedView->setFrame(target); }, done, AnimationCurve::EaseOut);
  else done(true);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  KIVANO_ASSERT_MAIN_THREAD();
  // What this controller or an ancestor presented goes first; else the presented controller we are in.
  ViewController* context = nullptr;
  // What this controller or an ancestor presented comes first; otherwise the controller that
  // presented this chain is the context.
  for (ViewController* c = this; c && !context; c = c->parent_)
    if (c->presented_) context = c;
  if (!context) context = presentingViewController();
  if (!context) return;
  if (context->transitioning_) {
    auto self = shared_from_this();
    context->runAfterTransition([self, animated, completion] { self->dismissViewController(animated, completion); });
    return;
  }
  auto controller = context->presented_;
  if (!controller) return;
  // What the presented controller presented goes first, without animation.
  if (controller->presented_) controller->dismissViewController(false);
  context->transitioning_ = true;
  controller->beingDismissed_ = true;
  auto presentedView = controller->view();
  auto contextView = context->view();
  // The context view is shown before the slide-out so it is visible beneath the departing view.
  contextView->setHidden(false);
  // True when the context had disappeared or was disappearing, meaning it needs to appear again.
  const bool contextWasVisible = context->appearance_ == AppearanceState::Disappeared ||
                                 context->appearance_ == AppearanceState::Disappearing;
  const bool presentedVisible = controller->appearance_ != AppearanceState::Disappeared;
  if (presentedVisible) controller->beginAppearanceTransition(false, animated);
  // The context comes back only when it is itself on screen (its own presenter may be hidden too).
  const bool contextOnScreen = contextView->window() != nullptr && contextWasVisible;
  if (contextOnScreen) context->beginAppearanceTransition(true, animated);

  std::weak_ptr<ViewController> weakContext = context->weak_from_this();
  auto done = [weakContext, controller, presentedView, contextOnScreen, presentedVisible, completion](bool) {
    auto ctx = weakContext.lock();
    // The context's did-appear comes before the presented controller's did-disappear; the view is
    // removed only after both.
    if (ctx && contextOnScreen) ctx->endAppearanceTransition();
    if (presentedVisible) controller->endAppearanceTransition();
    presentedView->removeFromSuperview();
    controller->beingDismissed_ = false;
    controller->presenting_ = nullptr;
    // presented_ is reset only if it still names this controller, so a newer presentation is never
    // dropped.
    if (ctx && ctx->presented_ == controller) ctx->presented_.reset();
    if (completion) completion();
    if (ctx) ctx->finishTransition();
  };
  if (animated) {
    // The view slides down by its own height: a frame at y = 0 with a height of 480 ends at y =
    // 480.
    const Rect f = presentedView->frame();
    Animator::animate(kPresentDuration, [&] { presentedView->setFrame(f.offsetBy(0, f.height())); }, done,
                      AnimationCurve::EaseIn);
  } else {
    done(true);
  }
}

}  // namespace ui
