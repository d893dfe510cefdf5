/*
 * A themed cell that shows one sort option's label in the light 14-point font and main text
 * colour, and keeps the option it shows so the sort screen can read it back.
 */
#include "app/screens/search/SortOptionCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"

namespace app {

SortOptionCell::SortOptionCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Default, reuseIdentifier) {
  construct();
}

void SortOptionCell::buildUI() {
  textLabel()->setFont(theme()->lightFont14());
  textLabel()->setTextColor(theme()->mainTextColor());
}

void SortOptionCell::setSortOption(std::shared_ptr<velmo::SearchSortEntry> option, const std::string& label) {
  sortOption_ = std::move(option);
  textLabel()->setText(label);
  // The shown label is also the accessibility identifier, so two options with the same text share
  // one.
  setAccessibilityIdentifier(label);
}

}  // namespace app
