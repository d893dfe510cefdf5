/*
 * A transparent view that draws an optional title across its whole bounds in the theme's main text
 * colour. The font is the theme's bold size 12 when highlighted and regular size 12 otherwise.
 * Each setter stores its value and asks for a redraw, and drawRect paints the base view before the
 * text.
 */
#include "app/screens/search/AdvertListBackgroundTitleView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"

namespace app {

AdvertListBackgroundTitleView::AdvertListBackgroundTitleView(ApplicationThemeDelegate& theme) : theme_(theme) {
  // Clear, so only the title text is painted by this view.
  setBackgroundColor(ui::Color::clear());
}

void AdvertListBackgroundTitleView::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  // The drawn title is what a screen reader (and the script driver) reads of the card.
  setAccessibilityLabel(title_.value_or(""));
  setNeedsDisplay();
}

void AdvertListBackgroundTitleView::setIsHighlight(bool highlight) {
  isHighlight_ = highlight;
  setNeedsDisplay();
}

ui::Font AdvertListBackgroundTitleView::titleFont() const {
  return isHighlight_ ? theme_.boldFont12() : theme_.regularFont12();
}

void AdvertListBackgroundTitleView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  ui::View::drawRect(painter, rect);
  Helper::drawText(painter, title_, bounds(), titleFont(), theme_.mainTextColor());
}

}  // namespace app
