/*
 * Checks the hand-written HTTP date formatter two ways for each of several instants: against a
 * fixed expected string, and against the locale-aware header date formatter from the shared
 * formatters provider. The cases are run as one parameterised test, and each case is named after
 * its `name` field.
 */
#include "kit/formatters/HttpDate.h"

#include <gtest/gtest.h>

#include "kit/formatters/DVCommonFormattersProvider.h"

namespace {

using Clock = std::chrono::system_clock;

// Builds an instant from whole seconds since the system clock's epoch plus a millisecond offset.
// The offset lets a case check that fractions of a second are dropped.
Clock::time_point at(std::int64_t seconds, int millis = 0) {
  return Clock::time_point(std::chrono::seconds(seconds)) + std::chrono::milliseconds(millis);
}

struct DateCase {
  const char* name;
  Clock::time_point instant;
  const char* expected;
};

class HttpDateTest : public ::testing::TestWithParam<DateCase> {};

// The hand-written formatter must give exactly what the locale-aware one gives.
TEST_P(HttpDateTest, MatchesTheLocaleFormatter) {
  const auto& c = GetParam();
  EXPECT_EQ(kit::formatHttpDate(c.instant), c.expected);
  // The instant is floored to the provider's date duration before it is formatted, so both
  // formatters are given the same truncated value.
  const auto icu = kit::DVCommonFormattersProvider::sharedDVCommonFormattersProvider()
                       .httpHeaderDateFormatter()
                       ->stringFromDate(std::chrono::floor<kit::DVDate::duration>(c.instant));
  EXPECT_EQ(kit::formatHttpDate(c.instant), icu);
}

INSTANTIATE_TEST_SUITE_P(
    Instants, HttpDateTest,
    ::testing::Values(DateCase{"SigningVector", at(1425200700), "Sun, 01 Mar 2015 09:05:00 GMT"},
                      DateCase{"SingleDigitDayAndMonth", at(1233446400 + 3723), "Sun, 01 Feb 2009 01:02:03 GMT"},
                      DateCase{"LastSecondOfAYear", at(1703980800 + 86399), "Sun, 31 Dec 2023 23:59:59 GMT"},
                      DateCase{"FirstSecondOfAYear", at(1704067200), "Mon, 01 Jan 2024 00:00:00 GMT"},
                      DateCase{"LeapDay", at(1709164800 + 43200), "Thu, 29 Feb 2024 12:00:00 GMT"},
                      DateCase{"FractionsTruncated", at(1425200700, 999), "Sun, 01 Mar 2015 09:05:00 GMT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
