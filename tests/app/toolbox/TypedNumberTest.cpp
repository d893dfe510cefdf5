// Numbers as members type them into the insertion form and give them to kivano-cli: either decimal mark in
// every language, a blank or an apostrophe between groups of three, the app's own "12.-", and a verdict
// instead of a silently changed value.

#include "app/toolbox/TypedNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"

namespace {

using app::TypedNumber;
using Verdict = TypedNumber::Verdict;

constexpr TypedNumber::Bounds kPrice{0, 10000000};
constexpr TypedNumber::Bounds kLivingSpace{0, 1000};

struct ReadCase {
  const char* text;
  bool whole;
  std::optional<TypedNumber::Bounds> bounds;
  Verdict verdict;
  double value;
};

TEST(TypedNumberTest, ATextKeepsTheValueItWasTypedWithOrIsRefusedAsItStands) {
  const ReadCase cases[] = {
      // Either mark is the decimal mark; the apostrophe groups thousands.
      {"12,50", false, kPrice, Verdict::Number, 12.5},
      {"12.50", false, kPrice, Verdict::Number, 12.5},
      {"1'250", false, kPrice, Verdict::Number, 1250},
      {"1\u2019250.50", false, kPrice, Verdict::Number, 1250.5},
      {"1\u2019250,50", false, kPrice, Verdict::Number, 1250.5},
      {"10'000'000", false, kPrice, Verdict::Number, 10000000},
      {"1250", false, kPrice, Verdict::Number, 1250},
      {",5", false, kPrice, Verdict::Number, 0.5},
      {"12.", false, kPrice, Verdict::Number, 12},
      {" 7 ", true, std::nullopt, Verdict::Number, 7},
      {"", false, kPrice, Verdict::Number, 0},
      {"  ", true, kLivingSpace, Verdict::Number, 0},
      {"\u00A0", true, kLivingSpace, Verdict::Number, 0},
      // A blank groups thousands as well, in every language: a space, a no-break space, a narrow one.
      {"1 250", false, kPrice, Verdict::Number, 1250},
      {"1 250,50", false, kPrice, Verdict::Number, 1250.5},
      {"1 250.50", false, kPrice, Verdict::Number, 1250.5},
      {"1\u00A0250", false, kPrice, Verdict::Number, 1250},
      {"1\u202F250,50", false, kPrice, Verdict::Number, 1250.5},
      {"10 000 000", false, kPrice, Verdict::Number, 10000000},
      {"1 234 567.89", false, std::nullopt, Verdict::Number, 1234567.89},
      {"  1 250  ", false, kPrice, Verdict::Number, 1250},
      {"\u202F1 250\u00A0", false, kPrice, Verdict::Number, 1250},
      {"1250 ", false, kPrice, Verdict::Number, 1250},
      // A whole amount as the app writes prices, "CHF 12.-".
      {"12.-", false, kPrice, Verdict::Number, 12},
      {"12,-", false, kPrice, Verdict::Number, 12},
      {"12.\u2013", false, kPrice, Verdict::Number, 12},
      {"1 250.-", false, kPrice, Verdict::Number, 1250},
      {"1'250.- ", false, kPrice, Verdict::Number, 1250},
      {"85.-", true, kLivingSpace, Verdict::Number, 85},
      {"+5", false, kPrice, Verdict::Number, 5},
      // A whole number with a fraction of nothing is whole.
      {"85", true, kLivingSpace, Verdict::Number, 85},
      {"85,0", true, kLivingSpace, Verdict::Number, 85},
      // Refused, never multiplied or cut.
      {"85.5", true, kLivingSpace, Verdict::NotWhole, 85.5},
      {"85,5", true, kLivingSpace, Verdict::NotWhole, 85.5},
      {"1001", true, kLivingSpace, Verdict::OutOfRange, 1001},
      {"1 001", true, kLivingSpace, Verdict::OutOfRange, 1001},
      {"10000000.01", false, kPrice, Verdict::OutOfRange, 10000000.01},
      {"12345678901234567890", false, kPrice, Verdict::OutOfRange, 12345678901234567890.0},
      {"-5", false, kPrice, Verdict::OutOfRange, -5},
      {"-5", false, std::nullopt, Verdict::Number, -5},
      // Not numbers as they stand: marks in the wrong places, other characters.
      {"12'50", false, kPrice, Verdict::Unreadable, 0},
      {"1234'567", false, kPrice, Verdict::Unreadable, 0},
      {"1'2345", false, kPrice, Verdict::Unreadable, 0},
      {"1'234'", false, kPrice, Verdict::Unreadable, 0},
      {"'123", false, kPrice, Verdict::Unreadable, 0},
      {"12,5,0", false, kPrice, Verdict::Unreadable, 0},
      {"12.5,0", false, kPrice, Verdict::Unreadable, 0},
      {"1,250.50", false, kPrice, Verdict::Unreadable, 0},
      {"1.250,50", false, kPrice, Verdict::Unreadable, 0},
      {"12,5'0", false, kPrice, Verdict::Unreadable, 0},
      {"12 50", false, kPrice, Verdict::Unreadable, 0},
      {"1 25", false, kPrice, Verdict::Unreadable, 0},
      {"1234 567", false, kPrice, Verdict::Unreadable, 0},
      {"1  250", false, kPrice, Verdict::Unreadable, 0},
      {"1 250 5", false, kPrice, Verdict::Unreadable, 0},
      {"1'250 000", false, kPrice, Verdict::Unreadable, 0},
      {"1 250'000", false, kPrice, Verdict::Unreadable, 0},
      {"1 250,5 0", false, kPrice, Verdict::Unreadable, 0},
      {"- 5", false, kPrice, Verdict::Unreadable, 0},
      {"--5", false, kPrice, Verdict::Unreadable, 0},
      {"-", false, kPrice, Verdict::Unreadable, 0},
      {",", false, kPrice, Verdict::Unreadable, 0},
      {".", false, kPrice, Verdict::Unreadable, 0},
      {".-", false, kPrice, Verdict::Unreadable, 0},
      {"12.50-", false, kPrice, Verdict::Unreadable, 0},
      {"12.--", false, kPrice, Verdict::Unreadable, 0},
      {"12.-5", false, kPrice, Verdict::Unreadable, 0},
      {"12-", false, kPrice, Verdict::Unreadable, 0},
      {"ca. 500", false, kPrice, Verdict::Unreadable, 0},
      {"500 CHF", false, kPrice, Verdict::Unreadable, 0},
      {"CHF 1 250.-", false, kPrice, Verdict::Unreadable, 0},
      {"Fr. 12.-", false, kPrice, Verdict::Unreadable, 0},
      {"1e3", false, kPrice, Verdict::Unreadable, 0},
      {"1e5", false, kPrice, Verdict::Unreadable, 0},
      {"inf", false, std::nullopt, Verdict::Unreadable, 0},
      {"0x1p3", false, std::nullopt, Verdict::Unreadable, 0},
      {"25x0", false, kPrice, Verdict::Unreadable, 0},
      {"1\t250", false, kPrice, Verdict::Unreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.whole ? " (whole)" : ""));
    const auto reading = TypedNumber::read(c.text, c.whole, c.bounds);
    EXPECT_EQ(reading.verdict, c.verdict);
    if (c.verdict != Verdict::Unreadable) {
      EXPECT_DOUBLE_EQ(reading.value, c.value);
    }
  }
}

// A form says a text is refused only once no more typing can make it a number.
TEST(TypedNumberTest, WhileTypedAnyBeginningOfANumberMayStand) {
  for (const char* typing : {"",     "-",      "+",   "12,", "12.",  "1'",    "1'2",     "1\u2019",
                             "85.5", "1'234,", "12 ", "1 2", "1 25", "12 50", "1\u00A0", ",",
                             "12.-", "12.- ",  "12",  "-12", "12,5", " 7",    "1'250",   "-0.5"})
    EXPECT_TRUE(TypedNumber::isBeginning(typing)) << typing;
  for (const char* typing :
       {"x",      "12a", "1234'", "1'2345", "1'2,", "12,5,",   "12.5.", "'",  "e",   "ca",    "ca. 5",
        "1,250.", "1e",  "500 C", "1  2",   "12 ,", "1'250 0", "1 25 ", "- ", "inf", "0x1p3", "1.2.3"})
    EXPECT_FALSE(TypedNumber::isBeginning(typing)) << typing;
}

TEST(TypedNumberTest, TheCataloguesRangesAreTheBounds) {
  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  context.withDatabases().withLanguage(1);
  const auto price = TypedNumber::catalogueBounds(1);
  ASSERT_TRUE(price);
  EXPECT_DOUBLE_EQ(price->min, 0);
  EXPECT_DOUBLE_EQ(price->max, 10000000);
  const auto space = TypedNumber::catalogueBounds(29);
  ASSERT_TRUE(space);
  EXPECT_DOUBLE_EQ(space->max, 1000);
  EXPECT_FALSE(TypedNumber::catalogueBounds(207)) << "a choice has no range";
  EXPECT_FALSE(TypedNumber::catalogueBounds(999999));
  EXPECT_EQ(TypedNumber::boundText(10000000, 1), "10\u2019000\u2019000");
  EXPECT_EQ(TypedNumber::boundText(2025, 4), "2025") << "a year is not grouped";
}

}  // namespace
