/*
 * Pins down how DVUrlHelper reads, edits and writes URL queries. The reader splits a query or a
 * whole URL into names that hold ordered values, each value kept once. Editors add, set, remove
 * and clear those values. One writer sorts names and values without regard to case; another keeps
 * values in the order they were added and can leave chosen names out. Writers return nullopt when
 * a value breaks isValidUrlText, so free text goes through escapeFreeText first and comes back
 * through unescapeFreeText.
 */
#include "kit/url/DVUrlHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kit::DVUrlHelper;

namespace {

using Values = std::vector<std::string>;

TEST(DVUrlHelperTest, SortedWriterOrdersNamesAndValues) {
  const struct {
    std::string query;
    std::string written;
  } cases[] = {
      {"b=2&a=1", "?a=1&b=2"},
      {"?b=2&a=1", "?a=1&b=2"},
      {"Bx=1&ay=2", "?ay=2&Bx=1"},          // case is ignored when sorting names
      {"a=c,B,a", "?a=a,B,c"},              // and values
      {"a=1,2,1", "?a=1,2"},                // a repeated value is kept once
      {"", "?"},                            // an empty query still writes "?"
      {"a=1&novalue&x=1=2&b=", "?a=1&b="},  // pieces without exactly one "=" are ignored
      {"a=1&a=2", "?a=1,2"},                // a repeated name merges its values
  };
  for (const auto& c : cases) {
    const auto helper = DVUrlHelper::initWithQueryString(c.query);
    EXPECT_EQ(helper.toSortedURL(), c.written) << c.query;
  }
}

TEST(DVUrlHelperTest, RepeatedValueKeepsItsFirstPlace) {
  const auto helper = DVUrlHelper::initWithQueryString("a=2,1,2");
  // The second "2" is dropped, and "2" stays before "1" because it came first.
  EXPECT_EQ(helper.allValuesForParameter("a"), (Values{"2", "1"}));
  EXPECT_EQ(helper.valueStringForParameter("a"), "2,1");
}

TEST(DVUrlHelperTest, UnsortedWriterKeepsInsertionOrderOfValues) {
  DVUrlHelper helper = DVUrlHelper::initWithQueryString("");
  // addValue takes the value first and the name second, so all three calls add to "x", and the
  // repeated "b" is kept once.
  helper.addValue("b", "x");
  helper.addValue("a", "x");
  helper.addValue("b", "x");
  EXPECT_EQ(helper.allValuesForParameter("x"), (Values{"b", "a"}));
  EXPECT_EQ(helper.toSortedURL(), "?x=a,b");
  // With nullopt no name is left out, and the values stay in the order they were added.
  EXPECT_EQ(helper.toUrlWithSortedParamtersUnsortedValuesIgnoringParameters(std::nullopt), "?x=b,a");
}

TEST(DVUrlHelperTest, EditingKeepsEmptyNames) {
  DVUrlHelper helper = DVUrlHelper::initWithQueryString("a=1&b=2");
  helper.removeValue("1", "a");
  // Removing a name's last value keeps the name with an empty list: valuesForParameter returns
  // that list, allValuesForParameter returns nullopt for it, and the sorted writer writes "a=".
  EXPECT_EQ(helper.valuesForParameter("a"), Values{});
  EXPECT_EQ(helper.allValuesForParameter("a"), std::nullopt);
  EXPECT_EQ(helper.toSortedURL(), "?a=&b=2");
  helper.setValue("3", "b");
  // setValue replaces the values the name held, so only "4" remains.
  helper.setValue("4", "b");
  EXPECT_EQ(helper.valueStringForParameter("b"), "4");
  helper.clearParameter("a");
  // clearParameter drops the name itself, and a name that is not there reads as an empty value
  // string.
  EXPECT_EQ(helper.valuesForParameter("a"), std::nullopt);
  EXPECT_EQ(helper.valueStringForParameter("a"), "");
  helper.clearAllParameters();
  EXPECT_TRUE(helper.allParameters().empty());
}

TEST(DVUrlHelperTest, IgnorableNamesAreLeftOutOnlyWhenAsked) {
  DVUrlHelper helper = DVUrlHelper::initWithQueryString("a=1&page=2&z=3");
  helper.setIgnoreableParameters({"page"});
  EXPECT_EQ(helper.toSortedURL(), "?a=1&page=2&z=3");
  EXPECT_EQ(helper.toSortedURLIgnoringIgnoreables(), "?a=1&z=3");
  EXPECT_EQ(helper.queryStringIgnoringIgnoreables(true), "a=1&z=3");
  // The explicit set takes the place of the ignoreable list, so "page" is written again and only
  // "a" is left out.
  EXPECT_EQ(helper.toUrlWithSortedParamtersUnsortedValuesIgnoringParameters(std::set<std::string>{"a"}),
            "?page=2&z=3");
  // setURL empties the ignoreable list.
  helper.setURL("?a=1&page=2");
  EXPECT_TRUE(helper.ignoreableParameters().empty());
}

TEST(DVUrlHelperTest, ReadsAndWritesTheUrlParts) {
  const auto helper = DVUrlHelper::initWithUrlString("http://127.0.0.1:8080/v1/search?b=2&a=1#top");
  EXPECT_EQ(helper.scheme(), "http");
  EXPECT_EQ(helper.host(), "127.0.0.1");
  EXPECT_EQ(helper.port(), "8080");
  EXPECT_EQ(helper.path(), "/v1/search");
  // The fragment "#top" is not written back.
  EXPECT_EQ(helper.toSortedURL(), "http://127.0.0.1:8080/v1/search?a=1&b=2");

  // A path given without a leading slash gets one between host and path.
  const auto built = DVUrlHelper::initWithScheme("https", "example.ch", "v1/x", "k=v");
  EXPECT_EQ(built.toSortedURL(), "https://example.ch/v1/x?k=v");
}

TEST(DVUrlHelperTest, ValidityRule) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"?a=1", true},
      {"http://h/p?a=b,c&d=%20", true},
      {"?a=x y", false},     // blank
      {"?a=x\ty", false},    // control character
      {"?a=%zz", false},     // "%" without two hex digits
      {"?a=50%", false},
      {"?a=\xC3\xA4", false},  // non-ASCII byte
      {"?a=<b>", false},
      {"?a={b}", false},
      {"?a=b|c", false},
      {"?a=\"b\"", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DVUrlHelper::isValidUrlText(c.text), c.valid) << c.text;
    DVUrlHelper helper = DVUrlHelper::initWithQueryString("");
    // A value that breaks the rule makes the writers return null, so callers escape first.
    helper.addValue(c.text.empty() ? "x" : c.text.substr(c.text.find('=') + 1), "a");
    // Only the texts that start with "?" are checked through the writer; for the full URL, the
    // text after its first "=" holds more than one value.
    if (!c.text.empty() && c.text.front() == '?') {
      EXPECT_EQ(helper.toSortedURL().has_value(), c.valid) << c.text;
    }
  }
  // An invalid URL text gives an empty helper.
  const auto invalid = DVUrlHelper::initWithUrlString("http://h/p?a=x y");
  EXPECT_EQ(invalid.scheme(), std::nullopt);
  EXPECT_TRUE(invalid.allParameters().empty());
}

TEST(DVUrlHelperTest, FreeTextsSurviveARoundTrip) {
  const std::string texts[] = {
      "Haus & Garten",
      "a=b",
      "rot,gr\xC3\xBCn",  // "rotgrün" with a comma
      "100% Wolle",
      "%41 is not decoded twice",
      "Z\xC3\xBCrich",
      "  leading and trailing  ",
      "plus+sign",
      "?#[]@!$'()*;:/",
      "~-._ unchanged",
      "",
  };
  for (const auto& text : texts) {
    const std::string escaped = DVUrlHelper::escapeFreeText(text);
    EXPECT_EQ(escaped.find_first_of("&=, +"), std::string::npos) << escaped;
    // The extra "category" parameter shows that the escaped text does not spill into other names.
    DVUrlHelper helper = DVUrlHelper::initWithQueryString("category=5");
    helper.addValue(escaped, "text");
    const auto written = helper.queryStringIgnoringIgnoreables(false);
    ASSERT_TRUE(written.has_value()) << text;
    const auto reread = DVUrlHelper::initWithQueryString(*written);
    // Unescaping once gives the text back, so "%41" comes back as "%41" and not as "A".
    EXPECT_EQ(DVUrlHelper::unescapeFreeText(reread.valueStringForParameter("text")), text);
    EXPECT_EQ(reread.valueStringForParameter("category"), "5");
  }
  EXPECT_EQ(DVUrlHelper::escapeFreeText("Haus & Garten"), "Haus%20%26%20Garten");
  EXPECT_EQ(DVUrlHelper::unescapeFreeText("a%2"), "a%2");  // an incomplete escape is kept
}

}  // namespace
