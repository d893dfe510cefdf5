#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
class NumberFormat;
class TimeZone;
U_NAMESPACE_END

namespace kit {

// The same as kit/db's: microseconds of the system clock, every day of the years 1 to 9999 included.
using DVDate = std::chrono::sys_time<std::chrono::microseconds>;

// A value given to a formatter: nothing, an integer, a floating-point number or a date.
using DVFormattable = std::variant<std::monostate, std::int64_t, double, DVDate>;

// Any formatter the provider can hold or register. Thread-safe: every formatter locks around ICU.
class DVFormatter {
 public:
  virtual ~DVFormatter() = default;
  // The text of the value, or null when this formatter cannot write it.
  virtual std::optional<std::string> stringForValue(const DVFormattable& value) const = 0;
};

// A date formatter with a fixed ICU pattern. Without a locale it uses ICU's default locale at the time
// of formatting (the device's current locale). The time zone is the one given, or the machine's, looked
// up at the first formatting or parsing (the look-up costs a short command about a millisecond).
class DVDateFormatter : public DVFormatter {
 public:
  // `zone` names the time zone ("GMT"); null for the machine's.
  DVDateFormatter(std::string pattern, std::optional<std::string> zone, std::optional<std::string> locale);
  ~DVDateFormatter() override;

  const std::string& pattern() const { return pattern_; }
  std::string stringFromDate(DVDate date) const;
  // Parses the whole text with the pattern; null when it does not match.
  std::optional<DVDate> dateFromString(std::string_view text) const;
  std::optional<std::string> stringForValue(const DVFormattable& value) const override;

 private:
  icu::DateFormat& formatFor(std::string& localeName) const;  // called under the lock

  const std::string pattern_;
  const std::optional<std::string> zoneId_;
  mutable std::unique_ptr<icu::TimeZone> zone_;
  const std::optional<std::string> locale_;
  mutable std::mutex mutex_;
  mutable std::string cachedLocale_;
  mutable std::unique_ptr<icu::DateFormat> cached_;
  // The last dates formatted, each in the locale it was formatted in: a page formats its dates for its
  // height, its layout and each paint, and ICU copies its calendar for every formatting. A few are kept,
  // since one page shows several dates through one formatter (an advert's and its seller's).
  struct Formatted {
    DVDate date;
    std::string locale;
    std::string text;
  };
  static constexpr std::size_t kKeptFormatted = 4;
  mutable std::array<std::optional<Formatted>, kKeptFormatted> recentlyFormatted_;
  mutable std::size_t nextKept_ = 0;
};

// The decimal style number formatter of a locale (ICU's default locale at the time of formatting
// when none is given).
class DVNumberFormatter : public DVFormatter {
 public:
  explicit DVNumberFormatter(std::optional<std::string> locale = std::nullopt);
  ~DVNumberFormatter() override;

  std::string stringFromNumber(double value) const;
  std::string stringFromInteger(std::int64_t value) const;
  std::optional<std::string> stringForValue(const DVFormattable& value) const override;

 private:
  icu::NumberFormat* formatFor() const;  // called under the lock

  const std::optional<std::string> locale_;
  mutable std::mutex mutex_;
  mutable std::string cachedLocale_;
  mutable std::unique_ptr<icu::NumberFormat> cached_;
};

}  // namespace kit
