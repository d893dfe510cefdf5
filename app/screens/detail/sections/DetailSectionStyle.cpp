/*
 * Builds the measuring style for a screen environment and provides the page width and the
 * rounded-up text sizes that section heights are computed from.
 */
#include "app/screens/detail/sections/DetailSectionStyle.h"

#include <cmath>

#include "app/shell/ScreenEnvironment.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

namespace app {

DetailSectionStyle DetailSectionStyle::of(const ScreenEnvironment& environment) {
  // Measures with the platform's standard measurer, as drawing does.
  return of(environment, ui::TextMeasurer::standard());
}

DetailSectionStyle DetailSectionStyle::of(const ScreenEnvironment& environment, const ui::TextMeasurer& measurer) {
  const ScreenEnvironment* env = &environment;
  // The text function keeps a raw pointer to the environment, so the style must not outlive it.
  return {environment.theme(), measurer, environment.isPad(), [env](const std::string& key) { return env->text(key); }};
}

double DetailSectionStyle::pageWidth(const ScreenEnvironment& environment, double cellWidth) {
  if (environment.isPad()) return cellWidth;
  const auto* window = environment.window();
  // On the phone, the window's width is used only when a window exists.
  return window ? window->bounds().width() : cellWidth;
}

double DetailSectionStyle::heightForText(const std::optional<std::string>& text, double width,
                                         const ui::Font& font, int maxLines) const {
  // Returns 0 both when there is no text and when nothing remains after trimming.
  if (!text) return 0;
  const auto trimmed = StringExtended::stringByRemovingNewLinesAndWhitespace(*text);
  if (!trimmed) return 0;
  // Rounded up so that a fractional height never clips the last line.
  return std::ceil(measurer.boundingSize(*trimmed, font, width, maxLines).height);
}

double DetailSectionStyle::widthForText(const std::string& text, const ui::Font& font) const {
  return std::ceil(measurer.widthOf(text, font));
}

}  // namespace app
