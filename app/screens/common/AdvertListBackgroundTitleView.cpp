/*
 * Keeps an optional title and a highlight flag, and paints the title itself as wrapped lines in
 * the theme's bold or regular 12-point font. Each setter marks the cached lines stale and asks for
 * a redraw. drawRect wraps the title again only when needed, then draws the lines in the main text
 * colour.
 */
#include "app/screens/common/AdvertListBackgroundTitleView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"

namespace app {

AdvertListBackgroundTitleView::AdvertListBackgroundTitleView(ApplicationThemeDelegate& theme) : theme_(theme) {
  setBackgroundColor(ui::Color::clear());
}

void AdvertListBackgroundTitleView::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  linesValid_ = false;
  // The drawn title is what a screen reader (and the script driver) reads of the card.
  setAccessibilityLabel(title_.value_or(""));
  setNeedsDisplay();
}

void AdvertListBackgroundTitleView::setIsHighlight(bool highlight) {
  isHighlight_ = highlight;
  linesValid_ = false;
  setNeedsDisplay();
}

ui::Font AdvertListBackgroundTitleView::titleFont() const {
  return isHighlight_ ? theme_.boldFont12() : theme_.regularFont12();
}

void AdvertListBackgroundTitleView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  ui::View::drawRect(painter, rect);
  if (!title_) return;
  const auto frame = bounds();
  const auto font = titleFont();
  // The lines are wrapped again when a setter marked them stale, or when the bounds size or the
  // font differs from what they were built for. A resize alone, with no setter call, is enough.
  if (!linesValid_ || linesSize_ != frame.size || linesFont_ != font) {
    lines_ = StringExtended::linesInRect(*title_, frame, font);
    linesSize_ = frame.size;
    linesFont_ = font;
    linesValid_ = true;
  }
  StringExtended::drawLinesInRect(painter, lines_, frame, font, theme_.mainTextColor());
}

}  // namespace app
