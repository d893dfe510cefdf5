/*
 * Styles and lays out the place search's no-result row: bold blue text, a red warning icon as
 * accessory, gray selection, and a label framed with CityCell's inset and trailing margins so its
 * text lines up with the place rows.
 */
#include "app/screens/insertion/NoCityCell.h"

#include <algorithm>

#include "app/screens/insertion/CityCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

NoCityCell::NoCityCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void NoCityCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  textLabel()->setFont(theme()->boldFont14());
  textLabel()->setTextColor(theme()->primaryBlueColor());
  setAccessoryView(std::make_shared<ui::ImageView>(theme()->iconWarnRed()));
  setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  setAccessibilityIdentifier(nameOfCell());
}

void NoCityCell::setText(const std::string& text) {
  textLabel()->setText(text);
  setNeedsLayout();
}

void NoCityCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  // The width is clamped at zero, so a content view narrower than both margins together gives an
  // empty label instead of a negative width.
  textLabel()->setFrame({CityCell::kTitleInset, 0,
                         std::max(0.0, b.size.width - CityCell::kTitleInset - CityCell::kTitleTrailing),
                         b.size.height});
}

}  // namespace app
