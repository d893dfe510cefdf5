#pragma once

#include <cstdint>

#include "app/shell/theme/KivBaseButton.h"

namespace app {

class ApplicationThemeDelegate;

// A button whose background, title and insets follow a button type of the theme (sort, share, favourite
// toggle, the grey clear button ...). Its touch area reaches 20 points beyond it. Main thread.
class KivFunctionButton : public KivBaseButton {
 public:
  // Themed with the theme it is made with, which must outlive it.
  explicit KivFunctionButton(ApplicationThemeDelegate& theme, const ui::Rect& frame = {});

  std::int32_t buttonFunctionType() const { return type_; }
  void setButtonFunctionType(std::int32_t type) { type_ = type; }

  // Look, title and size of the type, fitted with the alignment (ButtonFitAlignment).
  void funtionButtonSetupWithType(std::int32_t type, std::int32_t alignment);
  // Only the type's backgrounds for the normal and highlighted states, with the theme's own caps.
  void funtionButtonWithoutTextSetupWithType(std::int32_t type);
  ui::EdgeInsets edgeInsetForButton() const override;

 private:
  ApplicationThemeDelegate& theme_;
  void setup();
  std::int32_t type_ = 0;
};

}  // namespace app
