#include "app/shell/BaseView.h"

#include "app/shell/theme/ApplicationThemeManager.h"
#include "platform/ui/ViewController.h"

namespace app {

BaseView::BaseView() : theme_(&ApplicationThemeManager::sharedTheme()) {}

BaseView::BaseView(const ui::Rect& frame) : ui::View(frame), theme_(&ApplicationThemeManager::sharedTheme()) {}

}  // namespace app
