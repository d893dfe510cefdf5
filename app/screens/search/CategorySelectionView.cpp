/*
 * Keeps a row's category, hit count and All flag, and draws them on demand. setCategory stores the
 * three and asks for a redraw. drawRect then paints the trimmed name, followed on the same line by
 * the count. On the All row, the text set through setAllRowText replaces the name whatever
 * category is held.
 */
#include "app/screens/search/CategorySelectionView.h"

#include "app/screens/search/CategoryBlockedAlert.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

CategorySelectionView::CategorySelectionView(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : ui::View(frame), theme_(theme) {
  setBackgroundColor(ui::Color::clear());
}

void CategorySelectionView::setCategory(std::shared_ptr<velmo::VLCategory> category,
                                        std::optional<std::string> counter, bool isAllRow) {
  category_ = std::move(category);
  categoryCounter_ = std::move(counter);
  isAllRow_ = isAllRow;
  setNeedsDisplay();
}

std::string CategorySelectionView::displayName() const {
  // The All row wins even when a category is set; its text stays empty until setAllRowText is
  // called.
  if (isAllRow_) return allRowText_;
  if (!category_) return {};
  // Only trailing spaces and newlines are cut; a name that yields no value draws as an empty
  // string.
  return Helper::removeEndSpaceAndNewLineFrom(category_->name()).value_or("");
}

void CategorySelectionView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  ui::View::drawRect(painter, rect);
  const double big = theme_.bigPadding();
  const std::string name = displayName();
  const ui::Font nameFont = theme_.boldFont14();
  const double nameWidth = Helper::widthForText(name, 21, nameFont);
  // A category that isBlockedCategory reports is drawn in the placeholder colour instead of the
  // main text colour.
  const bool blocked = isBlockedCategory(category_);
  Helper::drawText(painter, name, {big, 12, nameWidth, 21}, nameFont,
                   blocked ? theme_.placeHolderColor() : theme_.mainTextColor());
  if (!categoryCounter_) return;
  const ui::Font counterFont = theme_.lightFont14();
  const double counterWidth = Helper::widthForText(*categoryCounter_, 21, counterFont);
  // The count starts one big padding after the name ends: with big 16 and a name 100 wide, the
  // name spans 16 to 116 and the count starts at 132.
  Helper::drawText(painter, *categoryCounter_, {nameWidth + 2 * big, 12, counterWidth, 21}, counterFont,
                   theme_.placeHolderColor());
}

}  // namespace app
