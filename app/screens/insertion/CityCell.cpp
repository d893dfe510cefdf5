/*
 * Shows one place as a Value1 table row: the main label carries the text from textOfLocation,
 * wrapping onto as many lines as it needs, and the detail label carries the caption at the right
 * edge. setLocation fills both labels and asks for layout; layoutSubviews pins the title between
 * its inset and trailing space and puts the detail in a fixed-width slot.
 * heightForKeywordCellWithLocation measures the same text, so row heights match what the label
 * shows.
 */
#include "app/screens/insertion/CityCell.h"

#include <algorithm>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Label.h"
#include "velmo/models/geo/VLLocation.h"

namespace app {

namespace {
constexpr double kDetailWidth = 40;
constexpr double kVerticalPadding = 10;
// The text's width is the row's width less its leading inset (15 + 3) and its trailing space (60).
constexpr double kTextWidthAllowance = 18 + CityCell::kTitleTrailing;
}  // namespace

CityCell::CityCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Value1, std::move(reuseIdentifier)) {}

// The labels are styled here, not in the constructor, so a cell that never gets awakeFromNib keeps
// the default label style.
void CityCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  buildUI();
}

void CityCell::buildUI() {
  auto* title = textLabel();
  title->setNumberOfLines(0);
  title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  title->setTextAlignment(ui::TextAlignment::Left);
  title->setFont(theme()->regularFont14());
  title->setTextColor(theme()->mainTextColor());
  title->setBackgroundColor(ui::Color::clear());
  auto* detail = detailTextLabel();
  detail->setFont(theme()->regularFont14());
  detail->setTextColor(ui::Color::lightGray());
  detail->setBackgroundColor(ui::Color::clear());
  detail->setTextAlignment(ui::TextAlignment::Right);
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
}

void CityCell::setLocation(const velmo::VLLocation& location, const std::string& caption) {
  textLabel()->setText(textOfLocation(location));
  detailTextLabel()->setText(caption);
  // The place text doubles as the accessibility identifier, so a row can be found by the place it
  // shows.
  setAccessibilityIdentifier(textOfLocation(location));
  setNeedsLayout();
}

void CityCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  // std::max keeps the title width at zero, never negative, when the row is narrower than 75
  // points.
  textLabel()->setFrame({kTitleInset, 0, std::max(0.0, b.size.width - kTitleInset - kTitleTrailing), b.size.height});
  // The detail gets a 40-point slot that ends 15 points from the right: on a 320-wide row it
  // starts at x = 265.
  detailTextLabel()->setFrame(
      {b.size.width - kDetailTrailing - kDetailWidth, 0, kDetailWidth, b.size.height});
}

std::string CityCell::textOfLocation(const velmo::VLLocation& location) {
  const std::string name = location.name.value_or("");
  // A present but empty zip counts as none. Zip "8001" with name "Bern" gives "8001 Bern"; with no
  // name the result is "8001 " with a trailing space.
  if (location.zipCode && !location.zipCode->empty()) return *location.zipCode + " " + name;
  return name;
}

double CityCell::heightForKeywordCellWithLocation(const velmo::VLLocation& location, const ui::Font& font,
                                                  double width) {
  // Example: at width 320 the text is measured at 242 points, and 20 is added for the padding
  // above and below.
  return StringExtended::heightForWidth(textOfLocation(location), width - kTextWidthAllowance, font) +
         2 * kVerticalPadding;
}

}  // namespace app
