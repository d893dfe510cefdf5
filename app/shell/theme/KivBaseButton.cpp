/*
 * Sizes a button to its title. sizeThatFits measures the title plus the subclass's
 * edgeInsetForButton room. fitButton places the new width by alignment, cuts it to maxWidth and,
 * unless dontUseConstraint is set, writes it into a width constraint the button makes on first
 * use. Two function-local sizes are shared by every button in the process, so the reuse types
 * measure only once.
 */
#include "app/shell/theme/KivBaseButton.h"

#include <algorithm>
#include <cmath>

#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/TextMeasurer.h"

namespace app {

KivBaseButton::KivBaseButton() : KivBaseButton(ui::Rect{}) {}
KivBaseButton::KivBaseButton(const ui::Rect& frame) : ui::Button(frame) {}

ui::Size& KivBaseButton::sizeSearchButton() {
  static ui::Size size;
  return size;
}

ui::Size& KivBaseButton::sizeDeleteButton() {
  static ui::Size size;
  return size;
}

void KivBaseButton::fitButton(std::int32_t alignment) { fitButton(alignment, sizeThatFits()); }

void KivBaseButton::fitButton(std::int32_t alignment, int reuseButtonType) {
  // Reuse type 2 maps to the search size and 1 to the delete size; any other value fits normally.
  ui::Size* kept = reuseButtonType == 2 ? &sizeSearchButton() : reuseButtonType == 1 ? &sizeDeleteButton() : nullptr;
  if (!kept) {
    fitButton(alignment);
    return;
  }
  // A zero width means not yet measured. The first button of that type stores its size, and later
  // ones reuse it whatever their titles.
  if (kept->width == 0) *kept = sizeThatFits();
  fitButton(alignment, *kept);
}

void KivBaseButton::fitButton(std::int32_t alignment, ui::Size size) {
  const ui::Rect old = frame();
  const double w = size.width;
  ui::Rect next{old.x(), old.y(), w, old.height()};
  // Example with old x 100 and width 80: a new width of 60, centred, gives x 110 (61 gives 109
  // after the floor). With ButtonFitRight, width 60 stays at x 100, and width 120 moves x to 60.
  if (alignment == ButtonFitCenter) {
    next.origin.x = old.x() + std::floor((old.width() - w) / 2);
  } else if (alignment == ButtonFitRight) {
    next.origin.x = old.x() - std::max(0.0, w - old.width());
  }
  // The cut comes after positioning, so the origin computed for the uncut width is kept.
  next = checkFrameExceedWidthWithFrame(next);
  setFrame(next);
  if (!dontUseConstraint_) setupConstraintWithWidth(static_cast<int>(next.width()));
}

ui::Rect KivBaseButton::checkFrameExceedWidthWithFrame(const ui::Rect& frame) const {
  ui::Rect cut = frame;
  if (maxWidth_ > 0 && cut.size.width > maxWidth_) cut.size.width = maxWidth_;
  return cut;
}

ui::Size KivBaseButton::sizeThatFits() const {
  const std::string text = isSelected() ? title(ui::StateSelected) : title(ui::StateNormal);
  // Measured as one line against a 1e9 width limit. Example: a 47.2-point title with insets 15 and
  // 15 gives a width of 78.
  const double measured = ui::TextMeasurer::standard().boundingSize(text, titleFont(), 1e9, 1).width;
  const ui::EdgeInsets insets = edgeInsetForButton();
  return {std::ceil(measured + insets.left + insets.right), std::ceil(frame().height())};
}

// The first call switches the button to constraint layout and makes a constant width constraint
// with no second item; later calls only change its constant.
void KivBaseButton::setupConstraintWithWidth(int width) {
  if (layoutConstraint_) {
    layoutConstraint_->setConstant(width);
    return;
  }
  setTranslatesAutoresizingMaskIntoConstraints(false);
  layoutConstraint_ = ui::LayoutConstraint::constraintWithItem(this, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal,
                                                               nullptr, ui::LayoutAttribute::NotAnAttribute, 1, width);
  addConstraint(layoutConstraint_);
}

// The selected title stays as it was set; sizeThatFits reads it while the button is selected.
void KivBaseButton::setTitle(const std::string& title) {
  ui::Button::setTitle(title, ui::StateNormal);
  ui::Button::setTitle(title, ui::StateHighlighted);
}

// With no insets, or while disabled or hidden, the plain bounds decide.
bool KivBaseButton::pointInside(ui::Point point) const {
  const ui::EdgeInsets& insets = hitTestInsets();
  if (insets == ui::EdgeInsets{} || !isEnabled() || isHidden()) return bounds().contains(point);
  return bounds().inset(insets).contains(point);
}

}  // namespace app
