#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/formatters/DVFormatters.h"

namespace app {

// A day of the calendar as an advert's date attribute holds it: midnight GMT of that day, the form of the
// back-end's dates. A member types it as the app shows dates in every language, "dd.MM.yyyy" (a day or
// month of one digit too), or as "yyyy-MM-dd", any day of the years 0001 to 9999 (the Gregorian calendar
// throughout); the insertion form keeps it as "yyyy-MM-dd".
class CalendarDate {
 public:
  // The day a text names, or null for any other text (31.02.2027 included).
  static std::optional<kit::DVDate> fromText(std::string_view text);
  // "yyyy-MM-dd" of the date's day in GMT.
  static std::string isoText(kit::DVDate date);
  // "dd.MM.yyyy" of the date's day in GMT.
  static std::string shownText(kit::DVDate date);
};

}  // namespace app
