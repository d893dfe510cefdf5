#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class TabBarController;
class SplitViewController;
class Window;

// The platform's values.
enum class ModalPresentationStyle { FullScreen = 0, CurrentContext = 3 };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// A screen: a lazily loaded view with the platform's life cycle. viewDidLoad runs once, at the first access
// of view(). The will/did appear/disappear calls come in the platform's order for push, pop, present,
// dismiss and tab switches; a container forwards them to the children it shows (parent first).
// Controllers are shared_ptr; a parent holds its children, a presenter holds what it presented.
// Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The view, loaded on first access (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  View* viewIfLoaded() const { return view_.get(); }
  bool isViewLoaded() const { return view_ != nullptr; }
  // For loadView overrides.
  void setView(std::shared_ptr<View> view);

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  // The navigation bar's back button while this controller is on top: true when the controller leaves by
  // itself (it pops), false to let the stack pop it.
  virtual bool navigationBackButtonTapped() { return false; }

  const std::string& title() const { return title_; }
  // Also the navigation item's and the tab item's title, as on the platform.
  void setTitle(std::string title);
  NavigationItem& navigationItem() { return navigationItem_; }
  TabBarItem& tabBarItem() { return tabBarItem_; }
  void setTabBarItem(TabBarItem item);
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  // Containment.
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
  virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;
  SplitViewController* splitViewController() const;
  Window* window() const;

  // Presentation. Full screen covers the window; current context covers the view of the nearest controller
  // (this one or an ancestor) that defines a presentation context, else the outermost one. Presenting while
  // that controller already presents logs and does nothing; a request during a transition waits for it.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presented, or else the presented controller this one is inside.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  // What this controller, or the nearest ancestor that presents, presented.
  ViewController* presentedViewController() const;
  ViewController* presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  bool definesPresentationContext() const { return definesContext_; }
  void setDefinesPresentationContext(bool defines) { definesContext_ = defines; }
  bool isBeingPresented() const { return beingPresented_; }
  // While being presented: where the view's origin comes to rest, in window points. A screen lays itself
  // out for that place from the first frame on, not for where the slide-in starts.
  const std::optional<Point>& presentationRestingOrigin() const { return restingOrigin_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // Appearance, for containers and for code that shows a controller's view by itself (popups).
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  bool isVisible() const { return appearance_ == AppearanceState::Appeared; }

  static constexpr double kPresentDuration = 0.3;

 protected:
  // The children that appear and disappear with this controller (containers: the ones they show).
  virtual std::vector<ViewController*> childrenForAppearance() const;
  // The outermost ancestor (this one when it has no parent).
  ViewController* outermost();

 private:
  void finishTransition();
  void runAfterTransition(std::function<void()> work);

  std::shared_ptr<View> view_;
  bool loadingView_ = false;
  std::string title_;
  NavigationItem navigationItem_;
  TabBarItem tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  bool definesContext_ = false;
  bool beingPresented_ = false;
  std::optional<Point> restingOrigin_;
  bool beingDismissed_ = false;
  bool transitioning_ = false;  // on the presenting side
  std::vector<std::function<void()>> afterTransition_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  std::vector<std::weak_ptr<ViewController>> appearanceChildren_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
