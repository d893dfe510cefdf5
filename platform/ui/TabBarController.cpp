/*
 * Keeps a list of child controllers and shows one at a time in a screen-sized container. The
 * selected child's view sits below the bar in stacking order and is sized by contentFrame. show
 * swaps children and runs appearance transitions only while this controller is appearing or has
 * appeared. Taps reach userSelected through the bar's onSelect, which consults
 * shouldSelectViewController; setSelectedIndex and setSelectedViewController switch without the
 * callbacks. setViewControllers replaces the list, detaches the children it drops and resets the
 * selection to the first tab.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"

namespace ui {

TabBarController::TabBarController() = default;

TabBar& TabBarController::tabBar() {
  // Calling view() loads the view if it is not loaded yet, which creates bar_ in loadView, so the
  // dereference below has a bar.
  view();
  return *bar_;
}

void TabBarController::loadView() {
  auto container = std::make_shared<View>(Rect{{0, 0}, Device::current().screenSize});
  container->setBackgroundColor(Color::white());
  bar_ = std::make_shared<TabBar>();
  bar_->onSelect = [this](size_t i) { userSelected(i); };
  container->addSubview(bar_);
  setView(container);
  // Children may have been set before the view loaded, so the bar's items and selection are filled
  // in here.
  tabItemsChanged();
  if (selected_ < tabs_.size()) {
    auto v = tabs_[selected_]->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(FlexibleSize);
    container->insertSubviewBelow(v, bar_.get());
  }
}

Rect TabBarController::contentFrame() const {
  auto* v = viewIfLoaded();
  if (!v) return {};
  const Rect b = v->bounds();
  // Example: 320 by 568 bounds with the bar shown give a 519-high content frame. With the bar
  // hidden the content frame is the whole bounds.
  return barHidden_ ? b : Rect{b.x(), b.y(), b.width(), std::max(0.0, b.height() - TabBar::kHeight)};
}

void TabBarController::viewDidLayoutSubviews() {
  auto* v = viewIfLoaded();
  if (!v || !bar_) return;
  const Rect b = v->bounds();
  bar_->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
  bar_->setHidden(barHidden_);
  if (auto* sel = selectedViewController(); sel && sel->isViewLoaded()) sel->viewIfLoaded()->setFrame(contentFrame());
}

void TabBarController::setTabBarHidden(bool hidden) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  if (isViewLoaded()) viewDidLayoutSubviews();
}

void TabBarController::tabItemsChanged() {
  if (!bar_) return;
  std::vector<TabBarItem> items;
  for (auto& t : tabs_) items.push_back(t->tabBarItem());
  bar_->setItems(std::move(items));
  bar_->setSelectedIndex(selected_);
}

std::vector<ViewController*> TabBarController::childrenForAppearance() const {
  if (selected_ >= tabs_.size()) return {};
  return {tabs_[selected_].get()};
}

ViewController* TabBarController::selectedViewController() const {
  return selected_ < tabs_.size() ? tabs_[selected_].get() : nullptr;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  // Only a fully appeared controller forwards transitions here, whereas show also counts
  // Appearing.
  const bool visible = appearanceState() == AppearanceState::Appeared;
  auto* old = selectedViewController();
  if (old && visible) old->beginAppearanceTransition(false, false);
  if (old && old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
  if (old && visible) old->endAppearanceTransition();
  // Children that stay in the new list keep their parent. Only those left out are detached.
  for (auto& t : tabs_)
    if (std::find(controllers.begin(), controllers.end(), t) == controllers.end()) {
      t->willMoveToParentViewController(nullptr);
      t->removeFromParentViewController();
    }
  tabs_ = std::move(controllers);
  for (auto& t : tabs_) {
    addChildViewController(t);
    t->didMoveToParentViewController(this);
  }
  selected_ = 0;
  tabItemsChanged();
  if (isViewLoaded() && !tabs_.empty()) {
    auto v = tabs_[0]->view();
    v->setFrame(contentFrame());
    v->setAutoresizingMask(FlexibleSize);
    view()->insertSubviewBelow(v, bar_.get());
    if (visible) {
      tabs_[0]->beginAppearanceTransition(true, false);
      tabs_[0]->endAppearanceTransition();
    }
  }
}

void TabBarController::userSelected(size_t index) {
  if (index >= tabs_.size()) return;
  auto& target = *tabs_[index];
  if (shouldSelectViewController && !shouldSelectViewController(*this, target)) return;
  // Tapping the tab that is already selected does not switch; if that tab is a navigation
  // controller, it pops to its root.
  if (index == selected_) {
    if (auto* nav = dynamic_cast<NavigationController*>(&target)) nav->popToRootViewController(true);
  } else {
    show(index);
  }
  if (didSelectViewController) didSelectViewController(*this, target);
}

void TabBarController::setSelectedIndex(size_t index) {
  // An out-of-range index or the current one is ignored, and no delegate callbacks are made.
  if (index >= tabs_.size() || index == selected_) return;
  show(index);
}

void TabBarController::setSelectedViewController(ViewController* controller) {
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& t) { return t.get() == controller; });
  if (it != tabs_.end()) setSelectedIndex(static_cast<size_t>(it - tabs_.begin()));
}

void TabBarController::show(size_t index) {
  auto from = selected_ < tabs_.size() ? tabs_[selected_] : nullptr;
  auto to = tabs_[index];
  selected_ = index;
  if (bar_) bar_->setSelectedIndex(index);
  if (!isViewLoaded()) return;
  // The order below is: old will-disappear, new view inserted, new will-appear, old view removed,
  // old did-disappear, new did-appear.
  const bool visible = appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
  if (visible && from) from->beginAppearanceTransition(false, false);
  auto toView = to->view();
  toView->setFrame(contentFrame());
  toView->setAutoresizingMask(FlexibleSize);
  view()->insertSubviewBelow(toView, bar_.get());
  if (visible) to->beginAppearanceTransition(true, false);
  if (from && from->isViewLoaded()) from->viewIfLoaded()->removeFromSuperview();
  if (visible && from) from->endAppearanceTransition();
  if (visible) to->endAppearanceTransition();
}

}  // namespace ui
