#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/theme/ThemeTypes.h"

namespace app {

// The per-type tables of the themed buttons, as data: what the theme's button set-ups apply and what the
// function buttons add. The theme (KivanoTheme) and the themed controls read them; nothing here draws.
struct ButtonStyles {
  enum class TitleColor { Blue, White };        // the theme's secondaryBlueColor, or white
  enum class TitleFont { Light14, Light16 };     // the theme's lightFont14 / lightFont16
  // Content insets: none, 0 / bigPadding / 0 / bigPadding, or 0 / padding / 0 / 34.
  enum class ContentInsets { Zero, BigPadding, DeletePicture };

  struct Style {
    const char* family;       // middle piece of the background name; "" for none
    ThemeInsets caps;         // of the resizable background
    const char* titleKey;     // looked up through the localization; null: no title
    bool titleIsLiteral;      // set as it is, without a lookup ("WhatsApp")
    TitleColor color;
    TitleFont font;
    ContentInsets content;
  };
  // The style of a button type; any value outside 0...45 gets the style of a type without family.
  static const Style& style(std::int32_t buttonType);

  // "Button" + family + "Selected" (state 4) or "Touch" (state 1), resizable with the type's caps.
  static ThemeImageSpec backgroundImage(unsigned state, std::int32_t buttonType);

  // The image-and-text styles, for five types only.
  struct ImageTextStyle {
    const char* titleKey;
    std::int32_t iconImageType;  // an ImageType
    TitleColor color;
    bool boldFont;  // boldFont14 instead of lightFont14
    bool mirrored;  // icon right of the title
  };
  static std::optional<ImageTextStyle> imageTextStyle(std::int32_t buttonType);

  // The advert-state badge: title key and the name of the theme colour behind it.
  struct StateBadge {
    const char* titleKey;
    const char* colorName;
  };
  static StateBadge stateBadge(std::int32_t advertState);

  // Function buttons: the title key by type (null: none) and the title insets by type and language code.
  static const char* functionTitleKey(std::int32_t buttonType);
  static ThemeInsets functionTitleInsets(std::int32_t buttonType, const std::string& languageCode);
  // The caps the function buttons give their backgrounds instead of the theme's.
  static constexpr ThemeInsets kFunctionButtonCaps{0, 30, 0, 6};
};

}  // namespace app
