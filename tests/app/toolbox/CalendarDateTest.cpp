/*
 * Checks that CalendarDate reads a calendar day only in the app's day.month.year form or in ISO
 * year-month-day, and writes it back in either form. fromText gives nullopt for anything else: a
 * two-digit year, other separators, a trailing dot, a three-digit day, or a day that does not
 * exist. Surrounding spaces are allowed, and one-digit day and month are allowed in the dotted
 * form only. isoText and shownText drop the time of day. The second test feeds each writer's
 * output back into fromText, so reader and writers must agree for every year from 1 to 9999.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/toolbox/CalendarDate.h"

namespace app {
namespace {

using namespace std::chrono;

// Builds each expected value from numbers through std::chrono's year/month/day at midnight, so an
// expectation never depends on the text parsing under test.
kit::DVDate day(int y, unsigned m, unsigned d) { return kit::DVDate(sys_days(year(y) / month(m) / d)); }

// A row whose read is nullopt must be refused. The four-digit year is required, but leading zeros
// in it are accepted, as "1.3.0999" reading as year 999 shows.
TEST(CalendarDate, ADayIsReadAsTheAppShowsDatesOrAsIsoAndNothingElse) {
  const struct {
    const char* text;
    std::optional<kit::DVDate> read;
  } cases[] = {
      {"01.03.2027", day(2027, 3, 1)},
      {"1.3.2027", day(2027, 3, 1)},
      {" 29.02.2028 ", day(2028, 2, 29)},
      {"2027-03-01", day(2027, 3, 1)},
      {"31.12.1999", day(1999, 12, 31)},
      {"29.02.2027", std::nullopt},  // no leap year
      {"31.04.2027", std::nullopt},
      {"00.03.2027", std::nullopt},
      {"01.13.2027", std::nullopt},
      {"01.03.27", std::nullopt},
      {"01/03/2027", std::nullopt},
      {"2027-3-1", std::nullopt},
      {"2027.03.01", std::nullopt},
      {"01.03.2027.", std::nullopt},
      {"01.03.-2027", std::nullopt},
      {"1.3.0999", day(999, 3, 1)},
      {"001.03.2027", std::nullopt},
      {"", std::nullopt},
      {"ab 1. März", std::nullopt},
      // Every day of the years 0001 to 9999, the Gregorian calendar throughout; no other year.
      {"01.01.0001", day(1, 1, 1)},
      {"0001-01-01", day(1, 1, 1)},
      {"29.02.1600", day(1600, 2, 29)},
      {"29.02.1700", std::nullopt},  // a Julian leap day only
      {"12.04.2262", day(2262, 4, 12)},
      {"01.01.2300", day(2300, 1, 1)},
      {"31.12.9999", day(9999, 12, 31)},
      {"9999-12-31", day(9999, 12, 31)},
      {"01.01.0000", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"01.01.10000", std::nullopt},
      {"10000-01-01", std::nullopt},
  };
  // Quotes the input in the failure message so that surrounding spaces and the empty string stay
  // visible.
  for (const auto& c : cases) EXPECT_EQ(CalendarDate::fromText(c.text), c.read) << '"' << c.text << '"';
}

TEST(CalendarDate, ADayIsKeptAsIsoAndShownAsTheAppShowsDatesWhateverItsTimeOfDay) {
  // At 14:30 on the day, both writers must still give only that date, and reading the ISO text
  // back must give midnight of it.
  const auto afternoon = day(2027, 3, 1) + hours(14) + minutes(30);
  EXPECT_EQ(CalendarDate::isoText(afternoon), "2027-03-01");
  EXPECT_EQ(CalendarDate::shownText(afternoon), "01.03.2027");
  EXPECT_EQ(CalendarDate::fromText(CalendarDate::isoText(afternoon)), day(2027, 3, 1));
  EXPECT_EQ(CalendarDate::fromText(CalendarDate::shownText(day(2028, 2, 29))), day(2028, 2, 29));
  // Far days come back as themselves, never wrapped into another century.
  for (const auto far : {day(1, 1, 1), day(1600, 2, 29), day(2300, 1, 1), day(9999, 12, 31)}) {
    // Each far day goes out and back through both forms and must compare equal to itself.
    EXPECT_EQ(CalendarDate::fromText(CalendarDate::isoText(far)), far) << CalendarDate::isoText(far);
    EXPECT_EQ(CalendarDate::fromText(CalendarDate::shownText(far)), far) << CalendarDate::shownText(far);
  }
  // Pins the exact text as well, because a round trip alone would still pass if the writers and
  // the reader shifted the year in the same way.
  EXPECT_EQ(CalendarDate::isoText(day(2300, 1, 1)), "2300-01-01");
  // Year 1 is written padded to four digits, which the dotted reader needs since it refuses
  // shorter years.
  EXPECT_EQ(CalendarDate::shownText(day(1, 1, 1)), "01.01.0001");
}

}  // namespace
}  // namespace app
