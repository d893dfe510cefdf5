/*
 * Snaps selection tables to whole row boundaries and marks the chosen row with the theme's
 * checkmark image.
 */
#include "app/shell/BaseSelectionViewController.h"

#include <cmath>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace app {

double BaseSelectionViewController::snappedContentOffsetY(double offsetY) {
  const auto whole = static_cast<long long>(std::trunc(offsetY));
  // The boundary test uses the truncated offset: 88.7 truncates to 88, a multiple of 44, and is
  // kept; 100.3 gives 12 and snaps to 44 × round(2.28) = 88; -30 snaps to -44.
  if (whole % static_cast<long long>(kRowHeight) == 0) return offsetY;
  return std::trunc(kRowHeight * std::round(offsetY / kRowHeight));
}

void BaseSelectionViewController::changeTableContentOffsetIfNesessary(ui::ScrollView& scrollView) {
  const auto offset = scrollView.contentOffset();
  const double y = snappedContentOffsetY(offset.y);
  // Set only on a change, so a snapped offset is not written again.
  if (y != offset.y) scrollView.setContentOffset({offset.x, y});
}

void BaseSelectionViewController::tableViewCell(ui::TableViewCell& cell, bool selected) {
  if (selected) {
    auto& theme = env().theme();
    auto mark = std::make_shared<ui::ImageView>(theme.tableViewCellAccessoryImageWithType(CellAccessoryImageCheckmark));
    mark->sizeToFit();
    cell.setAccessoryView(mark);
  } else {
    // Clears both the accessory type and the view, so a reused cell loses any earlier mark.
    cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell.setAccessoryView(nullptr);
  }
}

}  // namespace app
