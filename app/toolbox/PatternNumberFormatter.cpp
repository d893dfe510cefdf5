#include "app/toolbox/PatternNumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace app {

PatternNumberFormatter::PatternNumberFormatter(std::string pattern, LocaleLookup locale,
                                               Separators separators)
    : pattern_(std::move(pattern)), locale_(std::move(locale)), separators_(separators) {}

PatternNumberFormatter::~PatternNumberFormatter() = default;

icu::DecimalFormat* PatternNumberFormatter::formatFor() const {
  const std::string name = locale_ ? locale_() : std::string();
  if (!cached_ || cachedLocale_ != name) {
    UErrorCode status = U_ZERO_ERROR;
    // The lookups give canonical names ("de_CH"): canonicalising them again would load ICU's alias
    // tables, a millisecond of a short command's run.
    auto symbols = std::make_unique<icu::DecimalFormatSymbols>(icu::Locale(name.c_str()), status);
    if (U_FAILURE(status)) return nullptr;
    if (separators_ == Separators::Money) {
      // A pattern without a currency sign would take the plain separators; prices use those for money
      // (in Swiss French a full stop before the dash, not a comma).
      using S = icu::DecimalFormatSymbols;
      symbols->setSymbol(S::kDecimalSeparatorSymbol, symbols->getSymbol(S::kMonetarySeparatorSymbol));
      symbols->setSymbol(S::kGroupingSeparatorSymbol,
                         symbols->getSymbol(S::kMonetaryGroupingSeparatorSymbol));
    }
    auto format = std::make_unique<icu::DecimalFormat>(icu::UnicodeString::fromUTF8(pattern_),
                                                       symbols.release(), status);
    if (U_FAILURE(status)) return nullptr;
    cached_ = std::move(format);
    cachedLocale_ = name;
  }
  return cached_.get();
}

std::string PatternNumberFormatter::stringFromNumber(double value) const {
  std::lock_guard lock(mutex_);
  icu::UnicodeString out;
  if (auto* format = formatFor()) format->format(value, out);
  std::string text;
  out.toUTF8String(text);
  return text;
}

std::optional<std::string> PatternNumberFormatter::stringForValue(const kit::DVFormattable& value) const {
  if (const auto* integer = std::get_if<std::int64_t>(&value))
    return stringFromNumber(static_cast<double>(*integer));
  if (const auto* real = std::get_if<double>(&value)) return stringFromNumber(*real);
  return std::nullopt;
}

}  // namespace app
