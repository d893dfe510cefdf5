#include "app/shell/BaseTableViewCell.h"

#include "app/shell/theme/ApplicationThemeManager.h"

namespace app {

BaseTableViewCell::BaseTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void BaseTableViewCell::construct() {
  theme_ = &ApplicationThemeManager::sharedTheme();
  buildUI();
}

void BaseTableViewCell::awakeFromNib() { theme_ = &ApplicationThemeManager::sharedTheme(); }

void BaseTableViewCell::setData(std::any data) {
  data_ = std::move(data);
  setUI();
}

}  // namespace app
