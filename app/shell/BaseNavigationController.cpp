/*
 * Builds each screen stack's controller: once its view loads the bar gets the app's look, and
 * rotation is limited to portrait unless the full-screen photo browser is on top. Theme, device
 * kind and app-wide state come through a weak reference to the environment, so once the
 * environment is gone the bar keeps the platform's look and the orientation flag is no longer
 * written.
 */
#include "app/shell/BaseNavigationController.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/AppState.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/NavigationBar.h"

namespace app {

BaseNavigationController::BaseNavigationController(std::shared_ptr<ui::ViewController> root,
                                                   const ScreenEnvironment& environment)
    : ui::NavigationController(std::move(root)), environment_(environment.weak_from_this()) {}

void BaseNavigationController::applyAppearance(ui::NavigationBar& bar, ApplicationThemeDelegate& theme, bool isPad) {
  bar.setBarTintColor(isPad ? ui::Color::white() : theme.navigationBarColor());
  bar.setTintColor(theme.secondaryBlueColor());
  bar.setTitleColor(theme.mainTextColor());
}

void BaseNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  if (auto env = environment_.lock()) applyAppearance(navigationBar(), env->theme(), env->isPad());
}

bool BaseNavigationController::photoBrowserOnTop() const {
  // Only the top controller counts; a photo browser lower in the stack leaves the stack
  // portrait-only.
  return dynamic_cast<FullScreenPhotoBrowser*>(topViewController()) != nullptr;
}

bool BaseNavigationController::shouldAutorotate() {
  const bool turns = photoBrowserOnTop();
  // Records the answer in AppState so other code can read whether rotation is allowed now.
  if (auto env = environment_.lock()) env->state().setShouldRotate(turns);
  return turns;
}

int BaseNavigationController::supportedInterfaceOrientations() const {
  return photoBrowserOnTop() ? OrientationMaskAll : OrientationMaskPortrait;
}

bool BaseNavigationController::shouldAutorotateToInterfaceOrientation(int orientation) const {
  // While portrait-locked both portrait values, 1 and 2, are accepted.
  return photoBrowserOnTop() || orientation == 1 || orientation == 2;
}

}  // namespace app
