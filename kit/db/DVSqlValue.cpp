/*
 * Converts dates to and from REAL seconds and gives the converted reads of DVSqlValue. Each read
 * switches on the stored type: numbers convert between each other with saturation, while text and
 * blobs are parsed as leading decimal numbers, so a value can be read as any type. Date conversion
 * refuses seconds that would overflow the microsecond count.
 */
#include "kit/db/DVSqlValue.h"

#include <cmath>
#include <cstdlib>

namespace kit {

double DVDateToSeconds(DVDate date) {
  // Fractions stay: one and a half seconds after 1970 gives 1.5.
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

std::optional<DVDate> DVDateFromSeconds(double secondsSince1970) {
  // Within the microseconds a 64-bit count holds, with room to spare for rounding.
  constexpr double kLimit = 9.0e12;
  // Example: 9.0e12 seconds is 9.0e18 microseconds, just below the largest 64-bit count of about
  // 9.22e18, so anything larger, as well as NaN or infinity, gives null instead of a wrapped date.
  if (!std::isfinite(secondsSince1970) || std::abs(secondsSince1970) > kLimit) return std::nullopt;
  // The cast to microseconds truncates toward zero, so 1.0000015 seconds becomes 1,000,001
  // microseconds.
  return DVDate(std::chrono::duration_cast<DVDate::duration>(std::chrono::duration<double>(secondsSince1970)));
}

std::int64_t DVSqlValue::integerValue() const {
  switch (type()) {
    case Type::Null:
      return 0;
    case Type::Integer:
      return std::get<std::int64_t>(value_);
    case Type::Real: {
      const double d = std::get<double>(value_);
      if (!std::isfinite(d)) return 0;
      // Doubles at or past the 64-bit range saturate to its ends, because casting them would be
      // undefined; NaN and infinity read as 0.
      if (d >= 9.2233720368547758e18) return INT64_MAX;
      if (d <= -9.2233720368547758e18) return INT64_MIN;
      return static_cast<std::int64_t>(d);
    }
    case Type::Text:
      // Parses a leading base-10 integer after optional blanks: "42abc" gives 42, and "abc" or ""
      // give 0.
      return std::strtoll(std::get<std::string>(value_).c_str(), nullptr, 10);
    case Type::Blob: {
      const auto& b = std::get<DVBlob>(value_);
      // The blob bytes are copied into a string first, so the parse has a terminating zero to stop
      // at.
      return std::strtoll(std::string(b.begin(), b.end()).c_str(), nullptr, 10);
    }
  }
  return 0;
}

double DVSqlValue::doubleValue() const {
  switch (type()) {
    case Type::Null:
      return 0;
    case Type::Integer:
      return static_cast<double>(std::get<std::int64_t>(value_));
    case Type::Real:
      return std::get<double>(value_);
    case Type::Text:
      // Parses the longest leading number, so "3.5 kg" gives 3.5 and text without a number gives
      // 0.
      return std::strtod(std::get<std::string>(value_).c_str(), nullptr);
    case Type::Blob: {
      const auto& b = std::get<DVBlob>(value_);
      return std::strtod(std::string(b.begin(), b.end()).c_str(), nullptr);
    }
  }
  return 0;
}

std::optional<std::string> DVSqlValue::textValue() const {
  switch (type()) {
    case Type::Null:
      return std::nullopt;
    case Type::Integer:
      return std::to_string(std::get<std::int64_t>(value_));
    case Type::Real: {
      char buffer[64];
      // Fifteen significant digits: 0.1 prints as "0.1" and 1e20 as "1e+20".
      std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(value_));
      return std::string(buffer);
    }
    case Type::Text:
      return std::get<std::string>(value_);
    case Type::Blob: {
      const auto& b = std::get<DVBlob>(value_);
      return std::string(b.begin(), b.end());
    }
  }
  return std::nullopt;
}

std::optional<DVBlob> DVSqlValue::blobValue() const {
  if (type() == Type::Null) return std::nullopt;
  // A stored blob is returned as it is; every other non-NULL type goes through its text form,
  // which for these types is never null.
  if (const auto* b = blob()) return *b;
  auto text = textValue();
  return DVBlob(text->begin(), text->end());
}

}  // namespace kit
