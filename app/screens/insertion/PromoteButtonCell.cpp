/*
 * A transparent, unselectable table row holding one theme-styled button, inset by the theme's big
 * padding on both sides and centred vertically at a fixed height of 29.
 */
#include "app/screens/insertion/PromoteButtonCell.h"

#include <algorithm>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Button.h"

namespace app {

PromoteButtonCell::PromoteButtonCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void PromoteButtonCell::buildUI() {
  setBackgroundColor(ui::Color::clear());
  contentView().setBackgroundColor(ui::Color::clear());
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  button_ = std::make_shared<ui::Button>(ui::Rect{});
  contentView().addSubview(button_);
  theme()->setupImageTextButton(button_.get(), 38, ui::StateNormal);
}

void PromoteButtonCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double pad = theme()->bigPadding();
  // For 320 by 44 bounds and a padding of 15 the frame is {15, 7.5, 290, 29}; the width never goes
  // below zero.
  button_->setFrame({pad, (b.size.height - 29) / 2, std::max(0.0, b.size.width - 2 * pad), 29});
}

}  // namespace app
