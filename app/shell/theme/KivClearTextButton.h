#pragma once

#include "app/shell/theme/KivBaseButton.h"

namespace app {

class ApplicationThemeDelegate;

// A text link in the theme's blue, optionally with the external-link icon behind the text. Its touch area
// lies 5 points inside its bounds. Main thread.
class KivClearTextButton : public KivBaseButton {
 public:
  // Themed with the theme it is made with, which must outlive it.
  explicit KivClearTextButton(ApplicationThemeDelegate& theme, const ui::Rect& frame = {});

  bool hasExternalIcon() const { return hasExternalIcon_; }
  void setHasExternalIcon(bool value);
  ui::EdgeInsets edgeInsetForButton() const override;

 private:
  ApplicationThemeDelegate& theme_;
  void theming();
  bool hasExternalIcon_ = false;
};

}  // namespace app
