#include "kit/formatters/DVFormatters.h"

#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace kit {

namespace {

UDate toUDate(DVDate date) {
  return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// Null for a time beyond what a date holds (ICU's reach is wider), never a wrapped one.
std::optional<DVDate> fromUDate(UDate value) {
  constexpr double kLimitMilliseconds = 9.0e15;
  if (!std::isfinite(value) || std::abs(value) > kLimitMilliseconds) return std::nullopt;
  return DVDate(std::chrono::milliseconds(std::llround(value)));
}

// A change to the Gregorian calendar earlier than any date: the Gregorian calendar throughout.
constexpr UDate kProlepticChange = -1.0e18;

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::Locale localeOf(const std::optional<std::string>& name) {
  return name ? icu::Locale::createCanonical(name->c_str()) : icu::Locale::getDefault();
}

}  // namespace

DVDateFormatter::DVDateFormatter(std::string pattern, std::optional<std::string> zone,
                                 std::optional<std::string> locale)
    : pattern_(std::move(pattern)),
      zoneId_(std::move(zone)),
      locale_(std::move(locale)) {}

DVDateFormatter::~DVDateFormatter() = default;

icu::DateFormat& DVDateFormatter::formatFor(std::string& localeName) const {
  // The default locale is compared by its name: a copy of it costs more than formatting a kept date.
  localeName = locale_ ? localeOf(locale_).getName() : icu::Locale::getDefault().getName();
  if (!cached_ || cachedLocale_ != localeName) {
    const icu::Locale locale = localeOf(locale_);
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_), locale, status);
    if (U_FAILURE(status)) {
      // A fixed pattern that ICU refuses is a programming error; fall back to the pattern-less default
      // so formatting still yields a text instead of crashing.
      status = U_ZERO_ERROR;
      format = std::make_unique<icu::SimpleDateFormat>(status);
    }
    // The calendar a date names, the Gregorian one, for every year: ICU's default switches to the Julian
    // calendar before October 1582, which would write 0001-01-01 as 0001-01-03 and read it back as
    // another day.
    if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(format->getCalendar()->clone())) {
      gregorian->setGregorianChange(kProlepticChange, status);
      format->adoptCalendar(gregorian);
    }
    status = U_ZERO_ERROR;
    if (!zone_) {
      zone_.reset(zoneId_ ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*zoneId_))
                          : icu::TimeZone::createDefault());
    }
    format->setTimeZone(*zone_);
    format->setLenient(false);
    cached_ = std::move(format);
    cachedLocale_ = localeName;
  }
  return *cached_;
}

std::string DVDateFormatter::stringFromDate(DVDate date) const {
  std::lock_guard lock(mutex_);
  std::string localeName;
  auto& format = formatFor(localeName);
  for (const auto& kept : recentlyFormatted_)
    if (kept && kept->date == date && kept->locale == localeName) return kept->text;
  icu::UnicodeString out;
  format.format(toUDate(date), out);
  auto& slot = recentlyFormatted_[nextKept_];
  nextKept_ = (nextKept_ + 1) % kKeptFormatted;
  slot = Formatted{date, std::move(localeName), toUtf8(out)};
  return slot->text;
}

std::optional<DVDate> DVDateFormatter::dateFromString(std::string_view text) const {
  std::lock_guard lock(mutex_);
  std::string localeName;
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::ParsePosition position(0);
  const UDate value = formatFor(localeName).parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return fromUDate(value);
}

std::optional<std::string> DVDateFormatter::stringForValue(const DVFormattable& value) const {
  if (const auto* date = std::get_if<DVDate>(&value)) return stringFromDate(*date);
  return std::nullopt;
}

DVNumberFormatter::DVNumberFormatter(std::optional<std::string> locale) : locale_(std::move(locale)) {}

DVNumberFormatter::~DVNumberFormatter() = default;

icu::NumberFormat* DVNumberFormatter::formatFor() const {
  const icu::Locale locale = localeOf(locale_);
  const std::string name = locale.getName();
  if (!cached_ || cachedLocale_ != name) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    cached_ = std::move(format);
    cachedLocale_ = name;
  }
  return cached_.get();
}

std::string DVNumberFormatter::stringFromNumber(double value) const {
  std::lock_guard lock(mutex_);
  icu::UnicodeString out;
  if (auto* format = formatFor()) format->format(value, out);
  return toUtf8(out);
}

std::string DVNumberFormatter::stringFromInteger(std::int64_t value) const {
  std::lock_guard lock(mutex_);
  icu::UnicodeString out;
  if (auto* format = formatFor()) format->format(static_cast<int64_t>(value), out);
  return toUtf8(out);
}

std::optional<std::string> DVNumberFormatter::stringForValue(const DVFormattable& value) const {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return stringFromInteger(*integer);
  if (const auto* real = std::get_if<double>(&value)) return stringFromNumber(*real);
  return std::nullopt;
}

}  // namespace kit
