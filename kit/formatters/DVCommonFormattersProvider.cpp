/*
 * Holds the shared formatters and text helpers behind one process-wide provider. It builds the
 * date formatters at construction, keeps a decimal formatter, the yes/no strings, a month text and
 * a registry of formatters by class and property name, and guards all of it with mutex_ in every
 * getter and setter. formatter() is the single way to render a value: it checks for the boolean
 * marker by pointer identity and answers with the yes or no strings, and hands every other value
 * to the formatter itself. The static helpers (JSON null checks, email checking, phone digits,
 * query strings, calendar weeks) keep no state.
 */
#include "kit/formatters/DVCommonFormattersProvider.h"

#include <cmath>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "kit/encoding/DVBase64.h"

namespace kit {

namespace {

// The yes/no formatter is recognised by identity; on its own it writes nothing.
class DVBooleanFormatter final : public DVFormatter {
 public:
  // Renders nothing when called directly; formatter() catches this instance first and chooses yes
  // or no itself.
  std::optional<std::string> stringForValue(const DVFormattable&) const override { return std::nullopt; }
};

// ASCII only, so no locale or accented letter changes the answer.
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Allows the signs permitted in an unquoted email local part next to letters and digits; quoted
// forms and spaces are refused.
bool isLocalChar(char c) {
  if (isAsciiAlnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '/': case '=':
    case '?': case '^': case '_': case '`': case '{': case '|': case '}': case '~': case '-':
      return true;
    default:
      return false;
  }
}

// Dot-separated runs of the allowed signs: no empty run.
bool isValidLocalPart(std::string_view local) {
  // Example: "john.doe" passes, while ".john", "john." and "john..doe" fail, each leaving a run
  // that is empty.
  if (local.empty()) return false;
  bool runStarted = false;
  for (const char c : local) {
    if (c == '.') {
      if (!runStarted) return false;
      runStarted = false;
    } else if (isLocalChar(c)) {
      runStarted = true;
    } else {
      return false;
    }
  }
  return runStarted;
}

// At least two labels; each starts and ends with a letter or digit and holds only those and hyphens.
bool isValidDomain(std::string_view domain) {
  // Example: "mail.example.com" passes, while "localhost" (one label), "a-.com" (label ends in a
  // hyphen) and "example.com." (empty last label) fail.
  int labels = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || !isAsciiAlnum(label.front()) || !isAsciiAlnum(label.back())) return false;
    for (const char c : label) {
      if (!isAsciiAlnum(c) && c != '-') return false;
    }
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

// Reduces a value to the integer the yes/no choice rests on: whole seconds for a date, the
// truncated number for a double, and 0 for anything else.
double integerPart(const DVFormattable& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value)) return std::trunc(*real);
  if (const auto* date = std::get_if<DVDate>(&value)) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count());
  }
  return 0;
}

UDate toUDate(DVDate date) {
  // ICU takes milliseconds as a double; the cast drops microseconds, truncating toward zero.
  return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

}  // namespace

DVCommonFormattersProvider::DVCommonFormattersProvider()
    : decimalFormatter_(std::make_shared<DVNumberFormatter>()), boolean_(std::make_shared<DVBooleanFormatter>()) {
  // In the machine's time zone (found at the first use).
  const auto local = [](const char* pattern) {
    // No time zone and no locale, so these use the machine's zone and default locale.
    return std::make_shared<DVDateFormatter>(pattern, std::nullopt, std::nullopt);
  };
  sortable_ = local("yyyyMMdd");
  shortDate_ = local("dd.MM.yyyy");
  shortStyle_ = local("dd. MMMM yyyy");
  shortDateAndTime_ = local("dd.MM.yyyy HH:mm:ss");
  veryShortDateAndTime_ = local("dd.MM.yy HH:mm:ss");
  // A fixed GMT zone and the en_US locale keep day and month names in English whatever the
  // machine's settings are.
  http_ = std::make_shared<DVDateFormatter>("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", "GMT", "en_US");
  rfc3339_ = std::make_shared<DVDateFormatter>("yyyy'-'MM'-'dd'T'HH':'mm':'ss", "GMT", "en_US");
}

DVCommonFormattersProvider& DVCommonFormattersProvider::sharedDVCommonFormattersProvider() {
  // Created once on first use, which C++ makes thread-safe for a function-local static, and never
  // deleted, so it stays usable through program exit.
  static DVCommonFormattersProvider* const shared = new DVCommonFormattersProvider();
  return *shared;
}

std::optional<nlohmann::json> DVCommonFormattersProvider::toNilIfNull(const nlohmann::json* object) {
  // Both a missing pointer and a JSON null give null; any other value, even an empty one, is
  // copied.
  if (object == nullptr || object->is_null()) return std::nullopt;
  return *object;
}

std::optional<nlohmann::json> DVCommonFormattersProvider::toNilIfNullOrEmpty(const nlohmann::json* dictionary) {
  if (dictionary == nullptr || dictionary->is_null()) return std::nullopt;
  // Only an empty object counts as empty; an empty array or string is returned as it is.
  if (dictionary->is_object() && dictionary->empty()) return std::nullopt;
  return *dictionary;
}

std::optional<nlohmann::json> DVCommonFormattersProvider::toNilIfNull(const nlohmann::json& object,
                                                                      const std::string& propertyName) {
  // Besides null, falsy values count as absent: a number whose integer part is 0 (0 or 0.5),
  // false, or an empty string.
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(propertyName);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (found->is_number()) {
    const double value = found->get<double>();
    if (std::trunc(value) == 0) return std::nullopt;
  }
  if (found->is_boolean() && !found->get<bool>()) return std::nullopt;
  if (found->is_string() && found->get_ref<const std::string&>().empty()) return std::nullopt;
  return *found;
}

std::optional<nlohmann::json> DVCommonFormattersProvider::valueOrNilIfNullForKey(const nlohmann::json& dictionary,
                                                                                 const std::string& key) {
  // Unlike toNilIfNull with a property name, this keeps 0, false and "" and drops only a missing
  // key or a JSON null.
  if (!dictionary.is_object()) return std::nullopt;
  const auto found = dictionary.find(key);
  if (found == dictionary.end() || found->is_null()) return std::nullopt;
  return *found;
}

bool DVCommonFormattersProvider::isValidEmail(std::string_view text) {
  // Refuses overlong or empty text before any scan.
  if (text.empty() || text.size() > kMaxEmailLength) return false;
  // Neither part may hold "@", so a valid address has exactly one.
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
  return isValidLocalPart(text.substr(0, at)) && isValidDomain(text.substr(at + 1));
}

std::string DVCommonFormattersProvider::toPhoneNumberString(std::string_view text) {
  std::string digits;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  while (offset < length) {
    const std::int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    // Keeps the original UTF-8 bytes of each Unicode decimal digit and drops everything else,
    // including ill-formed bytes, for which U8_NEXT gives a negative code point; "+49 (0) 30-12"
    // gives "4903012".
    if (c >= 0 && u_isdigit(c)) digits.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
  return digits;
}

std::string DVCommonFormattersProvider::base64Encode(std::string_view text) { return DVBase64::encode(text); }

std::int32_t DVCommonFormattersProvider::calendarWeek() {
  // Floors the current time to microseconds, the precision of DVDate.
  return calendarWeek(std::chrono::floor<DVDate::duration>(std::chrono::system_clock::now()));
}

std::int32_t DVCommonFormattersProvider::calendarWeek(DVDate date) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU picks the calendar, zone and week rules from the default locale, so the same date can fall
  // in different weeks on differently configured machines; any ICU failure reads as 0.
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return 0;
  calendar->setTime(toUDate(date), status);
  const std::int32_t week = calendar->get(UCAL_WEEK_OF_YEAR, status);
  return U_FAILURE(status) ? 0 : week;
}

std::optional<std::map<std::string, std::string>> DVCommonFormattersProvider::parametersFromQueryString(
    const std::optional<std::string>& text) {
  // No text gives null; text without a usable pair gives an empty map.
  if (!text) return std::nullopt;
  std::map<std::string, std::string> parameters;
  std::string_view rest = *text;
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    const std::size_t eq = piece.find('=');
    // Keeps a piece only with exactly one "=" and a non-empty value: "a=1&b=&c=2=3&flag&d=4" gives
    // {a: 1, d: 4}; values are not percent-decoded, and a repeated key keeps its last value.
    if (eq != std::string_view::npos && piece.find('=', eq + 1) == std::string_view::npos && eq + 1 < piece.size()) {
      parameters[std::string(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return parameters;
}

void DVCommonFormattersProvider::registerFormatter(FormatterPtr formatter, const std::string& propertyName,
                                                   const std::string& className) {
  std::lock_guard lock(mutex_);
  // The registry is created on first registration; registering the same class and property again
  // replaces the earlier formatter.
  if (!registeredProperties_) registeredProperties_.emplace();
  (*registeredProperties_)[className][propertyName] = std::move(formatter);
}

DVCommonFormattersProvider::FormatterPtr DVCommonFormattersProvider::formatterForPropertyName(
    const std::string& propertyName, const std::string& className) const {
  std::lock_guard lock(mutex_);
  // Unregistered classes and properties both give a null pointer.
  if (!registeredProperties_) return nullptr;
  const auto cls = registeredProperties_->find(className);
  if (cls == registeredProperties_->end()) return nullptr;
  const auto property = cls->second.find(propertyName);
  return property == cls->second.end() ? nullptr : property->second;
}

std::optional<std::string> DVCommonFormattersProvider::formatter(const FormatterPtr& formatter,
                                                                 const DVFormattable& value) const {
  if (!formatter) return std::nullopt;
  // Compares the pointer with the shared boolean instance, so only that instance gets yes/no
  // handling; the getter takes the lock on its own, and this method holds none at the time.
  if (formatter == booleanFormatter()) {
    // An empty value gives no text rather than "no".
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    // Values strictly between 0 and 1 have the integer value 0, hence "no".
    return integerPart(value) <= 0 ? localizedStringForNo() : localizedStringForYes();
  }
  return formatter->stringForValue(value);
}

std::optional<std::string> DVCommonFormattersProvider::formatterInt(const FormatterPtr& f, std::int32_t value) const {
  // Widens to the 64-bit integer form; formatterFloat and formatterDouble likewise pass doubles.
  return formatter(f, DVFormattable(static_cast<std::int64_t>(value)));
}

std::optional<std::string> DVCommonFormattersProvider::formatterFloat(const FormatterPtr& f, float value) const {
  return formatter(f, DVFormattable(static_cast<double>(value)));
}

std::optional<std::string> DVCommonFormattersProvider::formatterDouble(const FormatterPtr& f, double value) const {
  return formatter(f, DVFormattable(value));
}

DVDate DVCommonFormattersProvider::dateWithoutTime(DVDate date) {
  UErrorCode status = U_ZERO_ERROR;
  // Midnight is taken in ICU's default time zone; on any ICU failure the input comes back
  // unchanged.
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) return date;
  calendar->setTime(toUDate(date), status);
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  calendar->set(UCAL_MINUTE, 0);
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
  const UDate midnight = calendar->getTime(status);
  if (U_FAILURE(status)) return date;
  // ICU answers in fractional milliseconds; rounding to the nearest millisecond keeps a value just
  // below a whole one from landing a millisecond early.
  return DVDate(std::chrono::duration_cast<DVDate::duration>(
      std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(midnight)))));
}

// Each getter takes the lock and returns the field by value, so callers get their own copy that a
// later setter does not change.
#define KIVANO_GETTER(Type, name, field) \
  Type DVCommonFormattersProvider::name() const { \
    std::lock_guard lock(mutex_);                 \
    return field;                                 \
  }

KIVANO_GETTER(DVCommonFormattersProvider::FormatterPtr, decimalFormatter, decimalFormatter_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, sortableDateFormatter, sortable_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, shortDateFormatter, shortDate_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, shortStyleDateFormatter, shortStyle_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, shortDateAndTimeFormatter, shortDateAndTime_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, veryShortDateAndTimeFormatter, veryShortDateAndTime_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, httpHeaderDateFormatter, http_)
KIVANO_GETTER(DVCommonFormattersProvider::DateFormatterPtr, rfc3339DateFormatter, rfc3339_)
KIVANO_GETTER(DVCommonFormattersProvider::FormatterPtr, booleanFormatter, boolean_)
KIVANO_GETTER(std::string, localizedStringForYes, yes_)
KIVANO_GETTER(std::string, localizedStringForNo, no_)
KIVANO_GETTER(std::string, localizedStringForMonths, months_)

#undef KIVANO_GETTER

void DVCommonFormattersProvider::setDecimalFormatter(FormatterPtr formatter) {
  // Each setter takes the same lock as the getters, so a reader sees either the old or the new
  // value in full.
  std::lock_guard lock(mutex_);
  decimalFormatter_ = std::move(formatter);
}
void DVCommonFormattersProvider::setLocalizedStringForYes(std::string text) {
  // These strings are what formatter() writes for the boolean formatter.
  std::lock_guard lock(mutex_);
  yes_ = std::move(text);
}
void DVCommonFormattersProvider::setLocalizedStringForNo(std::string text) {
  std::lock_guard lock(mutex_);
  no_ = std::move(text);
}
void DVCommonFormattersProvider::setLocalizedStringForMonths(std::string text) {
  std::lock_guard lock(mutex_);
  months_ = std::move(text);
}

}  // namespace kit
