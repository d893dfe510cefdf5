#pragma once

#include "app/shell/theme/KivBaseButton.h"

namespace app {

// A text link in the theme's blue, optionally with the external-link icon behind the text. Its touch area
// lies 5 points inside its bounds. Main thread.
class KivClearTextButton : public KivBaseButton {
 public:
  KivClearTextButton();
  explicit KivClearTextButton(const ui::Rect& frame);

  bool hasExternalIcon() const { return hasExternalIcon_; }
  void setHasExternalIcon(bool value);
  ui::EdgeInsets edgeInsetForButton() const override;

 private:
  void theming();
  bool hasExternalIcon_ = false;
};

}  // namespace app
