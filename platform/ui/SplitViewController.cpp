/*
 * Lays out a primary and a detail child controller side by side, or only the primary when
 * collapsed, which is simply when the device is not a pad. setViewControllers and
 * setDetailViewController add children and install their views if this controller's view is
 * already loaded. loadView installs any children set before it. viewDidLayoutSubviews reapplies
 * the frames and the separator. childrenForAppearance limits appearance calls to the children that
 * show.
 */
#include "platform/ui/SplitViewController.h"

#include "platform/ui/Device.h"

namespace ui {

SplitViewController::SplitViewController() = default;

// Depends only on the device, not on the view's size.
bool SplitViewController::isCollapsed() const { return !Device::current().isPad(); }

Rect SplitViewController::primaryFrame() const {
  auto* v = viewIfLoaded();
  const Rect b = v ? v->bounds() : Rect{};
  // Collapsed: the primary fills the bounds. Otherwise it gets a 320-wide column at x 0. With no
  // loaded view, the rectangle is empty.
  return isCollapsed() ? b : Rect{0, 0, kPrimaryColumnWidth, b.height()};
}

Rect SplitViewController::detailFrame() const {
  auto* v = viewIfLoaded();
  const Rect b = v ? v->bounds() : Rect{};
  // Starts after the column and the 1-point separator, with the width clamped at 0. Example:
  // bounds 1024×768 give {321, 0, 703, 768}.
  return {kPrimaryColumnWidth + 1, 0, std::max(0.0, b.width() - kPrimaryColumnWidth - 1), b.height()};
}

void SplitViewController::install(const std::shared_ptr<ViewController>& controller, const Rect& frame) {
  auto v = controller->view();
  v->setFrame(frame);
  view()->addSubview(v);
}

void SplitViewController::loadView() {
  // Starts at screen size; frames are later recomputed from the container's bounds.
  auto container = std::make_shared<View>(Rect{{0, 0}, Device::current().screenSize});
  container->setBackgroundColor(Color::white());
  separator_ = std::make_shared<View>();
  separator_->setBackgroundColor(Color::white(0.75));
  container->addSubview(separator_);
  setView(container);
  if (primary_) install(primary_, primaryFrame());
  // When collapsed, the detail stays a child but its view is not put in the hierarchy.
  if (detail_ && !isCollapsed()) install(detail_, detailFrame());
  // Called directly so the separator's frame and visibility are set on the fresh view.
  viewDidLayoutSubviews();
}

void SplitViewController::viewDidLayoutSubviews() {
  auto* v = viewIfLoaded();
  if (!v) return;
  separator_->setHidden(isCollapsed());
  separator_->setFrame({kPrimaryColumnWidth, 0, 1, v->bounds().height()});
  if (primary_ && primary_->isViewLoaded()) primary_->viewIfLoaded()->setFrame(primaryFrame());
  if (detail_ && detail_->isViewLoaded() && !isCollapsed()) detail_->viewIfLoaded()->setFrame(detailFrame());
}

std::vector<ViewController*> SplitViewController::childrenForAppearance() const {
  std::vector<ViewController*> out;
  if (primary_) out.push_back(primary_.get());
  // A collapsed detail receives no appearance calls.
  if (detail_ && !isCollapsed()) out.push_back(detail_.get());
  return out;
}

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  // The old primary is detached and its view removed before the new one is added.
  if (primary_) {
    primary_->removeFromParentViewController();
    if (primary_->isViewLoaded()) primary_->viewIfLoaded()->removeFromSuperview();
  }
  // An empty list clears both. The detail goes through setDetailViewController so its appearance
  // calls are balanced.
  primary_ = controllers.size() > 0 ? controllers[0] : nullptr;
  if (primary_) {
    addChildViewController(primary_);
    if (isViewLoaded()) install(primary_, primaryFrame());
    primary_->didMoveToParentViewController(this);
  }
  setDetailViewController(controllers.size() > 1 ? controllers[1] : nullptr);
}

void SplitViewController::setDetailViewController(std::shared_ptr<ViewController> controller) {
  // The same pointer, including null replaced by null, changes nothing.
  if (controller == detail_) return;
  // Computed once before any change, so the old and the new child each get a matching begin and
  // end.
  const bool visible = appearanceState() == AppearanceState::Appeared && !isCollapsed();
  auto old = detail_;
  if (old) {
    if (visible) old->beginAppearanceTransition(false, false);
    old->willMoveToParentViewController(nullptr);
  }
  detail_ = std::move(controller);
  if (detail_) {
    addChildViewController(detail_);
    if (isViewLoaded() && !isCollapsed()) install(detail_, detailFrame());
    if (visible) detail_->beginAppearanceTransition(true, false);
  }
  // The old view is removed only after the new one is installed. Each end call then pairs with the
  // begin made above, before the child links are finished.
  if (old) {
    if (old->isViewLoaded()) old->viewIfLoaded()->removeFromSuperview();
    if (visible) old->endAppearanceTransition();
    old->removeFromParentViewController();
  }
  if (detail_) {
    if (visible) detail_->endAppearanceTransition();
    detail_->didMoveToParentViewController(this);
  }
}

}  // namespace ui
