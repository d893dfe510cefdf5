/*
 * Sets up the base cell for section rows: no selection style, selection passed straight to the
 * table cell, and a content view stretched to the cell's bounds on every layout.
 */
#include "app/screens/detail/common/CustomDetailCell.h"

#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

CustomDetailCell::CustomDetailCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void CustomDetailCell::setSelected(bool selected, bool animated) { ui::TableViewCell::setSelected(selected, animated); }

void CustomDetailCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  contentView().setFrame(bounds());
}

}  // namespace app
