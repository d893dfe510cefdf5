#include "app/toolbox/PatternNumberFormatter.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace app {

namespace {

// The patterns whose whole numbers are their digits in groups of three: "#,##0", then at most optional
// fraction digits (".##": none shown), or the price's "CHF #,##0.'-'" for money (the monetary decimal
// separator, "." in the app's locales, then a dash: "CHF 950.-"; a minus sign goes before the "CHF").
template <class Form>
std::optional<Form> wholeNumberFormOf(std::string_view pattern, bool money) {
  constexpr std::string_view price = "CHF #,##0.'-'";
  if (money && pattern == price) return Form{"CHF ", ".-"};
  constexpr std::string_view whole = "#,##0";
  if (pattern.substr(0, whole.size()) != whole) return std::nullopt;
  const std::string_view fraction = pattern.substr(whole.size());
  if (fraction.empty()) return Form{};
  if (fraction.size() > 1 && fraction.front() == '.' && fraction.find_first_not_of('#', 1) == std::string_view::npos)
    return Form{};
  return std::nullopt;
}

// ICU's grouping separator for the app's locales, whose minus sign is "-" and digits are Latin; the same
// for money there. Setting up an ICU decimal format reads the locale's number and currency data: about
// 2.4 MB more resident memory for the home screen's counts at start, and some 2 ms of a command that
// prints prices. A test compares these with ICU's.
const char* groupingSeparatorOf(std::string_view locale) {
  if (locale == "de_CH" || locale == "it_CH" || locale == "en_CH") return "\u2019";
  if (locale == "fr_CH") return "\u202F";
  return nullptr;
}

}  // namespace

PatternNumberFormatter::PatternNumberFormatter(std::string pattern, LocaleLookup locale,
                                               Separators separators)
    : pattern_(std::move(pattern)),
      locale_(std::move(locale)),
      separators_(separators),
      wholeNumberForm_(wholeNumberFormOf<WholeNumberForm>(pattern_, separators_ == Separators::Money)) {}

std::optional<std::string> PatternNumberFormatter::wholeNumberWithoutIcu(double value) const {
  // Within +-1e15 a double's whole numbers are exact; -0 keeps its sign in ICU ("-0").
  if (!wholeNumberForm_ || !(std::fabs(value) < 1e15) || std::trunc(value) != value ||
      (value == 0 && std::signbit(value)))
    return std::nullopt;
  const char* separator = groupingSeparatorOf(locale_ ? locale_() : std::string());
  if (separator == nullptr) return std::nullopt;
  const std::string digits = std::to_string(static_cast<std::int64_t>(std::fabs(value)));
  std::string text = value < 0 ? "-" : "";
  text += wholeNumberForm_->prefix;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  text += wholeNumberForm_->suffix;
  return text;
}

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
  if (auto text = wholeNumberWithoutIcu(value)) return std::move(*text);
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
