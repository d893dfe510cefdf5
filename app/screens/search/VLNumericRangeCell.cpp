/*
 * Shows a numeric range of the search filter as one row of text and lets the user clear it.
 * setCategoryAttribute reads the attribute's selected range from the search's attribute filter and
 * turns it into text through displayableRange and displayableTextForValue. When setRefusedRange
 * has given refused texts, they take the place of their bounds and the row turns red.
 * checkButtonTapped writes an empty range back to the filter, drops the refused texts and calls
 * the forget callback.
 */
#include "app/screens/search/VLNumericRangeCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Label.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
constexpr std::int32_t kPriceAttributeId = 1;
}

VLNumericRangeCell::VLNumericRangeCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : CustomSearchCell(appTheme, ui::TableViewCellStyle::Value1, reuseIdentifier) {
  construct();
}

void VLNumericRangeCell::buildUI() {
  styleTitleAndValue();
}

std::string VLNumericRangeCell::displayableTextForValue(double value, velmo::VLAttribute& attribute) {
  // A bound of 0 counts as unset and gives empty text, so the range shows only its other bound.
  if (value == 0) return {};
  if (attribute.id() == kPriceAttributeId) return Helper::formattedPriceNoUnit(value);
  // Years show as whole numbers: 2015.0 gives "2015".
  if (Helper::isYearAttribute(velmo::AttributeId(attribute.id()))) return std::to_string(static_cast<int>(value));
  return Helper::formattedNumber(value, attribute.type()).value_or("");
}

std::string VLNumericRangeCell::displayableRange(const velmo::VLRange& range, velmo::VLAttribute& attribute,
                                                 const std::function<std::string(const std::string&)>& text) {
  if (range.notFound) return {};
  const auto from = displayableTextForValue(range.from, attribute);
  const auto to = displayableTextForValue(range.to, attribute);
  // Without a text function the key itself is used, for example "apps.to".
  const auto word = [&](const char* key) { return text ? text(key) : std::string(key); };
  // Example for price with from 1000 and to 0: only the from text is non-empty, so the result is
  // the word for "apps.from", a space and the formatted 1000.
  if (!from.empty() && !to.empty()) return from + " " + word("apps.to") + " " + to;
  if (!to.empty()) return word("apps.to") + " " + to;
  if (!from.empty()) return word("apps.from") + " " + from;
  return {};
}

void VLNumericRangeCell::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row) {
  row_ = std::move(row);
  auto attribute = row_ ? row_->attribute() : nullptr;
  textLabel()->setText(attribute ? attribute->name().value_or("") : "");
  std::string value;
  auto filter = context_.search ? context_.search->attributeFilter() : nullptr;
  if (attribute && filter) {
    auto range = filter->selectedRangeForAttribute(attribute);
    value = displayableRange(range, *attribute, context_.text);
    // Example: a refused from text "abc" and a held to of 2000 give "abc", the word for "apps.to"
    // and 2000 formatted for the attribute. A bound with no refused text falls back to its held
    // value, or to empty when the filter found no range.
    if (!refused_.empty()) {
      // The texts refused stand in place of their bounds, as typed.
      const auto word = [&](const char* key) { return context_.lookup(key); };
      const auto bound = [&](const std::optional<std::string>& text, double held) {
        return text ? *text : (range.notFound ? std::string() : displayableTextForValue(held, *attribute));
      };
      const auto from = bound(refused_.from, range.from);
      const auto to = bound(refused_.to, range.to);
      if (!from.empty() && !to.empty()) value = from + " " + word("apps.to") + " " + to;
      else if (!to.empty()) value = word("apps.to") + " " + to;
      else value = word("apps.from") + " " + from;
    }
  }
  detailTextLabel()->setText(value);
  detailTextLabel()->setTextColor(refused_.empty() ? theme()->mainTextColor() : theme()->redColor());
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  // A refused row keeps its clear button even when its text is empty, so the refusal can still be
  // dropped.
  if (Helper::isEmptyText(value) && refused_.empty()) {
    setAccessoryView(nullptr);
  } else {
    std::weak_ptr<VLNumericRangeCell> self = std::static_pointer_cast<VLNumericRangeCell>(shared_from_this());
    setAccessoryView(makeSearchFormClearButton(*theme(), [self] {
      if (auto cell = self.lock()) cell->checkButtonTapped();
    }));
  }
  setNeedsLayout();
}

void VLNumericRangeCell::checkButtonTapped() {
  auto attribute = row_ ? row_->attribute() : nullptr;
  auto filter = context_.search ? context_.search->attributeFilter() : nullptr;
  // The range (0, 0) removes the attribute's range from the filter.
  if (attribute && filter) filter->numericRange(attribute->numericRange(), velmo::VLRange{});
  // Both the cell's refused texts and the owner's copy (through forgetRefused_) are dropped, so
  // the next setCategoryAttribute draws the row in the main colour.
  refused_ = {};
  if (forgetRefused_) forgetRefused_();
  detailTextLabel()->setText("");
  detailTextLabel()->setTextColor(theme()->mainTextColor());
  setAccessoryView(nullptr);
  setAccessoryType(ui::TableViewCellAccessoryType::None);
  setNeedsLayout();
}

}  // namespace app
