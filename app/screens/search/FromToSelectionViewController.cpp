/*
 * Lists the options of one numeric attribute, sorted by value, as a picker for either the lower or
 * the upper bound of a range. The picker marks the option that matches the bound already in the
 * search, and writes the picked bound back into that search. loadData resets the list, the
 * selection and the stored range before reading them again, so it can run more than once on the
 * same picker. didSelectRow joins the picked value with the other bound that loadData stored in
 * selectedRange_, so it depends on loadData having run first.
 */
#include "app/screens/search/FromToSelectionViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
std::string lowercased(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The bound as the option ids are written: a whole number for integer attributes, else a decimal.
std::string boundValueText(double bound, std::int32_t type) {
  char buffer[64];
  if (type == velmo::VLAttributeTypeInteger) {
    // Integer ids are compared as whole numbers, so the bound is truncated, with 3.7 becoming "3".
    // The clamp keeps it inside the long long range before the cast.
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(std::trunc(std::clamp(bound, -9.0e18, 9.0e18))));
  } else {
    // %f writes six decimals, so 2.5 becomes "2.500000", and this text is what
    // indexOfAttributeOptionWithValue matches against.
    std::snprintf(buffer, sizeof buffer, "%f", bound);
  }
  return buffer;
}
}  // namespace

FromToSelectionViewController::FromToSelectionViewController(ScreenEnvironmentPtr environment)
    : AttributeRowPicker(std::move(environment),
                         {.accessibilityIdentifier = "FromToSelectionTable",
                          .clearCellIdentifier = "FromToSelectionAllCell",
                          .cellIdentifier = "FromToSelectionCell",
                          .clearTextKey = "apps.any"}) {}

std::string FromToSelectionViewController::pickerTitle() const {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  return (attribute ? attribute->name().value_or("") : std::string()) + " " +
         lowercased(text(isFrom_ ? "apps.from" : "apps.to"));
}

void FromToSelectionViewController::loadData() {
  entries_.clear();
  selectedIndex_.reset();
  holdsUnlisted_ = false;
  selectedRange_ = {};
  if (!categoryAttribute_) return;
  // If sorting yields nothing, entries_ stays empty and no row can be selected.
  if (auto sorted = Helper::numericallySortedAvailableOptions(categoryAttribute_->options(), true)) entries_ = *sorted;
  auto attribute = categoryAttribute_->attribute();
  auto search = this->search();
  if (!attribute || !search) return;
  selectedRange_ = search->attributeFilter()->selectedRangeForAttribute(attribute);
  // A missing range is reset to zeros, so didSelectRow later pairs the pick with an open (0)
  // bound.
  if (selectedRange_.notFound) {
    selectedRange_ = {};
    return;
  }
  const double bound = isFrom_ ? selectedRange_.from : selectedRange_.to;
  const auto index =
      SearchHelper::indexOfAttributeOptionWithValue(boundValueText(bound, attribute->type()), attribute->type(), entries_);
  // Any index past the end, such as the one returned when nothing matches, leaves the selection
  // empty.
  if (index < entries_.size()) selectedIndex_ = index;
  // A non-zero bound that matches no listed option is flagged; a bound of 0 counts as open, not
  // unlisted.
  holdsUnlisted_ = bound != 0 && !selectedIndex_;
}

std::string FromToSelectionViewController::itemTitle(std::size_t index) const {
  return entries_[index]->name().value_or("");
}

void FromToSelectionViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  auto attribute = categoryAttribute_ ? categoryAttribute_->attribute() : nullptr;
  auto search = this->search();
  // On the Any row this subtraction can wrap around, which is why `any` is tested before index is
  // used.
  const auto index = static_cast<std::size_t>(indexPath.row - firstItemRow());
  const bool any = isAnyEnabled_ && indexPath.row == 0;
  if (attribute && search && (any || index < entries_.size())) {
    // The option id is parsed as a number, and a missing id reads as 0.
    const double picked = any ? 0 : std::strtod(entries_[index]->optionId().value_or("0").c_str(), nullptr);
    velmo::VLRange range{isFrom_ ? picked : selectedRange_.from, isFrom_ ? selectedRange_.to : picked, false};
    // For example, from 5 to 3 becomes 3 to 5, but from 5 to 0 stays as it is, because 0 means
    // open and is not a value to swap.
    if (range.from > range.to && range.from > 0 && range.to > 0) std::swap(range.from, range.to);
    search->attributeFilter()->numericRange(attribute->numericRange(), range);
  }
  // The picker pops even when no attribute, search or valid row was there to write.
  popPicker();
}

}  // namespace app
