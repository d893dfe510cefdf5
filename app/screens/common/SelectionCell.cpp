/*
 * awakeFromNib styles the row once. setUI fills both labels from the cell's data, which must hold
 * a std::shared_ptr<velmo::Pair> for any text to show.
 */
#include "app/screens/common/SelectionCell.h"

#include <any>
#include <memory>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

SelectionCell::SelectionCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {}

void SelectionCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  textLabel()->setFont(theme()->boldFont14());
  detailTextLabel()->setFont(theme()->regularFont14());
  detailTextLabel()->setTextColor(theme()->subTitleColor());
}

void SelectionCell::setUI() {
  // any_cast on a pointer returns null, rather than throwing, when data holds another type or is
  // empty. Both labels are then cleared.
  auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data());
  std::string title, value;
  if (pair && *pair) {
    title = (*pair)->title().value_or("");
    const std::any held = (*pair)->value();
    // A value that is not a std::string leaves the detail label empty.
    if (const auto* text = std::any_cast<std::string>(&held)) value = *text;
  }
  textLabel()->setText(title);
  detailTextLabel()->setText(value);
  setNeedsLayout();
}

}  // namespace app
