/*
 * Draws the tablet advert page's content area: the scroll view's own drawing first, then the
 * theme's item background image stretched over the drawn rect, when the theme has one.
 */
#include "app/screens/detail/tablet/CustomDetailContentScrollView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Painter.h"

namespace app {

CustomDetailContentScrollView::CustomDetailContentScrollView(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : ui::ScrollView(frame), theme_(theme) {}

void CustomDetailContentScrollView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  ui::ScrollView::drawRect(painter, rect);
  if (auto background = theme_.itemBackgroundImage()) painter.drawImage(*background, rect);
}

}  // namespace app
