#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Font;
class TextMeasurer;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;
class ScreenEnvironment;

// What the text sections of an advert page measure and lay themselves out with: the theme's fonts, the
// text measurer, the device family (insets differ on the tablet) and the texts of the app's language.
// Height and layout functions take it, so a test can measure with a fixed-advance measurer and the
// drawing uses exactly the same numbers.
struct DetailSectionStyle {
  ApplicationThemeDelegate& theme;
  const ui::TextMeasurer& measurer;
  bool isPad = false;
  // The text of a localization key; null: the key itself.
  std::function<std::string(const std::string& key)> text;

  // The style of the environment's device and language, measured with the loaded fonts.
  static DetailSectionStyle of(const ScreenEnvironment& environment);
  static DetailSectionStyle of(const ScreenEnvironment& environment, const ui::TextMeasurer& measurer);
  // The width a section cell lays its view out in: the screen's on the phone, the cell's own on the tablet.
  static double pageWidth(const ScreenEnvironment& environment, double cellWidth);

  std::string localized(const std::string& key) const { return text ? text(key) : key; }
  // The height of the trimmed text wrapped at the width in at most `maxLines` lines (0: all; only those are
  // laid out), rounded up to a whole point; 0 for blank text.
  double heightForText(const std::optional<std::string>& text, double width, const ui::Font& font,
                       int maxLines = 0) const;
  // The width of the text on one line, rounded up.
  double widthForText(const std::string& text, const ui::Font& font) const;
};

}  // namespace app
