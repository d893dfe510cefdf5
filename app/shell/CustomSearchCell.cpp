/*
 * Moves the accessory to the right after the base layout, and styles a title-and-value row from
 * the cell's theme.
 */
#include "app/shell/CustomSearchCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"

namespace app {

void CustomSearchCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  if (const auto& accessory = accessoryView()) {
    auto frame = accessory->frame();
    // This runs after the base layout, so the shift applies to the position it chose: an accessory
    // at x 280 moves to 286.
    frame.origin.x += kAccessoryShift;
    accessory->setFrame(frame);
  }
}

void CustomSearchCell::styleTitleAndValue() {
  auto& t = *theme();
  textLabel()->setFont(t.boldFont14());
  textLabel()->setTextColor(t.mainTextColor());
  detailTextLabel()->setFont(t.lightFont14());
  detailTextLabel()->setTextColor(t.mainTextColor());
}

}  // namespace app
