/*
 * Builds the list-loading footer, a spinner beside a localized text, centred as a pair. The nib
 * factory constructs each view with the theme captured by reference, then runs awakeFromNib, which
 * applies the theme's font and colour and starts the spinner. initView therefore always yields an
 * already animating view. The public weak handles point at the subviews owned by the private
 * shared pointers.
 */
#include "app/shell/LoadingView.h"

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace app {

void LoadingView::registerNib(ApplicationThemeDelegate& theme) {
  // The factory ignores its argument and builds a 320-wide, kHeight-tall view that width resizing
  // later stretches.
  ui::NibRegistry::shared().registerNib(kNibName, [&theme](void*) -> std::vector<std::shared_ptr<ui::View>> {
    // The factory captured `theme` by reference, so the theme must outlive every later load of the
    // nib.
    auto view = std::make_shared<LoadingView>(theme, ui::Rect{0, 0, 320, kHeight});
    view->awakeFromNib();
    return {view};
  });
}

std::shared_ptr<LoadingView> LoadingView::initView(ApplicationThemeDelegate& theme) {
  // Registering first ensures the nib name resolves, and a repeated call just replaces the
  // factory.
  registerNib(theme);
  return ui::NibRegistry::shared().loadFirst<LoadingView>(kNibName);
}

LoadingView::LoadingView(ApplicationThemeDelegate& theme, const ui::Rect& frame) : ui::View(frame), theme_(theme) {
  setAutoresizingMask(ui::FlexibleWidth);
  indicator_ = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
  label_ = std::make_shared<ui::Label>();
  addSubview(indicator_);
  addSubview(label_);
  // The weak handles observe the views the private members keep alive, so they expire only with
  // this view.
  indicatorView = indicator_;
  lblText = label_;
}

void LoadingView::awakeFromNib() {
  auto& theme = theme_;
  label_->setFont(theme.lightFont14());
  label_->setTextColor(theme.mainTextColor());
  label_->setText(kit::DVLocalization::sharedLocalization().localizedTextForKey("apps.loading"));
  indicator_->setColor(ui::Color::rgb(128, 128, 128));
  // The view comes out animating, and callers stop it with setActive(false).
  setActive(true);
}

void LoadingView::setActive(bool active) {
  // The spinner is hidden whenever inactive, so a stopped indicator never shows its frame.
  indicator_->setHidden(!active);
  if (active) indicator_->startAnimating();
  else indicator_->stopAnimating();
}

void LoadingView::setTitle(const std::string& title) {
  label_->setText(title);
  // The text's width decides where both subviews sit, so a new title needs a new layout.
  setNeedsLayout();
}

void LoadingView::layoutSubviews() {
  // The indicator and the text side by side, centred.
  const auto b = bounds();
  const double gap = 8, spinner = 20;
  // The text is capped so the spinner, the gap and 20 points of margin fit. For example, at width
  // 320 with a measured 100.3, it becomes min(272, 101) = 101. Then x = floor((320 − 20 − 8 − 101)
  // / 2) = 95, the spinner sits at y 12 in a 44-high view, and the label starts at 123.
  const double textWidth =
      std::min(b.width() - spinner - gap - 20, std::ceil(ui::TextMeasurer::standard().widthOf(label_->text(), label_->font())));
  const double x = std::floor((b.width() - spinner - gap - textWidth) / 2);
  indicator_->setFrame({x, std::floor((b.height() - spinner) / 2), spinner, spinner});
  // The clamp keeps the label width from going negative when the bounds are narrower than the
  // spinner and the margins.
  label_->setFrame({x + spinner + gap, 0, std::max(0.0, textWidth), b.height()});
}

}  // namespace app
