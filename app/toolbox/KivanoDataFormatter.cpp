/*
 * Builds the number, price and unit-less price formatters and works out the Swiss locale they use.
 * The language lookup sits behind a shared pointer that each formatter's locale callback captures,
 * so every formatting asks for the current language again. The price formatter is also registered
 * for the advert detail's "price".
 */
#include "app/toolbox/KivanoDataFormatter.h"

#include "app/toolbox/PatternNumberFormatter.h"
#include "kit/localization/DVLocalization.h"

namespace app {

namespace {
using Separators = PatternNumberFormatter::Separators;
}  // namespace

KivanoDataFormatter& KivanoDataFormatter::sharedFormatter() {
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // thread-safe.
  static KivanoDataFormatter formatter;
  return formatter;
}

KivanoDataFormatter::KivanoDataFormatter()
    : KivanoDataFormatter([] { return kit::DVLocalization::sharedLocalization().appLanguageIsoString(); }) {}

KivanoDataFormatter::KivanoDataFormatter(LanguageLookup language)
    : language_(std::make_shared<const LanguageLookup>(std::move(language))) {
  // The formatters share the lookup, so one handed out keeps working after this object is gone.
  auto locale = [language = language_] {
    // An empty lookup counts as no language, which gives de_CH.
    return localeForLanguage(*language ? (*language)() : std::nullopt);
  };
  priceFormatter_ = std::make_shared<PatternNumberFormatter>(kPricePattern, locale, Separators::Money);
  priceNoUnitFormatter_ =
      std::make_shared<PatternNumberFormatter>(kPriceNoUnitPattern, locale, Separators::Money);
  setDecimalFormatter(std::make_shared<PatternNumberFormatter>(kDecimalPattern, locale, Separators::Number));
  registerPropertyFormatters();
}

std::string KivanoDataFormatter::localeForLanguage(const std::optional<std::string>& language) {
  // For example "fr" gives "fr_CH"; "es" or a missing language falls through to "de_CH".
  if (language == "fr") return "fr_CH";
  if (language == "it") return "it_CH";
  if (language == "en") return "en_CH";
  return "de_CH";
}

std::string KivanoDataFormatter::currentLocale() const {
  // Uses the same rule as the formatters' locale callback, so it reports the locale they format
  // with.
  return localeForLanguage(*language_ ? (*language_)() : std::nullopt);
}

void KivanoDataFormatter::registerPropertyFormatters() {
  registerFormatter(priceFormatter_, "price", "VLAdvertDetail");
}

}  // namespace app
