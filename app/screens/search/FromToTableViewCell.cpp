/*
 * Shows the lower and upper bound of a numeric attribute filter as text, laid over two buttons
 * that each cover half of the row. A tap tells a delegate which half was chosen.
 * setCategoryAttribute reads the range from the search held in the context, so setContext has to
 * come first for the bounds to show. Taps reach touchButton, which drops the repeated touches of a
 * multi-tap and passes the row and the side to the weakly held delegate.
 */
#include "app/screens/search/FromToTableViewCell.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Touch.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {

namespace {
// Attributes whose type equals this value show their bounds truncated to whole numbers.
constexpr std::int32_t kIntegerType = 6;
// Bounds of the attribute with this id are formatted by SearchHelper::displayableRoom instead of
// %g.
constexpr std::int32_t kRoomsAttributeId = 28;
constexpr double kMargin = 15;
constexpr double kGap = 8;

// Remembers how many taps its current touch counts: the second touch of a double tap is part of the
// first tap's gesture and reports nothing.
class BoundButton : public ui::Button {
 public:
  using ui::Button::Button;
  // Starts at 1, so a button that was never touched still counts as starting a tap.
  int tapCount = 1;
  void touchesBegan(const ui::Touch& touch) override {
    // The count is stored before the base handling runs, so it is already set when touch-up-inside
    // fires.
    tapCount = touch.tapCount;
    ui::Button::touchesBegan(touch);
  }
};

std::string boundText(double value, std::int32_t type, std::int32_t attributeId) {
  // Zero or negative shows as empty text, the open end of the range.
  if (value <= 0) return {};
  // Truncates, so 3.9 shows as "3".
  if (type == kIntegerType) return std::to_string(static_cast<int>(value));
  if (attributeId == kRoomsAttributeId) return SearchHelper::displayableRoom(static_cast<float>(value));
  char buffer[32];
  // %g drops trailing zeros, so 2.5 shows as "2.5", while 1000000 shows as "1e+06".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}
}  // namespace

void FromToTableViewCell::registerNib(ApplicationThemeDelegate& theme) {
  // The theme is captured by reference. awakeFromNib is called here so that a cell built in code
  // gets the same styling as one loaded from a nib.
  ui::NibRegistry::shared().registerNib(nameOfCell(), [&theme](void*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<FromToTableViewCell>(theme);
    cell->awakeFromNib();
    return {cell};
  });
}

FromToTableViewCell::FromToTableViewCell(ApplicationThemeDelegate& appTheme) : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, nameOfCell()) {
  // A default 320×44 frame is used until the table gives the cell its real size.
  setFrame({0, 0, 320, 44});
  lblTitle_ = std::make_shared<ui::Label>();
  lblToTitle_ = std::make_shared<ui::Label>();
  lblFrom_ = std::make_shared<ui::Label>();
  lblTo_ = std::make_shared<ui::Label>();
  lblDivider_ = std::make_shared<ui::View>();
  btnFrom_ = std::make_shared<BoundButton>(ui::ButtonType::Custom);
  btnTo_ = std::make_shared<BoundButton>(ui::ButtonType::Custom);
  btnFrom_->setAccessibilityIdentifier("btnFrom");
  btnTo_->setAccessibilityIdentifier("btnTo");
  auto& content = contentView();
  // The buttons are added after the labels, so they lie on top and receive the touches.
  for (auto& label : {lblTitle_, lblFrom_, lblToTitle_, lblTo_}) content.addSubview(label);
  content.addSubview(lblDivider_);
  content.addSubview(btnFrom_);
  content.addSubview(btnTo_);
  // One report per tap: touch-up-inside of a touch that starts a tap (tapCount 1).
  for (auto* button : {btnFrom_.get(), btnTo_.get()})
    button->addTarget(ui::TouchUpInside, [this](ui::Control& sender) { touchButton(sender); });
}

void FromToTableViewCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  // theme() is dereferenced without a check, so the base cell must have a theme by now.
  auto& t = *theme();
  for (auto* label : {lblFrom_.get(), lblTo_.get()}) {
    label->setFont(t.lightFont14());
    label->setTextColor(t.mainTextColor());
    // The values are right-aligned within the frame they share with their title, which keeps title
    // and value apart on one line.
    label->setTextAlignment(ui::TextAlignment::Right);
  }
  lblToTitle_->setFont(t.boldFont14());
  lblToTitle_->setTextColor(t.mainTextColor());
  lblTitle_->setFont(t.boldFont14());
  lblTitle_->setTextColor(t.mainTextColor());
  lblDivider_->setBackgroundColor(t.tableViewCellSeparatorColor());
  // No selection highlight is shown, since taps go through the two buttons and not through the
  // row.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void FromToTableViewCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto bounds = contentView().bounds();
  // With a width of 320, half is 160: the left labels sit at x 15 and are 137 wide, the divider is
  // at 160, and the right labels sit at x 170 and are 129 wide.
  const double half = bounds.size.width / 2;
  const double h = bounds.size.height;
  lblTitle_->setFrame({kMargin, 0, half - kMargin - kGap, h});
  lblFrom_->setFrame({kMargin, 0, half - kMargin - kGap, h});
  // Each button covers its whole half, so a tap anywhere on that side picks that bound.
  btnFrom_->setFrame({0, 0, half, h});
  lblDivider_->setFrame({half, 10, 1, h - 20});
  lblToTitle_->setFrame({half + kGap + 2, 0, half - 2 * kGap - kMargin, h});
  lblTo_->setFrame({half + kGap + 2, 0, half - 2 * kGap - kMargin, h});
  // The right button starts one point after the divider line.
  btnTo_->setFrame({half + 1, 0, half - 1, h});
}

void FromToTableViewCell::setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row) {
  row_ = std::move(row);
  auto attribute = row_ ? row_->attribute() : nullptr;
  // The word "from" is lowercased to follow the attribute name, for example "<name> from".
  std::string fromWord = context_.lookup("apps.from");
  std::transform(fromWord.begin(), fromWord.end(), fromWord.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  lblTitle_->setText((attribute ? attribute->name().value_or("") : std::string()) + " " + fromWord);
  lblToTitle_->setText(context_.lookup("apps.to"));
  std::string from, to;
  // Without a search in the context, both values stay empty.
  auto filter = context_.search ? context_.search->attributeFilter() : nullptr;
  if (attribute && filter) {
    const auto range = filter->selectedRangeForAttribute(attribute);
    // When the range is not found, both values stay empty instead of showing zeros.
    if (!range.notFound) {
      from = boundText(range.from, attribute->type(), attribute->id());
      to = boundText(range.to, attribute->type(), attribute->id());
    }
  }
  lblFrom_->setText(from);
  lblTo_->setText(to);
  setNeedsLayout();
}

void FromToTableViewCell::touchButton(ui::Control& sender) {
  // Only buttons of the BoundButton type are filtered; the second touch of a double tap reports
  // nothing.
  if (auto* button = dynamic_cast<BoundButton*>(&sender); button && button->tapCount != 1) return;
  auto delegate = delegate_.lock();
  if (!delegate || !row_) return;
  // isFrom is true only when the sender is the left button.
  delegate->didSelectCategoryAttribute(row_, &sender == btnFrom_.get());
}

}  // namespace app
