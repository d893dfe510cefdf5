/*
 * Builds a view on the given frame and keeps the theme's address, so the theme must outlive the
 * view.
 */
#include "app/shell/BaseView.h"

#include "platform/ui/ViewController.h"

namespace app {

BaseView::BaseView(ApplicationThemeDelegate& appTheme, const ui::Rect& frame) : ui::View(frame), theme_(&appTheme) {}

}  // namespace app
