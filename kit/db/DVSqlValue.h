#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {

// Bytes of a BLOB column.
using DVBlob = std::vector<std::uint8_t>;
// A point in time; stored as a REAL number of seconds since 1970-01-01 00:00 UTC. Counted in microseconds,
// not in the system clock's nanoseconds, whose 64 bits end in 1677 and 2262: every day of the years 1 to
// 9999 (and far beyond) is a date, so that a day an advert names is never wrapped into another.
using DVDate = std::chrono::sys_time<std::chrono::microseconds>;

// A system clock time (`std::chrono::system_clock::now()`) as a date.
inline DVDate DVDateOf(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<DVDate::duration>(time);
}

double DVDateToSeconds(DVDate date);
// The date of a number of seconds; null for one that is not finite or lies beyond what a date holds
// (about 290,000 years either side of 1970).
std::optional<DVDate> DVDateFromSeconds(double secondsSince1970);

// One value bound to a statement or read from a row. Booleans are stored as integers, dates as
// REAL seconds since 1970, an empty std::optional as NULL. An empty blob stays a (zero-length) blob.
class DVSqlValue {
 public:
  enum class Type { Null, Integer, Real, Text, Blob };

  DVSqlValue() = default;
  DVSqlValue(std::nullptr_t) {}
  DVSqlValue(bool value) : value_(static_cast<std::int64_t>(value ? 1 : 0)) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  DVSqlValue(T value) : value_(static_cast<std::int64_t>(value)) {}
  template <std::floating_point T>
  DVSqlValue(T value) : value_(static_cast<double>(value)) {}
  DVSqlValue(std::string value) : value_(std::move(value)) {}
  DVSqlValue(std::string_view value) : value_(std::string(value)) {}
  DVSqlValue(const char* value) {
    if (value) value_ = std::string(value);
  }
  DVSqlValue(DVBlob value) : value_(std::move(value)) {}
  DVSqlValue(DVDate date) : value_(DVDateToSeconds(date)) {}
  template <class T>
  DVSqlValue(const std::optional<T>& value) {
    if (value) *this = DVSqlValue(*value);
  }

  Type type() const { return static_cast<Type>(value_.index()); }
  bool isNull() const { return type() == Type::Null; }

  // Converted reads, in the manner of SQLite's own column conversions (text parsed as a number, etc.).
  std::int64_t integerValue() const;
  double doubleValue() const;
  std::optional<std::string> textValue() const;  // null for NULL
  std::optional<DVBlob> blobValue() const;       // null for NULL

  // Direct access without conversion; null when the value has another type.
  const std::string* text() const { return std::get_if<std::string>(&value_); }
  const DVBlob* blob() const { return std::get_if<DVBlob>(&value_); }

  bool operator==(const DVSqlValue& other) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, DVBlob> value_;
};

// Positional arguments ("?" placeholders, in order).
using DVSqlArguments = std::vector<DVSqlValue>;
// Named parameters: keys are the placeholder names without their leading ':' (or '@', '$').
using DVSqlParameters = std::map<std::string, DVSqlValue, std::less<>>;

}  // namespace kit
