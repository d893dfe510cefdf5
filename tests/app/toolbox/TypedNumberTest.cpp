// Numbers as members type them into the insertion form and give them to kivano-cli: either decimal mark in
// every language, a blank or an apostrophe between groups of three, the app's own "12.-", and a verdict
// instead of a silently changed value.

#include "app/toolbox/TypedNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "app/toolbox/Helper.h"

#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"

namespace {

using app::TypedNumber;
using Verdict = TypedNumber::Verdict;

// Both ranges start at 0, so any negative reading is out of range under them.
constexpr TypedNumber::Bounds kPrice{0, 10000000};
constexpr TypedNumber::Bounds kLivingSpace{0, 1000};

// One row of the read table: whole asks for a whole number, and empty bounds skip the range check,
// so -5 is a Number there but OutOfRange under kPrice.
struct ReadCase {
  const char* text;
  bool whole;
  std::optional<TypedNumber::Bounds> bounds;
  Verdict verdict;
  double value;
};

// Refusals report NotWhole or OutOfRange with the value as read, never rounded or clamped. Groups
// after the first must have exactly three digits, use one kind of separator throughout, come only
// before the mark, and allow only one mark, so 12'50, 1 250'000 and 1,250.50 are Unreadable.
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
    // The quotes make leading and trailing blanks visible in a failure.
    SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.whole ? " (whole)" : ""));
    const auto reading = TypedNumber::read(c.text, c.whole, c.bounds);
    EXPECT_EQ(reading.verdict, c.verdict);
    // Unreadable rows list 0 only to fill the field, so their value is not compared.
    if (c.verdict != Verdict::Unreadable) {
      EXPECT_DOUBLE_EQ(reading.value, c.value);
    }
  }
}

// Read for its kind, a number has at most two digits after the mark: a price is money to the cent, the app
// shows no more of any number, and "1.250" or "1,250" may be the thousands of a member who groups with the
// mark (they were once published as CHF 1.25, and "1.000" m² as 1 m²).
TEST(TypedNumberTest, AKindTakesNoMoreDecimalsThanItHolds) {
  using Kind = TypedNumber::Kind;
  // A row read by kind: Money and Decimal take at most two digits after the mark, and Whole takes
  // at most two, all of them zero.
  struct KindCase {
    const char* text;
    Kind kind;
    Verdict verdict;
    double value;
  };
  // Digits are counted as typed, not after the value is reduced, so 12.500 reads as 12.5 yet is
  // TooManyDecimals. The decimal count is checked before wholeness, so 1,250 as Whole is
  // TooManyDecimals rather than NotWhole.
  const KindCase cases[] = {
      {"1.250", Kind::Money, Verdict::TooManyDecimals, 1.25},
      {"1,250", Kind::Money, Verdict::TooManyDecimals, 1.25},
      {"12.345", Kind::Money, Verdict::TooManyDecimals, 12.345},
      {"0.004", Kind::Money, Verdict::TooManyDecimals, 0.004},
      {"12.500", Kind::Money, Verdict::TooManyDecimals, 12.5},
      {"1'250,000", Kind::Money, Verdict::TooManyDecimals, 1250},
      {"12.34", Kind::Money, Verdict::Number, 12.34},
      {"12,5", Kind::Money, Verdict::Number, 12.5},
      {"0.05", Kind::Money, Verdict::Number, 0.05},
      {"1 250,50", Kind::Money, Verdict::Number, 1250.5},
      {"1'250.50", Kind::Money, Verdict::Number, 1250.5},
      {"12.-", Kind::Money, Verdict::Number, 12},
      {"1.000", Kind::Whole, Verdict::TooManyDecimals, 1},
      {"1,250", Kind::Whole, Verdict::TooManyDecimals, 1.25},
      {"85,0", Kind::Whole, Verdict::Number, 85},
      {"85.00", Kind::Whole, Verdict::Number, 85},
      {"85.5", Kind::Whole, Verdict::NotWhole, 85.5},
      {"1 000", Kind::Whole, Verdict::Number, 1000},
      {"3,5", Kind::Decimal, Verdict::Number, 3.5},
      {"3.25", Kind::Decimal, Verdict::Number, 3.25},
      {"3.125", Kind::Decimal, Verdict::TooManyDecimals, 3.125},
      {"1.250", Kind::Decimal, Verdict::TooManyDecimals, 1.25},
      {"ca. 500", Kind::Money, Verdict::Unreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" as kind " + std::to_string(static_cast<int>(c.kind)));
    // Every row uses kPrice, so only the kind decides between the verdicts here.
    const auto reading = TypedNumber::read(c.text, c.kind, kPrice);
    EXPECT_EQ(reading.verdict, c.verdict);
    if (c.verdict != Verdict::Unreadable) {
      EXPECT_DOUBLE_EQ(reading.value, c.value);
    }
  }
  // Out of range once the decimals are right; a search bound below 0 too.
  EXPECT_EQ(TypedNumber::read("-5", Kind::Money, TypedNumber::Bounds{0, INFINITY}).verdict, Verdict::OutOfRange);
  EXPECT_EQ(TypedNumber::read("-5", Kind::Whole, TypedNumber::Bounds{0, INFINITY}).verdict, Verdict::OutOfRange);
}

// kindOf and refusal read the field catalogue, so the test needs a data folder and a context with
// databases and language 1.
TEST(TypedNumberTest, TheLineSaysWhyAKindRefusesAText) {
  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  context.withDatabases().withLanguage(1);
  using Kind = TypedNumber::Kind;
  EXPECT_EQ(TypedNumber::kindOf(1), Kind::Money) << "the price";
  EXPECT_EQ(TypedNumber::kindOf(29), Kind::Whole) << "the living space";
  EXPECT_EQ(TypedNumber::kindOf(35), Kind::Whole) << "the mileage";
  EXPECT_EQ(TypedNumber::kindOf(28), Kind::Decimal) << "the rooms";
  // The key and what fills it in, so that each kind's line is told apart.
  const auto keys = [](const std::string& key) { return key + "[%s]"; };
  // The keys lambda appends one [%s] to a key, so each expected string shows the key with its
  // fill-in; refusal returns an empty string when the text stands.
  const auto line = [&](const char* text, Kind kind, std::optional<TypedNumber::Bounds> bounds, std::int64_t id,
                        bool typing) { return TypedNumber::refusal(text, kind, bounds, id, keys, typing); };
  // The cents and whole-groups lines are filled with 1250 in the app's number format whatever the
  // text, so the fill-in is a fixed example and not the typed value.
  const std::string grouped = app::Helper::formattedDouble(1250);
  const TypedNumber::Bounds search{0, INFINITY};
  EXPECT_EQ(line("1.250", Kind::Money, kPrice, 1, false), "apps.insertion.numbercents[" + grouped + "]");
  // A Money text with too many decimals is refused even while typing, because more digits only add
  // more decimals.
  EXPECT_EQ(line("0.004", Kind::Money, search, 1, true), "apps.insertion.numbercents[" + grouped + "]")
      << "said as it is typed: no more typing makes it an amount";
  EXPECT_EQ(line("12.34", Kind::Money, kPrice, 1, true), "");
  EXPECT_EQ(line("1.000", Kind::Whole, kLivingSpace, 29, false), "apps.insertion.numberwholegroups[" + grouped + "]");
  EXPECT_EQ(line("3.125", Kind::Decimal, std::nullopt, 28, false), "apps.insertion.numbercents[" + grouped + "]");
  // A text below the minimum gets a line that names the minimum, 0.
  EXPECT_EQ(line("-5", Kind::Money, search, 1, false), "apps.insertion.numberminimum[0]");
  EXPECT_EQ(line("-5", Kind::Whole, search, 35, true), "apps.insertion.numberminimum[0]");
  EXPECT_EQ(line("-", Kind::Whole, search, 35, true), "") << "a lone sign may still become a number";
  // While typing, 12 50 may still become 12 500; once typing is done, the line suggests the text
  // with the blank read as the decimal mark.
  EXPECT_EQ(line("12 50", Kind::Money, kPrice, 1, true), "") << "may still become 12 500";
  EXPECT_EQ(line("12 50", Kind::Money, kPrice, 1, false),
            "apps.insertion.numberrefused[12" + TypedNumber::decimalMark() + "50]");
  // The range line takes two fill-ins but the key carries one [%s], so only the minimum, 0,
  // appears.
  EXPECT_EQ(line("1001", Kind::Whole, kLivingSpace, 29, false), "apps.insertion.numberrange[0]") << "two %s";
}

// A form says a text is refused only once no more typing can make it a number.
TEST(TypedNumberTest, WhileTypedAnyBeginningOfANumberMayStand) {
  // Prefixes that more typing can turn into a number pass, even 85.5, which no kind is known here
  // to refuse, and 1 25, which may become 1 250.
  for (const char* typing : {"",     "-",      "+",   "12,", "12.",  "1'",    "1'2",     "1\u2019",
                             "85.5", "1'234,", "12 ", "1 2", "1 25", "12 50", "1\u00A0", ",",
                             "12.-", "12.- ",  "12",  "-12", "12,5", " 7",    "1'250",   "-0.5"})
    EXPECT_TRUE(TypedNumber::isBeginning(typing)) << typing;
  // Each rejected prefix breaks a rule that no further typing can mend: a letter, a group over
  // three digits, a mark after a short group, a second mark, a doubled blank, a blank after a
  // short group, or a blank after a sign.
  for (const char* typing :
       {"x",      "12a", "1234'", "1'2345", "1'2,", "12,5,",   "12.5.", "'",  "e",   "ca",    "ca. 5",
        "1,250.", "1e",  "500 C", "1  2",   "12 ,", "1'250 0", "1 25 ", "- ", "inf", "0x1p3", "1.2.3"})
    EXPECT_FALSE(TypedNumber::isBeginning(typing)) << typing;
}

// catalogueBounds reads a field's range from the catalogue; field 207, a choice, and an unknown id
// both give none.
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
