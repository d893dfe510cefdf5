/*
 * Keeps the theme and the shown value; construct runs buildUI and setData runs setUI after
 * storing, so both need the subclass object fully built.
 */
#include "app/shell/BaseTableViewCell.h"

namespace app {

BaseTableViewCell::BaseTableViewCell(ApplicationThemeDelegate& appTheme, ui::TableViewCellStyle style,
                                     std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)), theme_(&appTheme) {}

void BaseTableViewCell::construct() { buildUI(); }

void BaseTableViewCell::setData(std::any data) {
  data_ = std::move(data);
  setUI();
}

}  // namespace app
