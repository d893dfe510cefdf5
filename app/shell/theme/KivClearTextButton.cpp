/*
 * A blue text link, themed in the constructor and again each time the external-icon flag changes.
 * With the flag on, it also takes the link backgrounds, a clear background colour and a 22-point
 * right title inset.
 */
#include "app/shell/theme/KivClearTextButton.h"

#include "app/shell/theme/KivanoTheme.h"
#include "app/shell/theme/ThemeImageNames.h"

namespace app {

KivClearTextButton::KivClearTextButton(ApplicationThemeDelegate& theme, const ui::Rect& frame)
    : KivBaseButton(frame), theme_(theme) { theming(); }

// Re-runs the whole theming; the background part applies only while the flag is on.
void KivClearTextButton::setHasExternalIcon(bool value) {
  hasExternalIcon_ = value;
  theming();
}

void KivClearTextButton::theming() {
  auto& theme = theme_;
  if (hasExternalIcon_) {
    setBackgroundImage(KivanoTheme::imageFor(ThemeImageNames::externalLinkBackground(ui::StateNormal)),
                       ui::StateNormal);
    setBackgroundImage(KivanoTheme::imageFor(ThemeImageNames::externalLinkBackground(ui::StateHighlighted)),
                       ui::StateHighlighted);
    setBackgroundColor(ui::Color::clear());
    setTitleEdgeInsets(edgeInsetForButton());
    setAdjustsImageWhenHighlighted(false);
  }
  setTitleColor(theme.secondaryBlueColor(), ui::StateNormal);
  setTitleColor(theme.secondaryHighlightedColor(), ui::StateHighlighted);
  setTitleFont(theme.lightFont14());
  // Taps in the outer 5 points go to whatever lies next to the link.
  setHitTestEdgeInsets({5, 5, 5, 5});
}

ui::EdgeInsets KivClearTextButton::edgeInsetForButton() const {
  // The 22 points right of the title hold the icon; sizeThatFits adds them to the measured width.
  return hasExternalIcon_ ? ui::EdgeInsets{0, 0, 0, 22} : ui::EdgeInsets{};
}

}  // namespace app
