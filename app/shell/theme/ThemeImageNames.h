#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/theme/ThemeTypes.h"

namespace app {

// The names of the theme's images and how each is sized: the fixed ones, the ones by ImageType and the
// composed ones. A result with an empty name means "no image". Pure rules: the theme looks the names up.
struct ThemeImageNames {
  // The images with a fixed name, by the accessor that answers them.
  static const std::vector<std::pair<std::string_view, ThemeImageSpec>>& fixedImages();
  static ThemeImageSpec fixed(std::string_view accessor);  // empty for an unknown accessor

  // image: 0...16 without 15; anything else has no image.
  static ThemeImageSpec forImageType(std::int32_t type);
  // "Icon" + type piece + "Selected" (state 4) or "Touch" (state 1).
  static ThemeImageSpec kivanoIcon(std::int32_t type, unsigned state);
  // "Indicator" or "Checkmark"; no image for any other value.
  static ThemeImageSpec cellAccessory(std::int32_t type);
  // "Menu" + type piece + "Selected" for state 4 (there is no highlighted variant).
  static ThemeImageSpec menuIcon(unsigned state, std::int32_t type);
  // "DetailBackground" + "Top" / "Center" / "Bottom", caps 2, 6, 2, 6.
  static ThemeImageSpec detailBackground(std::int32_t type);
  static ThemeImageSpec rating(unsigned state);      // "StarRating" (+ "Selected" for 4)
  static ThemeImageSpec iconSearch(unsigned state);  // "IconSearch" (+ "Selected" for 4)
  // Language badges: "SMSValidated_de", "SKG_fr", ... from the lower-cased language code.
  static ThemeImageSpec smsValidated(const std::string& languageCode);
  static ThemeImageSpec skg(const std::string& languageCode);
  // The text link's external-icon background: "ButtonExternal" (+ "Touch" for state 1), caps 0, 6, 0, 30.
  static ThemeImageSpec externalLinkBackground(unsigned state);
  // The margin text field's background.
  static ThemeImageSpec textFieldBackground();

  // Every image the theme's rules give for the named values of their enumerations, the states 0, 1 and 4,
  // the four app languages and the button types 0...46, sorted by name: the images the resources must hold.
  // A name that two rules size differently appears twice (a fault the tests look for).
  // The tab bar's images (each tab's normal and selected one), asked for by name by the tab bar.
  static const std::vector<ThemeImageSpec>& tabBarImages();
  // Pictures that screens name themselves rather than through a theme method.
  static const std::vector<ThemeImageSpec>& screenImages();
  static std::vector<ThemeImageSpec> allImages();
  static std::vector<std::string> allNames();  // the names of allImages(), without repeats
};

}  // namespace app
