/*
 * Builds a header strip made of a background image, count and subtitle labels, a categories button
 * and a sort button. All of them are placed in layoutSubviews from the view's width. A tap on the
 * sort button goes to openSortView on the weakly held delegate; the other controls are exposed for
 * the owner to fill.
 */
#include "app/screens/search/HeaderMoreListingsView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

HeaderMoreListingsView::HeaderMoreListingsView(ApplicationThemeDelegate& theme, bool isLowResolutionPad) {
  // Clipping keeps the subviews inside the strip the view is given, even when it is sized much
  // lower than its content.
  setClipsToBounds(true);
  groupImageView_ = std::make_shared<ui::ImageView>();
  groupImageView_->setImage(theme.backgroundGroupButtons());
  addSubview(groupImageView_);

  lblCount_ = std::make_shared<ui::Label>();
  lblCount_->setFont(theme.boldFont14());
  lblCount_->setTextColor(theme.mainTextColor());
  lblCount_->setBackgroundColor(ui::Color::clear());
  addSubview(lblCount_);
  // This moves the count and every row placed under it down one point, from 8 to 9.
  if (isLowResolutionPad) countTop_ += 1;

  lblSubtitle_ = std::make_shared<ui::Label>();
  lblSubtitle_->setFont(theme.lightFont12());
  lblSubtitle_->setTextColor(theme.secondaryTextColor());
  addSubview(lblSubtitle_);

  btnCategories_ = std::make_shared<KivClearTextButton>(theme);
  addSubview(btnCategories_);

  // The sort button starts at 80×30, and layout keeps that size while aligning it to the right.
  btnSort_ = std::make_shared<KivFunctionButton>(theme, ui::Rect{0, 0, 80, 30});
  btnSort_->funtionButtonSetupWithType(ButtonTypeSort, ButtonFitLeft);
  btnSort_->setAccessibilityIdentifier("btnSort");
  btnSort_->addTarget(ui::TouchUpInside, [this](ui::Control&) { openSortView(); });
  addSubview(btnSort_);
}

HeaderMoreListingsView::~HeaderMoreListingsView() = default;

void HeaderMoreListingsView::openSortView() {
  if (auto delegate = delegate_.lock()) delegate->openSortView();
}

void HeaderMoreListingsView::layoutSubviews() {
  const auto b = bounds();
  const double w = b.size.width;
  groupImageView_->setFrame({10, 4, w - 20, 52});
  // The labels leave 130 points on the right free for the sort button.
  lblCount_->setFrame({20, countTop_, w - 130, 20});
  lblSubtitle_->setFrame({20, countTop_ + 22, w - 130, 16});
  btnCategories_->setFrame({20, countTop_ + 22, 120, 20});
  const auto sort = btnSort_->frame();
  // With a width of 320 and a sort button 80 wide, x is 320 − 20 − 80 = 220, 20 points in from the
  // right edge.
  btnSort_->setFrame({w - 20 - sort.size.width, 15, sort.size.width, sort.size.height});
}

}  // namespace app
