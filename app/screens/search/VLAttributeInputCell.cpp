/*
 * Shows one free-text row of the search form: the title is the attribute's name, and the detail is
 * either the text the search holds for the row or, for the advert-number row, the number its owner
 * passes in through setAdvertNumber. showValue draws a value and puts a clear button beside any
 * non-empty one. That button leads to checkButtonTapped, which empties the row in the search or
 * asks the owner to forget the advert number, and then blanks the detail.
 */
#include "app/screens/search/VLAttributeInputCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/MainQueue.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"

namespace app {

VLAttributeInputCell::VLAttributeInputCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Value1, reuseIdentifier) {
  construct();
}

void VLAttributeInputCell::buildUI() {
  styleTitleAndValue();
}

bool VLAttributeInputCell::isAdvertNumberRow() const {
  // A null row is never the advert-number row.
  return row_ && row_->identifier() == std::string(kAdvertNumberIdentifier);
}

void VLAttributeInputCell::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row) {
  row_ = std::move(row);
  auto attribute = row_ ? row_->attribute() : nullptr;
  textLabel()->setText(attribute ? attribute->name().value_or("") : "");
  // The advert-number row starts blank here; its text arrives only through setAdvertNumber.
  if (isAdvertNumberRow() || !row_) showValue("");
  else showValue(SearchHelper::inputtedTextForCategoryAttribute(row_, context_.search).value_or(""));
}

void VLAttributeInputCell::setAdvertNumber(const std::string& advertNumber, bool refused) {
  advertNumber_ = advertNumber;
  showValue(advertNumber_);
  // This runs after showValue, which resets the colour, so a refused text stays red.
  detailTextLabel()->setTextColor(refused ? theme()->redColor() : theme()->mainTextColor());
}

void VLAttributeInputCell::showValue(const std::string& value) {
  detailTextLabel()->setText(value);
  detailTextLabel()->setTextColor(theme()->mainTextColor());
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  if (Helper::isEmptyText(value)) {
    setAccessoryView(nullptr);
  } else {
    // The button's action holds the cell weakly, so the cell and its accessory view do not keep
    // each other alive. shared_from_this needs the cell to be owned by a shared_ptr.
    std::weak_ptr<VLAttributeInputCell> self = std::static_pointer_cast<VLAttributeInputCell>(shared_from_this());
    setAccessoryView(makeSearchFormClearButton(*theme(), [self] {
      if (auto cell = self.lock()) cell->checkButtonTapped();
    }));
  }
  setNeedsLayout();
}

void VLAttributeInputCell::checkButtonTapped() {
  if (!row_) return;
  if (isAdvertNumberRow()) {
    advertNumber_.clear();
    // The owner reloads its table when it forgets the number: not while this button's action runs.
    platform::MainQueue::shared().post([owner = rootViewController_] {
      if (auto screen = owner.lock()) screen->resetAdvertNumber();
    });
  } else {
    SearchHelper::categoryAttribute(row_, std::optional<std::string>(), context_.search);
  }
  showValue("");
}

}  // namespace app
