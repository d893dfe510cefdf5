/*
 * Builds the square clear button of a form row, styled through the theme as a text-less function
 * button. The caller's action is moved into the touch handler.
 */
#include "app/screens/common/SearchFormCell.h"

#include "app/shell/theme/KivFunctionButton.h"

namespace app {

namespace {
constexpr double kClearButtonSize = 19;
constexpr std::int32_t kClearButtonType = 6;
}  // namespace

std::shared_ptr<KivFunctionButton> makeSearchFormClearButton(ApplicationThemeDelegate& theme,
                                                             std::function<void()> action) {
  auto button = std::make_shared<KivFunctionButton>(theme, ui::Rect{0, 0, kClearButtonSize, kClearButtonSize});
  button->funtionButtonWithoutTextSetupWithType(kClearButtonType);
  button->setAccessibilityIdentifier("btnClear");
  button->addTarget(ui::TouchUpInside, [action = std::move(action)](ui::Control&) {
    // An empty action is allowed; the tap then does nothing.
    if (action) action();
  });
  return button;
}

}  // namespace app
