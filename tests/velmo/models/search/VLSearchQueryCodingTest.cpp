/*
 * Covers the text helpers behind the search identity: percent encoding and decoding, splitting and
 * joining on a separator, strict and lenient number readers, the first-character boolean reader,
 * and the shortest number text that still reads back to the same value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "velmo/models/search/VLSearchQueryCoding.h"

// Only A–Z, a–z, 0–9, '-', '.' and '~' stay as they are. Everything else, underscore and comma
// included, is written as %XX in uppercase hex, one escape per UTF-8 byte. Decoding must give back
// the original text.
TEST(SearchQueryCoding, EncodesEverythingButUnreservedAndDecodesBack) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  const Case cases[] = {
      {"a b", "a%20b"},
      {"Haus & Garten", "Haus%20%26%20Garten"},
      {"x=y", "x%3Dy"},
      {"a,b", "a%2Cb"},
      {"a_b", "a%5Fb"},
      {"Zürich", "Z%C3%BCrich"},
      {"100%", "100%25"},
      {"a+b/c?", "a%2Bb%2Fc%3F"},
      {"AZaz09-.~", "AZaz09-.~"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::detail::percentEncode(c.text), c.encoded) << c.text;
    EXPECT_EQ(velmo::detail::percentDecode(c.encoded), c.text) << c.encoded;
  }
}

// An escape that is not '%' followed by two hex digits is kept as literal text. Lowercase hex is
// accepted, so both "%4a" and "%4A" decode to "J".
TEST(SearchQueryCoding, DecodingKeepsBrokenEscapes) {
  EXPECT_EQ(velmo::detail::percentDecode("%zz"), "%zz");
  EXPECT_EQ(velmo::detail::percentDecode("50%"), "50%");
  EXPECT_EQ(velmo::detail::percentDecode("%4"), "%4");
  EXPECT_EQ(velmo::detail::percentDecode("%4a%4A"), "JJ");
}

// Empty pieces are kept, so a trailing or doubled separator still gives three parts, and splitting
// an empty text gives one empty piece.
TEST(SearchQueryCoding, SplitKeepsEmptyPieces) {
  EXPECT_EQ(velmo::detail::split("31_1000_", '_'), (std::vector<std::string>{"31", "1000", ""}));
  EXPECT_EQ(velmo::detail::split("31__500", '_'), (std::vector<std::string>{"31", "", "500"}));
  EXPECT_EQ(velmo::detail::split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(velmo::detail::join({"a", "", "b"}, "_"), "a__b");
}

// The strict reader accepts only an optional '-' followed by digits that fit in 32 bits. The
// leading reader skips a leading blank, takes '+', stops at the first non-digit, clamps to the
// int32 limits, and gives 0 when there are no digits. The double reader takes plain decimals only
// and rejects exponents, hex, nan and inf.
TEST(SearchQueryCoding, NumberReaders) {
  struct IntCase {
    std::string text;
    std::optional<std::int32_t> strict;
    std::int32_t leading;
  };
  const IntCase ints[] = {
      {"12", 12, 12},
      {"12abc", std::nullopt, 12},
      {"abc", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"-5", -5, -5},
      {" 7", std::nullopt, 7},
      {"+3", std::nullopt, 3},
      {"99999999999", std::nullopt, std::numeric_limits<std::int32_t>::max()},
      {"-99999999999", std::nullopt, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : ints) {
    EXPECT_EQ(velmo::detail::parseStrictInt(c.text), c.strict) << c.text;
    EXPECT_EQ(velmo::detail::leadingIntValue(c.text), c.leading) << c.text;
  }

  struct DoubleCase {
    std::string text;
    std::optional<double> value;
  };
  const DoubleCase doubles[] = {{"1000", 1000.0}, {"2.5", 2.5}, {"-1", -1.0}, {"", std::nullopt},
                                {"1e3", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
                                {"0x10", std::nullopt}, {"1.2.3", std::nullopt}, {".", std::nullopt}};
  for (const auto& c : doubles) EXPECT_EQ(velmo::detail::parseStrictDouble(c.text), c.value) << c.text;
}

// Only the first character counts. A digit from 1 to 9, or t, T, y or Y, means true. An empty
// text, '0', a blank, a sign, or any other letter means false.
TEST(SearchQueryCoding, BooleanReaderLooksAtTheFirstCharacter) {
  for (const char* yes : {"1", "9", "true", "True", "yes", "Y", "t"})
    EXPECT_TRUE(velmo::detail::leadingBoolValue(yes)) << yes;
  for (const char* no : {"", "0", "false", "no", "N", " 1", "-1"})
    EXPECT_FALSE(velmo::detail::leadingBoolValue(no)) << no;
}

// The output has no exponent and no trailing zeros, and parsing it back gives the exact same
// double.
TEST(SearchQueryCoding, ShortestNumberText) {
  EXPECT_EQ(velmo::detail::shortestNumberText(1500), "1500");
  EXPECT_EQ(velmo::detail::shortestNumberText(2.5), "2.5");
  EXPECT_EQ(velmo::detail::shortestNumberText(0.1), "0.1");
  EXPECT_EQ(velmo::detail::shortestNumberText(10000000), "10000000");
  EXPECT_EQ(velmo::detail::parseStrictDouble(velmo::detail::shortestNumberText(1234.5678)), 1234.5678);
}
