/*
 * Shows a bold title above a grouped background holding one function button, whose tap is
 * forwarded to the weakly held delegate's deleteAllItems. setTitle sets the text, has the button
 * set itself up for a type, then asks for layout so the button's new size is placed.
 */
#include "app/screens/common/HeaderListView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

namespace {
constexpr double kTitleTop = 10, kTitleHeight = 30;
// The group starts 4 points below the title, at y = 44.
constexpr double kGroupTop = kTitleTop + kTitleHeight + 4, kGroupHeight = 49;
constexpr double kSide = 10, kItemPadding = 8;
}  // namespace

HeaderListView::HeaderListView(ApplicationThemeDelegate& theme) {
  lblTitle_ = std::make_shared<ui::Label>();
  lblTitle_->setFont(theme.boldFont14());
  lblTitle_->setTextColor(theme.mainTextColor());
  addSubview(lblTitle_);
  groupView_ = std::make_shared<ui::ImageView>(theme.backgroundGroupButtons());
  addSubview(groupView_);
  btnDeleteAll_ = std::make_shared<KivFunctionButton>(theme);
  btnDeleteAll_->setAccessibilityIdentifier("btnDeleteAll");
  btnDeleteAll_->addTarget(ui::TouchUpInside, [this](ui::Control&) { deleteAllItems(); });
  addSubview(btnDeleteAll_);
}

HeaderListView::~HeaderListView() = default;

void HeaderListView::setTitle(const std::string& title, std::int32_t buttonType) {
  lblTitle_->setText(title);
  // The type decides the button's look and size, and layoutSubviews reads that size back.
  btnDeleteAll_->funtionButtonSetupWithType(buttonType, ButtonFitLeft);
  setNeedsLayout();
}

void HeaderListView::deleteAllItems() {
  // Without a live delegate the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->deleteAllItems();
}

void HeaderListView::layoutSubviews() {
  const double w = bounds().size.width;
  lblTitle_->setFrame({kSide, kTitleTop, w - 2 * kSide, kTitleHeight});
  // As wide as the list's items: the list's width less twice the small padding.
  groupView_->setFrame({kSide, kGroupTop, w - 2 * kItemPadding, kGroupHeight});
  // The button keeps the width its type fitted it to, centred in the group's height.
  const auto size = btnDeleteAll_->frame().size;
  // The button is inset by twice the side margin. For example, a 36-point-high button lands at y =
  // 44 + (49 - 36) / 2 = 50.5.
  btnDeleteAll_->setFrame({2 * kSide, kGroupTop + (kGroupHeight - size.height) / 2, size.width, size.height});
}

}  // namespace app
