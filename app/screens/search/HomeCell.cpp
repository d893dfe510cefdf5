/*
 * Adds a second label after the cell's standard title and places it again on every layout, just
 * past the measured width of the title text, so the count follows titles of any length.
 */
#include "app/screens/search/HomeCell.h"

#include "app/shell/Menu.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

HomeCell::HomeCell(ApplicationThemeDelegate& appTheme, const std::string& reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, reuseIdentifier) {
  construct();
}

void HomeCell::buildUI() {
  auto* t = theme();
  // The title font is set before any measuring, because updateSubTitlePosition measures with
  // title->font().
  textLabel()->setFont(t->lightFont17());
  textLabel()->setTextColor(t->secondaryBlueColor());
  lblSubTitle_ = std::make_shared<ui::Label>(ui::Rect{0, 0, 100, 44});
  lblSubTitle_->setFont(t->lightFont17());
  lblSubTitle_->setTextColor(t->placeHolderColor());
  lblSubTitle_->setBackgroundColor(ui::Color::clear());
  contentView().addSubview(lblSubTitle_);
}

void HomeCell::setMenu(const std::shared_ptr<Menu>& menu) {
  // A null menu clears the icon, texts and identifier, so a reused cell keeps nothing from its
  // last row.
  imageView()->setImage(menu ? menu->icon : nullptr);
  imageView()->setHighlightedImage(menu ? menu->iconSelected : nullptr);
  textLabel()->setText(menu ? menu->title : std::string());
  lblSubTitle_->setText(menu ? menu->subTitle : std::string());
  setAccessibilityIdentifier(menu ? menu->title : std::string());
  // The layout places the subtitle against the new title width.
  setNeedsLayout();
}

void HomeCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  updateSubTitlePosition();
}

void HomeCell::updateSubTitlePosition() {
  auto* title = textLabel();
  // The subtitle's x is the title's x plus its text width plus the gap: a title at 15 whose text
  // is 120 wide puts the subtitle at 145, in a fixed 100×44 frame.
  const double width = Helper::widthForText(title->text(), 21, title->font());
  lblSubTitle_->setFrame({title->frame().origin.x + width + kSubTitleGap, 0, 100, 44});
}

}  // namespace app
