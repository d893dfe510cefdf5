/*
 * Binds one category attribute to a switch. setCategoryAttribute shows the attribute's name and
 * reads the switch state from context_.search. A flip writes the new state back into that search
 * and runs context_.save. The switch is made in buildUI, so buildUI must have run before
 * setCategoryAttribute. setContext must come before setCategoryAttribute, or the state is read
 * from the wrong search.
 */
#include "app/screens/common/VLAttributeCheckmarkCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"

namespace app {

VLAttributeCheckmarkCell::VLAttributeCheckmarkCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Default, reuseIdentifier) {
  construct();
}

void VLAttributeCheckmarkCell::buildUI() {
  auto& t = *theme();
  textLabel()->setFont(t.boldFont14());
  textLabel()->setTextColor(t.mainTextColor());
  // One switch for the cell's life, however often the cell is themed.
  if (!switcher_) {
    switcher_ = std::make_shared<ui::Switch>(ui::Rect{0, 0, 51, 31});
    switcher_->addTarget(ui::ValueChanged, [this](ui::Control&) { switchValueChanged(); });
  }
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  setAccessoryView(switcher_);
}

void VLAttributeCheckmarkCell::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row) {
  row_ = std::move(row);
  auto attribute = row_ ? row_->attribute() : nullptr;
  const auto name = attribute ? attribute->name().value_or("") : std::string();
  textLabel()->setText(name);
  // Its own name: the row title names the cell, which a tap on the title selects.
  switcher_->setAccessibilityIdentifier(name + " switch");
  // With no row the switch is off; otherwise SearchHelper decides from the row and the context's
  // search.
  switcher_->setOn(row_ && SearchHelper::isSelectedCategoryAttribute(row_, context_.search));
  setNeedsLayout();
}

void VLAttributeCheckmarkCell::switchValueChanged() {
  // A flip before any row is set changes nothing and saves nothing.
  if (!row_) return;
  SearchHelper::setCategoryAttribute(row_, switcher_->isOn(), context_.search);
  // save is optional; without it, the change stays in the search object only.
  if (context_.save) context_.save();
}

}  // namespace app
