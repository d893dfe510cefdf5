/*
 * Lays out a notice with a message label over an info image and an optional full-width text button
 * under the text. heightForMessage gives the height a caller should give the view for a message at
 * a width. updateViewWithMessage then places the label, button and image from the view's own
 * frame, so that frame must already have its final width and height. The label wraps to any number
 * of lines.
 */
#include "app/screens/insertion/AdInfoHeaderView.h"

#include <algorithm>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

AdInfoHeaderView::AdInfoHeaderView(const ui::Rect& frame, ApplicationThemeDelegate& theme)
    : ui::View(frame), theme_(theme) {
  setBackgroundColor(ui::Color::clear());
  buildUI();
}

void AdInfoHeaderView::buildUI() {
  groupView_ = std::make_shared<ui::ImageView>(ui::Rect{});
  addSubview(groupView_);
  lblDescription_ = std::make_shared<ui::Label>(ui::Rect{});
  lblDescription_->setNumberOfLines(0);
  lblDescription_->setFont(theme_.lightFont14());
  lblDescription_->setTextColor(theme_.mainTextColor());
  lblDescription_->setBackgroundColor(ui::Color::clear());
  addSubview(lblDescription_);
  button_ = std::make_shared<ui::Button>(ui::Rect{});
  // Hidden until a message of type 32 asks for the button.
  button_->setHidden(true);
  addSubview(button_);
}

// Mirrors updateViewWithMessage: s + b above the text and b + s below it, plus 0.5 s and 29 when
// there is a button. With s 5, b 15 and 40 of text, that is 40 + 40 = 80, or 111.5 with the
// button.
double AdInfoHeaderView::heightForMessage(ApplicationThemeDelegate& theme, const std::string& message,
                                          std::int32_t buttonType, double width) {
  const double s = theme.smallPadding(), b = theme.bigPadding();
  // The text width never drops below zero, even when the width is less than two big paddings.
  const double text = Helper::heightForText(message, std::max(0.0, width - 2 * b), theme.lightFont14());
  double height = text + 2 * (b + s);
  if (buttonType == kButtonTypeExtend) height += 0.5 * s + kButtonHeight;
  return height;
}

void AdInfoHeaderView::updateViewWithMessage(const std::string& message, std::int32_t buttonType) {
  const double s = theme_.smallPadding(), b = theme_.bigPadding();
  const double w = frame().size.width;
  const double text = Helper::heightForText(message, std::max(0.0, w - 2 * b), theme_.lightFont14());
  lblDescription_->setFrame({b, s + b, std::max(0.0, w - 2 * b), text});
  lblDescription_->setText(message);
  if (buttonType == kButtonTypeExtend) {
    const auto label = lblDescription_->frame();
    // Placed half a small padding under the label's bottom, as heightForMessage counts it.
    button_->setFrame({b, label.origin.y + label.size.height + 0.5 * s, std::max(0.0, w - 2 * b), kButtonHeight});
    // There is no extension offer behind it: the button has no action.
    theme_.setupTextButton(button_.get(), theme_.localizedText("#JetZt Verlangern"), kButtonTypeExtend, ui::ContentHorizontalAlignment::Left,
                           ui::StateNormal);
    button_->setHidden(false);
  }
  // The image covers the full width and the frame's height less a small padding at top and bottom,
  // so it follows whatever frame the caller set.
  groupView_->setFrame({0, s, w, std::max(0.0, frame().size.height - 2 * s)});
  groupView_->setImage(theme_.image(ImageTypeAlertInfo));
}

}  // namespace app
