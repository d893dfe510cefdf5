/*
 * Registers a nib factory that builds an ExternalLinkCell with the given theme and wakes it, and
 * styles the cell's text label and link mark once it is awake.
 */
#include "app/shell/ExternalLinkCell.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"

namespace app {

void ExternalLinkCell::registerNib(ApplicationThemeDelegate& theme) {
  // The factory captures the theme by reference and ignores the owner; each load makes one new
  // cell.
  ui::NibRegistry::shared().registerNib(nameOfCell(), [&theme](void*) -> std::vector<std::shared_ptr<ui::View>> {
    auto cell = std::make_shared<ExternalLinkCell>(theme);
    cell->awakeFromNib();
    return {cell};
  });
}

ExternalLinkCell::ExternalLinkCell(ApplicationThemeDelegate& appTheme) : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, nameOfCell()) {
  // The cell starts with a 320 by 44 frame, which matches cellHeight, until the table sizes the
  // row.
  setFrame({0, 0, 320, 44});
}

void ExternalLinkCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  textLabel()->setFont(theme()->lightFont14());
  textLabel()->setTextColor(theme()->secondaryBlueColor());
  auto mark = std::make_shared<ui::ImageView>(theme()->image(ImageTypeLinkNone));
  // sizeToFit gives the mark the image's own size before it becomes the accessory.
  mark->sizeToFit();
  setAccessoryView(mark);
}

void ExternalLinkCell::setTitleForCell(const std::string& title) { textLabel()->setText(title); }

}  // namespace app
