/*
 * Shows "n / total", or the no-image text, on the picture-counter background. It is themed once in
 * the constructor from the theme it holds. setNumber rebuilds the title and refits around the
 * centre, without any width constraint.
 */
#include "app/shell/theme/KivButtonImageCount.h"

#include <string>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "kit/localization/DVLocalization.h"

namespace app {

KivButtonImageCount::KivButtonImageCount(ApplicationThemeDelegate& theme, const ui::Rect& frame)
    : KivBaseButton(frame), theme_(theme) { theming(); }

void KivButtonImageCount::theming() {
  auto& theme = theme_;
  const ui::ImagePtr background = theme.detailImagePictureCount();
  setBackgroundImage(background, ui::StateNormal);
  setBackgroundImage(background, ui::StateHighlighted | ui::StateSelected);
  setTitleColor(theme.mainTextColor(), ui::StateNormal);
  setTitleColor(theme.mainTextColor(), ui::StateHighlighted);
  setTitleFont(theme.lightFont14());
  setTitleEdgeInsets(theme.buttonTextDefaultEdgeInset());
  // Keeps fitButton from making a width constraint, so refits only change the frame.
  setDontUseConstraint(true);
  setAdjustsImageWhenHighlighted(false);
  number_ = -1;
}

void KivButtonImageCount::setNumber(int number) {
  number_ = number;
  // Zero or less shows the no-image text; 3 with a total of 12 shows "3 / 12".
  const std::string title =
      number <= 0 ? kit::DVLocalization::sharedLocalization().localizedTextForKey("apps.noimageavailable")
                  : std::to_string(number) + " / " + std::to_string(totalNumber_);
  setTitle(title);
  fitButton(ButtonFitCenter);
}

ui::EdgeInsets KivButtonImageCount::edgeInsetForButton() const {
  return theme_.buttonTextDefaultEdgeInset();
}

}  // namespace app
