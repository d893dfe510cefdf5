#include "app/shell/BaseNavigationController.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/AppState.h"

namespace app {

BaseNavigationController::BaseNavigationController(std::shared_ptr<ui::ViewController> root)
    : ui::NavigationController(std::move(root)) {}

void BaseNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  if (auto* delegate = AppDelegate::shared()) delegate->applyNavigationBarAppearance(navigationBar());
}

bool BaseNavigationController::photoBrowserOnTop() const {
  return dynamic_cast<FullScreenPhotoBrowser*>(topViewController()) != nullptr;
}

bool BaseNavigationController::shouldAutorotate() {
  auto* delegate = AppDelegate::shared();
  if (delegate) delegate->state().setShouldRotate(false);
  if (!photoBrowserOnTop()) return false;
  if (delegate) delegate->state().setShouldRotate(true);
  return true;
}

int BaseNavigationController::supportedInterfaceOrientations() const {
  return photoBrowserOnTop() ? OrientationMaskAll : OrientationMaskPortrait;
}

bool BaseNavigationController::shouldAutorotateToInterfaceOrientation(int orientation) const {
  return photoBrowserOnTop() || orientation == 1 || orientation == 2;
}

}  // namespace app
