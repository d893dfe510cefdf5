#include "app/shell/theme/KivButtonImageCount.h"

#include <string>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ApplicationThemeManager.h"
#include "app/shell/theme/ThemeTypes.h"
#include "kit/localization/DVLocalization.h"

namespace app {

KivButtonImageCount::KivButtonImageCount() : KivButtonImageCount(ui::Rect{}) {}

KivButtonImageCount::KivButtonImageCount(const ui::Rect& frame) : KivBaseButton(frame) { theming(); }

void KivButtonImageCount::theming() {
  auto& theme = ApplicationThemeManager::sharedTheme();
  const ui::ImagePtr background = theme.detailImagePictureCount();
  setBackgroundImage(background, ui::StateNormal);
  setBackgroundImage(background, ui::StateHighlighted | ui::StateSelected);
  setTitleColor(theme.mainTextColor(), ui::StateNormal);
  setTitleColor(theme.mainTextColor(), ui::StateHighlighted);
  setTitleFont(theme.lightFont14());
  setTitleEdgeInsets(theme.buttonTextDefaultEdgeInset());
  setDontUseConstraint(true);
  setAdjustsImageWhenHighlighted(false);
  number_ = -1;
}

void KivButtonImageCount::setNumber(int number) {
  number_ = number;
  const std::string title =
      number <= 0 ? kit::DVLocalization::sharedLocalization().localizedTextForKey("apps.noimageavailable")
                  : std::to_string(number) + " / " + std::to_string(totalNumber_);
  setTitle(title);
  fitButton(ButtonFitCenter);
}

ui::EdgeInsets KivButtonImageCount::edgeInsetForButton() const {
  return ApplicationThemeManager::sharedTheme().buttonTextDefaultEdgeInset();
}

}  // namespace app
