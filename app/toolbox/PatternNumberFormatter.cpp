#include "app/toolbox/PatternNumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace app {

PatternNumberFormatter::PatternNumberFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

PatternNumberFormatter::~PatternNumberFormatter() = default;

icu::DecimalFormat* PatternNumberFormatter::formatFor() const {
  const icu::Locale& locale = icu::Locale::getDefault();
  const std::string name = locale.getName();
  if (!cached_ || cachedLocale_ != name) {
    UErrorCode status = U_ZERO_ERROR;
    auto* symbols = new icu::DecimalFormatSymbols(locale, status);  // adopted by the format
    if (U_FAILURE(status)) {
      delete symbols;
      return nullptr;
    }
    auto format = std::make_unique<icu::DecimalFormat>(icu::UnicodeString::fromUTF8(pattern_), symbols, status);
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
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return stringFromNumber(static_cast<double>(*integer));
  if (const auto* real = std::get_if<double>(&value)) return stringFromNumber(*real);
  return std::nullopt;
}

}  // namespace app
