/*
 * Checks the toolbox string, list, dictionary and attributed-text helpers against tables of inputs
 * and expected outputs, calling each static helper directly with no state shared between tests.
 * Table loops stream the input into each failure message, and the uppercase test builds its
 * expectations from ICU's root locale instead of writing them out.
 */
#include "app/toolbox/StringExtended.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/DictionaryMerge.h"

namespace app {
namespace {

// Text that is empty or holds only blanks gives nullopt, not an empty string; the fourth row shows
// that multi-byte sequences around the x are trimmed too, so trimming is not limited to ASCII.
TEST(StringExtendedTest, TrimmingGivesNullForBlankText) {
  const struct {
    std::string text;
    std::optional<std::string> trimmed;
  } cases[] = {{"  a b  ", "a b"},       {"", std::nullopt},           {" \n\t\r ", std::nullopt},
               {"\xC2\xA0x\xE2\x80\x83", "x"}, {"\nZ\xC3\xBCrich", "Z\xC3\xBCrich"}};
  for (const auto& c : cases) EXPECT_EQ(StringExtended::stringByRemovingNewLinesAndWhitespace(c.text), c.trimmed) << c.text;
}

// nullptr and 0 both become an empty string, while any other value, such as 7 or "x", comes back
// as given.
TEST(StringExtendedTest, EmptyIfNilOrNull) {
  EXPECT_EQ(StringExtended::toEmptyIfNilOrNull(nullptr), "");
  EXPECT_EQ(StringExtended::toEmptyIfNilOrNull(0), "");
  EXPECT_EQ(StringExtended::toEmptyIfNilOrNull(7), 7);
  EXPECT_EQ(StringExtended::toEmptyIfNilOrNull("x"), "x");
}

// Both scanners allow surrounding blanks and a minus but reject trailing letters and a comma mark;
// isInteger stops at 2147483647, the largest 32-bit signed value, while exponents and a leading
// dot pass only isDouble.
TEST(StringExtendedTest, NumberScanners) {
  const struct {
    std::string text;
    bool integer, decimal;
  } cases[] = {
      {" 42 ", true, true},   {"4.2", false, true},  {"4,2", false, false},    {"", false, false},
      {"-7", true, true},     {"1e5", false, true},  {"1e", false, false},     {".5", false, true},
      {"12abc", false, false}, {"2147483647", true, true}, {"2147483648", false, true}, {"+", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringExtended::isInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(StringExtended::isDouble(c.text), c.decimal) << c.text;
  }
}

// Encoding keeps letters, digits and -_.~, turns a blank into + and writes every other byte as %
// followed by two upper-case hex digits.
TEST(StringExtendedTest, UrlCodingRoundTrips) {
  const struct {
    std::string plain, encoded;
  } cases[] = {{"a b&c", "a+b%26c"}, {"\xC3\xBC", "%C3%BC"}, {"A-z_0.9~", "A-z_0.9~"}, {"a/b?c=d", "a%2Fb%3Fc%3Dd"}};
  for (const auto& c : cases) {
    EXPECT_EQ(StringExtended::urlencode(c.plain), c.encoded);
    EXPECT_EQ(StringExtended::urldecode(c.encoded), c.plain);
  }
  // Decoding gives nullopt for non-hex digits, an escape cut short at the end, or bytes that do
  // not form valid UTF-8.
  EXPECT_EQ(StringExtended::urldecode("%zz"), std::nullopt);
  EXPECT_EQ(StringExtended::urldecode("abc%4"), std::nullopt);
  EXPECT_EQ(StringExtended::urldecode("%FF"), std::nullopt);  // not UTF-8
}

// A <p> leaves a blank, a <br> in any case or self-closing form leaves a newline, inline tags
// vanish, and a < or > that forms no tag stays as text.
TEST(StringExtendedTest, TagStrippingKeepsTextAndSeparatesWords) {
  const struct {
    std::string html;
    std::optional<std::string> text;
  } cases[] = {
      {"x<p>y", "x y"},
      {"x<br>y", "x\ny"},
      {"x<BR/>y", "x\ny"},
      {"Preis < 500, Fl\xC3\xA4" "che > 50 m\xC2\xB2", "Preis < 500, Fl\xC3\xA4" "che > 50 m\xC2\xB2"},
      {"<b>fett</b> und <a href=\"/x\">Link</a>", "fett und Link"},
      {"<div class=\"b\">A</div><div>B</div>", "A  B"},
      {"a<!-- note -->b", "ab"},
      {"1 <2", "1 <2"},
      {"x <y", "x <y"},  // no closing ">": text
      {"<p> </p>", std::nullopt},
      {"no tags  ", "no tags  "},
  };
  // Comments are removed whole, and a result of only blanks, as from <p> </p>, is nullopt.
  for (const auto& c : cases) EXPECT_EQ(StringExtended::stringByStrippingTags(c.html), c.text) << c.html;
}

// An unknown name, a surrogate, zero, a bare & and 1114112, one past the highest Unicode code
// point, all stay exactly as written.
TEST(StringExtendedTest, EntitiesAndHtmlToPlainText) {
  const struct {
    std::string text, decoded;
  } entities[] = {{"a &amp; b", "a & b"},   {"&lt;&gt;&quot;", "<>\""}, {"&#65;&#x42;&#X43;", "ABC"},
                  {"&eacute;t&eacute;", "\xC3\xA9t\xC3\xA9"}, {"&euro; 5", "\xE2\x82\xAC 5"},
                  {"&nosuch; &#xD800; &#0; & x", "&nosuch; &#xD800; &#0; & x"}, {"&#1114112;", "&#1114112;"}};
  for (const auto& c : entities) EXPECT_EQ(StringExtended::stringByDecodingHTMLEntities(c.text), c.decoded) << c.text;

  // Text without tags is trimmed but not decoded, while text with tags is stripped and decoded, so
  // the same &amp; gives two results.
  EXPECT_EQ(StringExtended::stringByConvertingHTMLToPlainText(" A &amp; B "), "A &amp; B");
  EXPECT_EQ(StringExtended::stringByConvertingHTMLToPlainText("<b>A &amp; B</b>"), "A & B");
  EXPECT_EQ(StringExtended::stringByConvertingHTMLToPlainText("<p></p>"), std::nullopt);
}

// Digits and blanks count as neither kind of letter; one matching letter anywhere is enough.
TEST(StringExtendedTest, LetterTests) {
  EXPECT_TRUE(StringExtended::hasRussianCharacters("\xD0\x9F\xD1\x80\xD0\xB8"));
  EXPECT_TRUE(StringExtended::hasRussianCharacters("x \xD1\x91"));
  EXPECT_FALSE(StringExtended::hasRussianCharacters("Z\xC3\xBCrich"));
  EXPECT_TRUE(StringExtended::hasEnglishCharacters("123 z"));
  EXPECT_FALSE(StringExtended::hasEnglishCharacters("123 \xC3\xBC"));
}

TEST(StringExtendedTest, UppercaseFollowsTheFullUnicodeRules) {
  EXPECT_EQ(StringExtended::uppercaseString("Suchbegriff"), "SUCHBEGRIFF");
  EXPECT_EQ(StringExtended::uppercaseString("Motorr\xC3\xA4" "der"), "MOTORR\xC3\x84" "DER");
  // Here one letter becomes two, so the output's length cannot be derived from the input's.
  EXPECT_EQ(StringExtended::uppercaseString("Stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(StringExtended::uppercaseString(""), "");
  // A letter that grows to three code units, three times: more than twice the source's length.
  EXPECT_EQ(StringExtended::uppercaseString("\xCE\x90\xCE\x90\xCE\x90"),
            "\xCE\x99\xCC\x88\xCC\x81\xCE\x99\xCC\x88\xCC\x81\xCE\x99\xCC\x88\xCC\x81");
  // ASCII, mixed and malformed texts map as ICU's root locale maps them.
  const std::string texts[] = {"apps.keyword 0-9 [a~z] {}", std::string("a\0b", 3), "\xC3\xA9t\xC3\xA9 i",
                               "ab\xFF" "cd", "\xC3", "\xEF\xAC\x80 \xC7\x86"};
  // ICU's conversion replaces malformed UTF-8, so uppercaseString must treat a stray byte, a
  // cut-off sequence and an embedded NUL the same way ICU does.
  for (const std::string& text : texts) {
    std::string expected;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(expected);
    EXPECT_EQ(StringExtended::uppercaseString(text), expected) << text;
  }
}

// Moving 1->3 takes B out of ABCD and inserts it last, giving ACDB. A destination past the end
// acts as the end, -5 also puts B last, and a source outside 0..3 or equal to the destination
// changes nothing.
TEST(ArrayExtendedTest, MoveObjectAtIndex) {
  const struct {
    std::int32_t from, to;
    std::string result;
  } cases[] = {{1, 3, "ACDB"}, {3, 0, "DABC"}, {0, 9, "BCDA"}, {4, 0, "ABCD"},
               {-1, 2, "ABCD"}, {2, 2, "ABCD"}, {1, -5, "ACDB"}, {3, 3, "ABCD"}, {3, 9, "ABCD"}};
  for (const auto& c : cases) {
    std::vector<char> list{'A', 'B', 'C', 'D'};
    ArrayExtended::moveObjectAtIndex(list, c.from, c.to);
    EXPECT_EQ(std::string(list.begin(), list.end()), c.result) << c.from << "->" << c.to;
  }
}

// An empty list gives kNoList, equal to size_t(-1), and a missing id gives the distinct kNotFound;
// the null entry does not stop the search from reaching 9 at index 2.
TEST(ArrayExtendedTest, IndexByIdHasTwoSentinels) {
  struct Item {
    std::int32_t value;
    std::int32_t id() const { return value; }
  };
  const std::vector<std::shared_ptr<Item>> list{std::make_shared<Item>(Item{5}), nullptr, std::make_shared<Item>(Item{9})};
  EXPECT_EQ(ArrayExtended::indexOfObjectById(9, list), 2u);
  EXPECT_EQ(ArrayExtended::indexOfObjectById(7, list), ArrayExtended::kNotFound);
  EXPECT_EQ(ArrayExtended::indexOfObjectById(7, std::vector<std::shared_ptr<Item>>{}), ArrayExtended::kNoList);
  EXPECT_EQ(ArrayExtended::kNoList, static_cast<std::size_t>(-1));
  EXPECT_NE(ArrayExtended::kNotFound, ArrayExtended::kNoList);
}

// Keys in the argument overwrite the receiver's; a null or empty argument returns the receiver,
// and a null receiver returns the argument.
TEST(DictionaryMergeTest, ArgumentWins) {
  const nlohmann::json receiver = {{"a", 1}};
  EXPECT_EQ(DictionaryMerge::dictionaryByMergingWithDictionary(receiver, {{"a", 2}, {"b", 3}}),
            (nlohmann::json{{"a", 2}, {"b", 3}}));
  EXPECT_EQ(DictionaryMerge::dictionaryByMergingWithDictionary(receiver, nullptr), receiver);
  EXPECT_EQ(DictionaryMerge::dictionaryByMergingWithDictionary(receiver, nlohmann::json::object()), receiver);
  EXPECT_EQ(DictionaryMerge::dictionaryByMergingWithDictionary(nullptr, {{"b", 3}}), (nlohmann::json{{"b", 3}}));
}

}  // namespace
}  // namespace app

#include "app/toolbox/AttributedText.h"

namespace app {
namespace {

// Ranges count UTF-16 units: the first word is seven bytes but six units, and the four-byte
// sequence at 7 takes two units, so CHF starts at 17. Matching is case-sensitive, and a missing or
// empty substring gives {kNotFound, 0}.
TEST(AttributedTextTest, RangesCountUtf16Units) {
  AttributedText text("Z\xC3\xBCrich \xF0\x9F\x98\x80 Preis: CHF 100");
  const struct {
    std::string substring;
    AttributedText::Range range;
  } cases[] = {{"Z\xC3\xBCrich", {0, 6}},
               {"\xF0\x9F\x98\x80", {7, 2}},
               {"CHF", {17, 3}},
               {"chf", {AttributedText::kNotFound, 0}},
               {"", {AttributedText::kNotFound, 0}}};
  for (const auto& c : cases) EXPECT_EQ(text.rangeOfSubstring(c.substring), c.range) << c.substring;

  // A substring that is not found, or a kNotFound range, adds nothing, and addStrokeColor appends
  // the colour and then the width over the same range.
  text.addColor("#FF0000", "CHF");
  text.addUnderlineForSubstring("nowhere");
  text.addStrokeColor("accent", 2, "Preis");
  text.addColor("#00FF00", AttributedText::Range{AttributedText::kNotFound, 0});
  const std::vector<AttributedText::Attribute> expected{{{17, 3}, "foregroundColor", "#FF0000"},
                                                        {{10, 5}, "strokeColor", "accent"},
                                                        {{10, 5}, "strokeWidth", 2}};
  EXPECT_EQ(text.attributes(), expected);
}

// Each Cyrillic letter gets its own one-unit range; the emoji takes units 2 and 3, so ё lands at
// 4.
TEST(AttributedTextTest, RussianLettersColouredOneByOne) {
  AttributedText text("a\xD0\x9F\xF0\x9F\x98\x80\xD1\x91!");  // a, П, emoji, ё, !
  text.addColorToRussianText("red");
  const std::vector<AttributedText::Attribute> expected{{{1, 1}, "foregroundColor", "red"},
                                                        {{4, 1}, "foregroundColor", "red"}};
  EXPECT_EQ(text.attributes(), expected);
}

}  // namespace
}  // namespace app
