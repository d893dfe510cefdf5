/*
 * A subtitle-style row: awakeFromNib sets its fonts and colours, and setUI takes its texts from
 * the velmo::Pair held as the cell's data.
 */
#include "app/screens/insertion/SubTitleCell.h"

#include <any>
#include <memory>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/Pair.h"

namespace app {

SubTitleCell::SubTitleCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {}

void SubTitleCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  textLabel()->setFont(theme()->boldFont14());
  detailTextLabel()->setTextColor(theme()->subTitleColor());
  detailTextLabel()->setFont(theme()->regularFont14());
  detailTextLabel()->setNumberOfLines(0);
}

void SubTitleCell::setUI() {
  // Null unless data() holds exactly a shared_ptr to velmo::Pair; any other data, or empty data,
  // shows an empty title and value.
  auto pair = std::any_cast<std::shared_ptr<velmo::Pair>>(&data());
  std::string title, value;
  if (pair && *pair) {
    title = (*pair)->title().value_or("");
    const std::any held = (*pair)->value();
    // Only a string value is shown, and only when Helper::isEmptyText does not call it empty.
    if (const auto* text = std::any_cast<std::string>(&held); text && !Helper::isEmptyText(*text)) value = *text;
  }
  textLabel()->setText(title);
  detailTextLabel()->setText(value);
  setNeedsLayout();
}

}  // namespace app
