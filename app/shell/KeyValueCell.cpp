/*
 * Registers a nib factory for key-value rows, builds the two labels in the constructor, styles
 * them once awake, and lays them out side by side. The key is sized to its text but takes at most
 * half the row, and the value fills the rest. The public weak lblTitle and lblValue point at the
 * labels the cell itself owns.
 */
#include "app/shell/KeyValueCell.h"

#include <algorithm>
#include <cmath>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"

namespace app {

void KeyValueCell::registerNib(ApplicationThemeDelegate& theme) {
  ui::NibRegistry::shared().registerNib(nameOfCell(), [&theme](void*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<KeyValueCell>(theme);
    cell->awakeFromNib();
    return {cell};
  });
}

KeyValueCell::KeyValueCell(ApplicationThemeDelegate& appTheme) : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, nameOfCell()) {
  setFrame({0, 0, 320, 44});
  title_ = std::make_shared<ui::Label>();
  value_ = std::make_shared<ui::Label>();
  value_->setTextAlignment(ui::TextAlignment::Right);
  contentView().addSubview(title_);
  contentView().addSubview(value_);
  // The weak pointers see the cell's own labels and expire together with the cell.
  lblTitle = title_;
  lblValue = value_;
}

void KeyValueCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  title_->setFont(theme()->lightFont14());
  value_->setFont(theme()->lightFont14());
  title_->setTextColor(theme()->mainTextColor());
  value_->setTextColor(theme()->secondaryTextColor());
  // The row is not highlighted when it is tapped.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KeyValueCell::setTitle(const std::string& title, const std::string& value) {
  title_->setText(title);
  value_->setText(value);
}

void KeyValueCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  // The key takes at most half the row; the value (an e-mail address) has the room the key does not
  // need, so it is cut only when the two together do not fit.
  const double half = std::floor((b.width() - 3 * kMargin) / 2);
  // For example, with kMargin 10 on a 320-point row, half is floor(290 / 2) = 145. A key measuring
  // 60.4 rounds up to 61, and the value gets 290 - 61 = 229.
  const double key = std::min(half, std::ceil(title_->sizeThatFits({}).width));
  const double value = b.width() - 3 * kMargin - key;
  title_->setFrame({kMargin, 0, key, b.height()});
  // The value's frame is placed from the right, so it ends kMargin from the edge and starts
  // kMargin after the key: with the numbers above it starts at 320 - 10 - 229 = 81.
  value_->setFrame({b.width() - kMargin - value, 0, value, b.height()});
}

}  // namespace app
