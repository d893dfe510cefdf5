/*
 * Writes an instant as an IMF-fixdate text: its whole seconds are split into UTC calendar parts
 * with gmtime_r and printed with fixed English day and month names.
 */
#include "kit/formatters/HttpDate.h"

#include <cstdio>
#include <ctime>

namespace kit {

std::string formatHttpDate(std::chrono::system_clock::time_point instant) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Whole seconds toward the past, also before 1970.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[40];
  // The parts index the name tables directly, since tm_wday 0 is Sunday and tm_mon 0 is January;
  // tm_year counts from 1900.
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday], parts.tm_mday,
                kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace kit
