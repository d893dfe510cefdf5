/*
 * Builds the row's three labels and check button in buildUI and places them in layoutSubviews.
 * layoutSubviews dereferences the members buildUI creates, so buildUI must run before the first
 * layout.
 */
#include "app/screens/insertion/ProductTableViewCell.h"

#include <algorithm>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace app {

namespace {
constexpr std::int32_t kCheckButtonType = 23;
constexpr double kCheckSize = 29;
}  // namespace

ProductTableViewCell::ProductTableViewCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ProductTableViewCell::buildUI() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  lblTitle_ = std::make_shared<ui::Label>(ui::Rect{});
  lblTitle_->setFont(theme()->boldFont14());
  lblDescription_ = std::make_shared<ui::Label>(ui::Rect{});
  lblDescription_->setFont(theme()->lightFont14());
  lblPrice_ = std::make_shared<ui::Label>(ui::Rect{});
  lblPrice_->setFont(theme()->boldFont14());
  btnCheck_ = std::make_shared<ui::Button>(ui::Rect{});
  // The check button has an image for the normal state and one for the selected state, so setting
  // it selected changes how it looks.
  btnCheck_->setImage(theme()->functionButtonImageForState(ui::StateNormal, kCheckButtonType),
                      ui::StateNormal);
  btnCheck_->setImage(theme()->functionButtonImageForState(ui::StateSelected, kCheckButtonType),
                      ui::StateSelected);
  btnCheck_->setAccessibilityIdentifier("productCheck");
  for (const auto& label : {lblTitle_, lblDescription_, lblPrice_}) contentView().addSubview(label);
  contentView().addSubview(btnCheck_);
}

void ProductTableViewCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double pad = theme()->bigPadding();
  // The text column is the width left after the padding on the left, between the text and the
  // check, and on the right, and after the check. For example, 320 wide with padding 15 gives 320
  // - 45 - 29 = 246, never below 0.
  const double textWidth = std::max(0.0, b.size.width - 3 * pad - kCheckSize);
  // Three equal rows share the height inside the top and bottom padding: 90 high with padding 15
  // gives rows of 20.
  const double row = std::max(0.0, (b.size.height - 2 * pad) / 3);
  lblTitle_->setFrame({pad, pad, textWidth, row});
  lblDescription_->setFrame({pad, pad + row, textWidth, row});
  lblPrice_->setFrame({pad, pad + 2 * row, textWidth, row});
  // The check keeps the padding from the right edge and is centred vertically.
  btnCheck_->setFrame(
      {b.size.width - pad - kCheckSize, (b.size.height - kCheckSize) / 2, kCheckSize, kCheckSize});
}

}  // namespace app
