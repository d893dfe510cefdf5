#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"

namespace {

using platform::FlatJson;
using platform::FlatJsonValue;

std::vector<std::pair<std::string, std::string>> membersInKeyOrder(const FlatJsonValue& object) {
  std::vector<std::pair<std::string, std::string>> members;
  object.forEachMemberInKeyOrder([&](std::string_view key, const FlatJsonValue& value) {
    members.emplace_back(std::string(key), platform::toLibraryJson(value).dump());
  });
  return members;
}

// A reader looks members up by key and walks them in the library's map order: a repeated key is the
// last one written, whatever the order of the text, and every value between stays where it lies.
TEST(FlatJson, MembersAreTheLibrarysMembers) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> members;
  } cases[] = {
      {R"({})", {}},
      {R"({"a":1,"b":[2,{"c":3}],"d":null})", {{"a", "1"}, {"b", R"([2,{"c":3}])"}, {"d", "null"}}},
      {R"({"d":1,"b":2,"a":3})", {{"a", "3"}, {"b", "2"}, {"d", "1"}}},
      {R"({"a":1,"b":2,"a":{"x":[3]}})", {{"a", R"({"x":[3]})"}, {"b", "2"}}},
      {R"({"a":1,"a":2,"a":3})", {{"a", "3"}}},
      {R"({"\u0061":1,"a":2,"b\n":"\u00e9"})", {{"a", "2"}, {"b\n", "\"\u00e9\""}}},
      // Byte order, as the library's std::string keys: upper case first, a prefix first, then high bytes.
      {R"({"\u00e9":1,"b":2,"B":3,"ba":4})", {{"B", "3"}, {"b", "2"}, {"ba", "4"}, {"\u00e9", "1"}}},
  };
  for (const auto& c : cases) {
    FlatJson document;
    ASSERT_TRUE(document.read(c.text)) << c.text;
    EXPECT_EQ(membersInKeyOrder(document.root()), c.members) << c.text;
    for (const auto& [key, value] : c.members) {
      const FlatJsonValue* found = document.root().find(key);
      ASSERT_NE(found, nullptr) << c.text << " " << key;
      EXPECT_EQ(platform::toLibraryJson(*found).dump(), value) << c.text << " " << key;
    }
    EXPECT_EQ(document.root().find("missing"), nullptr);
    EXPECT_TRUE(document.root()["missing"].is_null());
    EXPECT_EQ(document.root().items().size(), c.members.size()) << c.text;
  }
}

// A page's values are reached by walking from one to the next: an array's elements and an object's
// values come in the order of the text, nested containers skipped whole.
TEST(FlatJson, ElementsFollowOneAnother) {
  FlatJson document;
  ASSERT_TRUE(document.read(R"([[1,[2,[3]]],{"a":{"b":[4]},"c":"five"},6.5,-7,true,null,[]])"));
  std::vector<std::string> elements;
  for (const auto& element : document.root()) elements.push_back(platform::toLibraryJson(element).dump());
  EXPECT_EQ(elements, (std::vector<std::string>{"[1,[2,[3]]]", R"({"a":{"b":[4]},"c":"five"})", "6.5", "-7", "true",
                                                 "null", "[]"}));
  EXPECT_EQ(document.root().size(), 7u);
  const auto& object = *std::next(document.root().begin());
  std::vector<std::string> keys;
  for (const auto& member : object) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(object["c"].text(), "five");
  EXPECT_TRUE(std::next(document.root().begin(), 2)->is_number_float());
  EXPECT_EQ(std::next(document.root().begin(), 3)->get<std::int64_t>(), -7);
}

// A document is read again and again (a page after another): each read holds only its own text's values,
// decoded strings of a long text included, and a text refused leaves nothing from before.
TEST(FlatJson, EachReadHoldsItsOwnTextOnly) {
  FlatJson document;
  ASSERT_TRUE(document.read(R"({"a":"\u00e9t\u00e9","b":[1,2]})"));
  std::string longer = "[";
  for (int i = 0; i < 200; ++i) longer += (i ? "," : "") + std::string(R"({"t\u0041":"x\ny)") + std::to_string(i) + "\"}";
  longer += "]";
  ASSERT_TRUE(document.read(longer));
  ASSERT_EQ(document.root().size(), 200u);
  int i = 0;
  for (const auto& element : document.root()) {
    ASSERT_EQ(element["tA"].text(), "x\ny" + std::to_string(i)) << i;
    ++i;
  }
  EXPECT_FALSE(document.read(R"({"a":1,)"));
  EXPECT_TRUE(document.empty());
  ASSERT_TRUE(document.read("[]"));
  EXPECT_EQ(document.root().size(), 0u);
}

// A page's memory is kept for the next page, but a text of many tiny values (some 24 bytes of values a
// byte of text) leaves no more held than a large page needs.
TEST(FlatJson, AReadKeepsTheMemoryOfAPageButNotOfAHugeText) {
  FlatJson document;
  std::string page = "[";
  for (int i = 0; i < 20; ++i) page += (i ? "," : "") + std::string(R"({"Id":1,"Title":"T\u00e9","Pictures":[[{"Id":2,"Size":3}]]})");
  page += "]";
  ASSERT_TRUE(document.read(page));
  document.clear();
  const std::size_t kept = document.capacityBytes();
  EXPECT_GT(kept, 0u);
  ASSERT_TRUE(document.read(page));
  document.clear();
  EXPECT_EQ(document.capacityBytes(), kept) << "the next page reads into the same memory";

  std::string huge = "[0";
  for (int i = 0; i < 200000; ++i) huge += ",0";
  huge += "]";
  ASSERT_TRUE(document.read(huge));
  EXPECT_GT(document.capacityBytes(), 4 * huge.size());
  document.clear();
  EXPECT_LE(document.capacityBytes(), FlatJson::kKeptBytes);
}

TEST(FlatJson, TextNestedDeeperThanAllowedIsRefused) {
  FlatJson document;
  EXPECT_TRUE(document.read("[[[[1]]]]", 4));
  EXPECT_FALSE(document.read("[[[[[1]]]]]", 4));
  EXPECT_FALSE(document.read(R"({"a":{"b":{"c":{"d":{}}}}})", 4));
}

}  // namespace
