/*
 * Tests DVCommonFormattersProvider: HTTP and RFC 3339 dates that ignore ICU's default locale and
 * zone, and local date formatters that read the zone at creation and the locale when formatting.
 * Further tests cover years 1 to 9999, dispatch of boolean and number formatting, the per-property
 * registry, and static helpers for emails, phone digits, query strings, JSON nulls and calendar
 * weeks. ScopedIcuDefaults sets ICU's process-wide defaults for one test and restores them
 * afterwards. The last test uses the shared instance from several threads.
 */
#include "kit/formatters/DVCommonFormattersProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <nlohmann/json.hpp>

using kit::DVCommonFormattersProvider;
using kit::DVDate;
using kit::DVFormattable;

namespace {

// 2015-03-01 09:05:00 UTC
const kit::DVDate kSample = kit::DVDate(std::chrono::seconds(1425200700));

// Puts ICU's default locale and time zone back after a test changes them.
class ScopedIcuDefaults {
 public:
  // createDefault hands back a zone the caller owns. The destructor returns it to ICU through
  // adoptDefault, which takes ownership, so zone_ is never deleted here.
  ScopedIcuDefaults(const char* locale, const char* zone)
      : locale_(icu::Locale::getDefault()), zone_(icu::TimeZone::createDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
  }
  ~ScopedIcuDefaults() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale_, status);
    icu::TimeZone::adoptDefault(zone_);
  }

 private:
  icu::Locale locale_;
  icu::TimeZone* zone_;
};

TEST(DVCommonFormattersProviderTest, HttpAndApiDatesIgnoreDeviceLocaleAndZone) {
  ScopedIcuDefaults defaults("de_CH", "Asia/Tokyo");
  DVCommonFormattersProvider provider;
  // The HTTP date keeps English names and GMT even though the defaults are de_CH and Tokyo.
  EXPECT_EQ(provider.httpHeaderDateFormatter()->stringFromDate(kSample), "Sun, 01 Mar 2015 09:05:00 GMT");
  EXPECT_EQ(provider.rfc3339DateFormatter()->stringFromDate(kSample), "2015-03-01T09:05:00");
  EXPECT_EQ(provider.rfc3339DateFormatter()->dateFromString("2015-03-01T09:05:00"), kSample);
  // The RFC 3339 parser refuses a space in place of the 'T'.
  EXPECT_EQ(provider.rfc3339DateFormatter()->dateFromString("2015-03-01 09:05:00"), std::nullopt);
}

// A date of any year from 1 to 9999 is written and read as the day it is: the date's microseconds never
// wrap (the clock's nanoseconds end in 1677 and 2262) and every year is Gregorian (ICU's default calendar
// counts the days before 15 October 1582 as Julian ones).
TEST(DVCommonFormattersProviderTest, DatesOfEveryYearFrom1To9999KeepTheirDay) {
  using namespace std::chrono;
  // The GMT zone makes the shown local day equal to the UTC day of each case.
  ScopedIcuDefaults defaults("de_CH", "GMT");
  DVCommonFormattersProvider provider;
  const struct {
    DVDate date;
    const char* api;
    const char* shown;
  } cases[] = {
      {DVDate(sys_days(year(1) / 1 / 1)), "0001-01-01T00:00:00", "01.01.0001"},
      {DVDate(sys_days(year(1582) / 10 / 4)), "1582-10-04T00:00:00", "04.10.1582"},
      {DVDate(sys_days(year(1600) / 2 / 29)) + hours(12), "1600-02-29T12:00:00", "29.02.1600"},
      {DVDate(sys_days(year(1677) / 1 / 1)), "1677-01-01T00:00:00", "01.01.1677"},
      {DVDate(sys_days(year(2262) / 4 / 12)), "2262-04-12T00:00:00", "12.04.2262"},
      {DVDate(sys_days(year(2300) / 1 / 1)), "2300-01-01T00:00:00", "01.01.2300"},
      {DVDate(sys_days(year(9999) / 12 / 31)) + hours(23) + minutes(59) + seconds(59), "9999-12-31T23:59:59",
       "31.12.9999"},
  };
  // Each case is written, parsed back to the same instant, and shown as a de_CH short date.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.api);
    EXPECT_EQ(provider.rfc3339DateFormatter()->stringFromDate(c.date), c.api);
    EXPECT_EQ(provider.rfc3339DateFormatter()->dateFromString(c.api), c.date);
    EXPECT_EQ(provider.shortDateFormatter()->stringFromDate(c.date), c.shown);
  }
}

TEST(DVCommonFormattersProviderTest, LocalFormattersUseZoneOfCreationAndLocalizedMonths) {
  ScopedIcuDefaults defaults("de_CH", "Asia/Tokyo");
  DVCommonFormattersProvider provider;  // zone read now: Tokyo, UTC+9
  const struct {
    kit::DVCommonFormattersProvider::DateFormatterPtr formatter;
    const char* expected;
  } cases[] = {
      {provider.sortableDateFormatter(), "20150301"},
      {provider.shortDateFormatter(), "01.03.2015"},
      {provider.shortStyleDateFormatter(), "01. M\xC3\xA4rz 2015"},
      {provider.shortDateAndTimeFormatter(), "01.03.2015 18:05:00"},
      {provider.veryShortDateAndTimeFormatter(), "01.03.15 18:05:00"},
  };
  // 09:05 UTC plus nine hours in Tokyo gives 18:05 on the same day. The pattern is printed on
  // failure to show which formatter differed.
  for (const auto& c : cases) EXPECT_EQ(c.formatter->stringFromDate(kSample), c.expected) << c.formatter->pattern();

  // A later change of the device's zone is not followed; the locale is read at formatting time.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("fr_CH"), status);
  // The month name follows the new fr_CH locale, while the time stays 18:05, showing that the
  // Tokyo zone was fixed at creation.
  EXPECT_EQ(provider.shortStyleDateFormatter()->stringFromDate(kSample), "01. mars 2015");
  EXPECT_EQ(provider.shortDateAndTimeFormatter()->stringFromDate(kSample), "01.03.2015 18:05:00");
  // Dates in turn on one formatter: each its own text, also with more dates in turn than are kept.
  const auto dayAfter = kSample + std::chrono::hours(24);
  EXPECT_EQ(provider.shortDateAndTimeFormatter()->stringFromDate(dayAfter), "02.03.2015 18:05:00");
  EXPECT_EQ(provider.shortDateAndTimeFormatter()->stringFromDate(kSample), "01.03.2015 18:05:00");
  EXPECT_EQ(provider.shortStyleDateFormatter()->stringFromDate(dayAfter), "02. mars 2015");
  // Seven different dates, three rounds over: each round must produce every text again, day + 1
  // giving "01" to "07".
  for (int round = 0; round < 3; ++round) {
    for (int day = 0; day < 7; ++day) {
      const auto date = kSample + std::chrono::hours(24 * day);
      EXPECT_EQ(provider.shortDateFormatter()->stringFromDate(date), "0" + std::to_string(day + 1) + ".03.2015");
    }
  }
  // A kept text is not given back once the device's language has changed.
  EXPECT_EQ(provider.shortStyleDateFormatter()->stringFromDate(kSample), "01. mars 2015");
  // After the switch to it_CH, both dates get the Italian month name rather than a French text
  // kept from before.
  icu::Locale::setDefault(icu::Locale("it_CH"), status);
  EXPECT_EQ(provider.shortStyleDateFormatter()->stringFromDate(kSample), "01. marzo 2015");
  EXPECT_EQ(provider.shortStyleDateFormatter()->stringFromDate(dayAfter), "02. marzo 2015");
}

TEST(DVCommonFormattersProviderTest, BooleanAndOtherFormatters) {
  DVCommonFormattersProvider provider;
  const auto boolean = provider.booleanFormatter();
  // Integers above zero give "yes", zero and negatives give "no", a double 0.5 gives "no", and an
  // empty value gives nullopt.
  EXPECT_EQ(provider.formatter(boolean, DVFormattable(std::int64_t{2})), "yes");
  EXPECT_EQ(provider.formatter(boolean, DVFormattable(std::int64_t{1})), "yes");
  EXPECT_EQ(provider.formatter(boolean, DVFormattable(std::int64_t{0})), "no");
  EXPECT_EQ(provider.formatter(boolean, DVFormattable(std::int64_t{-1})), "no");
  EXPECT_EQ(provider.formatter(boolean, DVFormattable(0.5)), "no");
  EXPECT_EQ(provider.formatter(boolean, DVFormattable()), std::nullopt);
  provider.setLocalizedStringForYes("ja");
  // formatterInt 3 is positive, so it gives the replaced yes text "ja".
  EXPECT_EQ(provider.formatterInt(boolean, 3), "ja");

  // Neither boolean, number nor date formatter: null.
  class Other : public kit::DVFormatter {
    std::optional<std::string> stringForValue(const DVFormattable&) const override { return std::nullopt; }
  };
  EXPECT_EQ(provider.formatter(std::make_shared<Other>(), DVFormattable(std::int64_t{1})), std::nullopt);
  EXPECT_EQ(provider.formatter(nullptr, DVFormattable(std::int64_t{1})), std::nullopt);

  auto decimal = std::make_shared<kit::DVNumberFormatter>("en_US");
  EXPECT_EQ(provider.formatterDouble(decimal, 1234.5), "1,234.5");
  // A value of the wrong kind for the formatter yields nullopt: a date for a number formatter, a
  // double for a date formatter.
  EXPECT_EQ(provider.formatter(decimal, DVFormattable(kSample)), std::nullopt);
  EXPECT_EQ(provider.formatter(provider.shortDateFormatter(), DVFormattable(1.0)), std::nullopt);
}

TEST(DVCommonFormattersProviderTest, Registry) {
  DVCommonFormattersProvider provider;
  EXPECT_EQ(provider.formatterForPropertyName("price", "VLAdvertDetail"), nullptr);
  auto first = std::make_shared<kit::DVNumberFormatter>("de_CH");
  auto second = std::make_shared<kit::DVNumberFormatter>("fr_CH");
  // Entries are keyed by property and class name together. Registering again under the same key
  // replaces the earlier formatter, and other properties stay unregistered.
  provider.registerFormatter(first, "price", "VLAdvertDetail");
  EXPECT_EQ(provider.formatterForPropertyName("price", "VLAdvertDetail"), first);
  provider.registerFormatter(second, "price", "VLAdvertDetail");
  EXPECT_EQ(provider.formatterForPropertyName("price", "VLAdvertDetail"), second);
  EXPECT_EQ(provider.formatterForPropertyName("title", "VLAdvertDetail"), nullptr);
}

TEST(DVCommonFormattersProviderTest, EmailCheck) {
  // The rejected cases cover surrounding spaces, dots at the ends or doubled, a one-label domain,
  // hyphens at label edges, an underscore in the domain, two '@' and empty text.
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"anna.muster+kivano@example.ch", true},
      {"a@b.co", true},
      {"o'neil!#$%&*/=?^_`{|}~-@mail.sub-domain.example.ch", true},
      {" anna@example.ch", false},
      {"anna@example.ch ", false},
      {"anna.example.ch", false},
      {"anna@localhost", false},
      {"anna@-example.ch", false},
      {"anna@example-.ch", false},
      {"anna@example.ch-", false},
      {".anna@example.ch", false},
      {"anna.@example.ch", false},
      {"an..na@example.ch", false},
      {"anna@example..ch", false},
      {"anna@example.ch.", false},
      {"an@na@example.ch", false},
      {"anna@exa_mple.ch", false},
      {"", false},
      {std::string(100000, 'a') + "@example.ch", false},  // bounded: refused without scanning
      {std::string(100000, 'a'), false},
  };
  for (const auto& c : cases) {
    // The message is cut to 60 characters so the 100000-character inputs do not flood the failure
    // output.
    EXPECT_EQ(DVCommonFormattersProvider::isValidEmail(c.text), c.valid) << c.text.substr(0, 60);
  }
}

TEST(DVCommonFormattersProviderTest, PhoneDigitsAndSmallConversions) {
  // Every non-digit is dropped, including '+', brackets, dots and dashes, so "+41 (0)44 123.45-67"
  // becomes "410441234567".
  EXPECT_EQ(DVCommonFormattersProvider::toPhoneNumberString("+41 (0)44 123.45-67"), "410441234567");
  EXPECT_EQ(DVCommonFormattersProvider::toPhoneNumberString("no digits"), "");
  EXPECT_EQ(DVCommonFormattersProvider::toPhoneNumberString(""), "");
  EXPECT_EQ(DVCommonFormattersProvider::base64Encode("alice:s3cret"), "YWxpY2U6czNjcmV0");

  // Pairs with an empty value, no '=' or a second '=' are dropped. A repeated key keeps its last
  // value (a = 3), and "%20" is not decoded.
  const auto parameters = DVCommonFormattersProvider::parametersFromQueryString(
      std::string("a=1&empty=&novalue&x=1=2&a=3&b=%20"));
  ASSERT_TRUE(parameters.has_value());
  EXPECT_EQ(*parameters, (std::map<std::string, std::string>{{"a", "3"}, {"b", "%20"}}));
  EXPECT_EQ(DVCommonFormattersProvider::parametersFromQueryString(std::nullopt), std::nullopt);
}

TEST(DVCommonFormattersProviderTest, NullHelpers) {
  const nlohmann::json object = {{"zero", 0}, {"zeroPointFive", 0.5}, {"one", 1}, {"empty", ""},
                                 {"text", "x"}, {"null", nullptr}, {"list", nlohmann::json::array()}};
  // A zero, 0.5, empty text, JSON null or a missing key all read as absent, while 1 and "x" are
  // kept.
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "zero"), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "zeroPointFive"), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "empty"), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "null"), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "missing"), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "one"), nlohmann::json(1));
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(object, "text"), nlohmann::json("x"));

  const nlohmann::json null = nullptr;
  const nlohmann::json emptyObject = nlohmann::json::object();
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(&null), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNull(nullptr), std::nullopt);
  // The pointer forms give nullopt for a null pointer or a JSON null, and the OrEmpty form also
  // for an empty object.
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNullOrEmpty(&emptyObject), std::nullopt);
  EXPECT_EQ(DVCommonFormattersProvider::toNilIfNullOrEmpty(&object), object);
  EXPECT_EQ(DVCommonFormattersProvider::valueOrNilIfNullForKey(object, "null"), std::nullopt);
  // Unlike toNilIfNull, this keeps a zero and drops only JSON null.
  EXPECT_EQ(DVCommonFormattersProvider::valueOrNilIfNullForKey(object, "zero"), nlohmann::json(0));
}

TEST(DVCommonFormattersProviderTest, CalendarHelpers) {
  ScopedIcuDefaults defaults("de_CH", "Europe/Zurich");
  EXPECT_EQ(DVCommonFormattersProvider::calendarWeek(kSample), 9);  // ISO week of 1 March 2015 (a Sunday)
  const kit::DVDate midnight = DVCommonFormattersProvider::dateWithoutTime(kSample);
  // Zurich is UTC+1 in winter. Local midnight is therefore 1425200700 − 32700 (09:05) − 3600 =
  // 1425164400.
  EXPECT_EQ(midnight, kit::DVDate(std::chrono::seconds(1425164400)));  // 2015-03-01 00:00 CET
}

TEST(DVCommonFormattersProviderTest, SharedFormattersAreSafeAcrossThreads) {
  auto& provider = DVCommonFormattersProvider::sharedDVCommonFormattersProvider();
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  // Four threads make 200 calls each on the one shared provider. Only the HTTP text is compared;
  // the short-date call just adds concurrent use.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (provider.httpHeaderDateFormatter()->stringFromDate(kSample) != "Sun, 01 Mar 2015 09:05:00 GMT") ++mismatches;
        provider.shortDateFormatter()->stringFromDate(kSample);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
