/*
 * Themes a button by function type. The constructor sets colours, font, no images and a touch area
 * 20 points larger. funtionButtonSetupWithType then stores the type, puts on recapped backgrounds
 * and the title, sizes the button to the background image and fits it to the title.
 * edgeInsetForButton reads the stored type and the app language, so the type must be stored before
 * fitting.
 */
#include "app/shell/theme/KivFunctionButton.h"

#include "app/shell/theme/ButtonStyles.h"
#include "app/shell/theme/KivanoTheme.h"
#include "kit/localization/DVLocalization.h"

namespace app {

namespace {
std::string text(const char* key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }
}  // namespace

KivFunctionButton::KivFunctionButton(ApplicationThemeDelegate& theme, const ui::Rect& frame)
    : KivBaseButton(frame), theme_(theme) { setup(); }

void KivFunctionButton::setup() {
  auto& theme = theme_;
  setBackgroundColor(ui::Color::clear());
  setAdjustsImageWhenHighlighted(false);
  setTitleColor(theme.functionButtonTextColorForState(ui::StateNormal), ui::StateNormal);
  setTitleColor(theme.functionButtonTextColorForState(ui::StateHighlighted), ui::StateHighlighted);
  setImage(nullptr, ui::StateNormal);
  setImage(nullptr, ui::StateHighlighted);
  setTitleFont(theme.functionButtonFont());
  setHitTestEdgeInsets({-20, -20, -20, -20});
}

void KivFunctionButton::funtionButtonSetupWithType(std::int32_t type, std::int32_t alignment) {
  // Stored first, because edgeInsetForButton, used below and inside fitButton, reads type_.
  type_ = type;
  auto& theme = theme_;
  // The function buttons keep their icon in the left 30 points: their own caps replace the theme's.
  auto recapped = [&](unsigned state) {
    const ui::ImagePtr image = theme.functionButtonImageForState(state, type);
    // A missing image stays null instead of being recapped.
    return image ? image->resizable(KivanoTheme::insets(ButtonStyles::kFunctionButtonCaps)) : nullptr;
  };
  const ui::ImagePtr normal = recapped(ui::StateNormal);
  const ui::ImagePtr highlighted = recapped(ui::StateHighlighted);
  const ui::ImagePtr selected = recapped(ui::StateSelected);
  const char* key = ButtonStyles::functionTitleKey(type);

  setTitleEdgeInsets(edgeInsetForButton());
  setBackgroundImage(normal, ui::StateNormal);
  setBackgroundImage(highlighted, ui::StateHighlighted);
  // The favourite's hit insets of -10 replace the -20 from setup.
  if (type == ButtonTypeFavorite) {
    // The favourite toggle shows its selected look also while pressed.
    setHitTestEdgeInsets({-10, -10, -10, -10});
    setBackgroundImage(selected, ui::StateHighlighted);
    setBackgroundImage(selected, ui::StateSelected);
    ui::Button::setTitle(text("apps.action.addfavorite"), ui::StateNormal);
    ui::Button::setTitle(text("apps.action.removefavorite"), ui::StateSelected);
  } else {
    ui::Button::setTitle(key ? text(key) : std::string(), ui::StateNormal);
  }
  // The image's size sets the height that sizeThatFits keeps; with no image the size is zero.
  setSize(normal ? normal->size() : ui::Size{});
  fitButton(alignment);
}

// Leaves type_ unchanged, so the insets follow the last stored type. The menu type gets 40 extra
// touch points on the left.
void KivFunctionButton::funtionButtonWithoutTextSetupWithType(std::int32_t type) {
  auto& theme = theme_;
  setBackgroundImage(theme.functionButtonImageForState(ui::StateNormal, type), ui::StateNormal);
  setBackgroundImage(theme.functionButtonImageForState(ui::StateHighlighted, type), ui::StateHighlighted);
  if (type == ButtonTypeMenu) setHitTestEdgeInsets({-20, -40, -20, -20});
}

ui::EdgeInsets KivFunctionButton::edgeInsetForButton() const {
  // Read at each call; with no language the code is "", which takes the non-French, non-Italian
  // sort inset.
  const std::string language = kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or("");
  return KivanoTheme::insets(ButtonStyles::functionTitleInsets(type_, language));
}

}  // namespace app
