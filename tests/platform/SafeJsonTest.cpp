#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FlatJson.h"
#include "platform/SafeJson.h"

namespace {

using nlohmann::json;

// Nesting of arrays and objects only: scalars, however many, add no level.
TEST(SafeJsonTest, ValueDepthCountsNestingNotElements) {
  struct Case {
    const char* text;
    std::size_t depth;
  };
  const Case cases[] = {
      {"7", 0},
      {"[]", 1},
      {"[1,2,3,4,5,6,7,8,9,10]", 1},
      {R"({"a":[1,{"b":[]}],"c":2})", 4},
      {R"([[],[[]],[1,[2,[3]]]])", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::jsonValueDepth(json::parse(c.text)), c.depth) << c.text;
}

TEST(SafeJsonTest, DumpWritesTooDeepValuesAsNull) {
  json deep = json::array();
  for (std::size_t i = 1; i < platform::kMaxJsonDepth; ++i) deep = json::array({deep});
  EXPECT_EQ(platform::jsonValueDepth(deep), platform::kMaxJsonDepth);
  EXPECT_NE(platform::dumpJson(deep), "null");
  EXPECT_EQ(platform::dumpJson(json::array({deep})), "null");
  EXPECT_EQ(platform::dumpJson(json{{"ObjectIds", {1, 2, 3}}, {"TotalCount", 3}}),
            R"({"ObjectIds":[1,2,3],"TotalCount":3})");
}

// Same value, same kinds all the way down: the library's equality takes 1u and 1 for equal, but a reader
// that read an unsigned number as a signed one would change what `is_number_unsigned` tells callers.
::testing::AssertionResult sameValue(const json& a, const json& b, const std::string& path = "$") {
  if (a.type() != b.type() || a.is_discarded() != b.is_discarded())
    return ::testing::AssertionFailure() << path << ": " << a.type_name() << " vs " << b.type_name();
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << path << ": member counts differ";
    for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
      if (it.key() != jt.key()) return ::testing::AssertionFailure() << path << ": keys " << it.key() << ", " << jt.key();
      if (auto r = sameValue(it.value(), jt.value(), path + "." + it.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << path << ": lengths differ";
    for (std::size_t i = 0; i < a.size(); ++i)
      if (auto r = sameValue(a[i], b[i], path + "[" + std::to_string(i) + "]"); !r) return r;
    return ::testing::AssertionSuccess();
  }
  if (a.is_discarded() || a == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << path << ": " << a.dump() << " vs " << b.dump();
}

json libraryParse(const std::string& text) { return json::parse(text.begin(), text.end(), nullptr, false); }

// Both one-pass readers give the library's value: parseJson whatever the text; a FlatJson document
// whenever it reads the text (it leaves what it does not read alike to parseJson, which its callers then
// use), and it reads every well-formed text but one with a byte-order mark or a number out of a
// double's range.
::testing::AssertionResult readsAsTheLibrary(const std::string& text) {
  const json library = libraryParse(text);
  if (auto r = sameValue(platform::parseJson(text), library); !r) return r << " (parseJson)";
  platform::FlatJson flat;
  if (flat.read(text)) {
    if (library.is_discarded()) return ::testing::AssertionFailure() << "the flat reader took a text the library refuses";
    if (auto r = sameValue(platform::toLibraryJson(flat.root()), library); !r) return r << " (flat)";
  } else if (!library.is_discarded()) {
    const bool leftToTheLibrary = text.starts_with("\xEF\xBB\xBF") || text.find_first_of("eE") != std::string::npos ||
                                  text.find("000000000000000000") != std::string::npos ||
                                  text.find("999999999999999999") != std::string::npos;
    if (!leftToTheLibrary) return ::testing::AssertionFailure() << "the flat reader refused a text the library reads";
  }
  // A large reply is checked whole without being built, then read element by element: the check takes
  // exactly the texts the library reads as an array or object, and the elements of an array it takes are
  // the library's elements.
  const bool structured = !library.is_discarded() && library.is_structured();
  if (platform::isStructuredJsonText(text) != structured)
    return ::testing::AssertionFailure() << "the structure check says " << !structured;
  std::vector<std::string_view> elements;
  const bool split = platform::jsonArrayElementTexts(text, elements);
  if (structured && split != library.is_array())
    return ::testing::AssertionFailure() << "the elements were " << (split ? "" : "not ") << "taken apart";
  if (structured && split) {
    if (elements.size() != library.size()) return ::testing::AssertionFailure() << elements.size() << " elements";
    for (std::size_t i = 0; i < elements.size(); ++i)
      if (auto r = sameValue(libraryParse(std::string(elements[i])), library[i], "[" + std::to_string(i) + "]"); !r)
        return r << " (element text " << elements[i] << ")";
  }
  return ::testing::AssertionSuccess();
}

// The elements of an array told apart by their punctuation alone, brackets and commas within strings
// being no punctuation; anything but one array, or punctuation out of place, gives none.
TEST(SafeJsonTest, AnArraysElementTextsAreItsElements) {
  struct Case {
    std::string text;
    std::vector<std::string> elements;  // empty with split false: refused
    bool split;
  };
  const std::vector<Case> cases = {
      {"[]", {}, true},
      {" \r\n[ \t] \n", {}, true},
      {"\xEF\xBB\xBF[1]", {"1"}, true},
      {R"([1,"a,]",{"b":"]}\"["},[[]],null , true,-1.5e3])",
       {"1", R"("a,]")", R"({"b":"]}\"["})", "[[]]", "null", "true", "-1.5e3"}, true},
      {R"([ {"k":[1,{"x":"\\"}]} ,"\\"])", {R"({"k":[1,{"x":"\\"}]})", R"("\\")"}, true},
      {R"({"a":[1]})", {}, false},
      {"1", {}, false},
      {"", {}, false},
      {"[1,]", {}, false},
      {"[,1]", {}, false},
      {"[1 2]", {}, false},
      {"[", {}, false},
      {"[1", {}, false},
      {"[1,", {}, false},
      {R"(["open)", {}, false},
      {"[{]", {}, false},
      {"[[1]", {}, false},
      {"[1]x", {}, false},
      {"[1],", {}, false},
      {"[1][2]", {}, false},
  };
  // A hostile reply nested far past any bound is checked and taken apart without recursion; its element
  // is then refused when it is parsed.
  const std::string deep = "[1," + std::string(300000, '[') + std::string(300000, ']') + "]";
  EXPECT_TRUE(platform::isStructuredJsonText(deep));
  std::vector<std::string_view> deepElements;
  ASSERT_TRUE(platform::jsonArrayElementTexts(deep, deepElements));
  ASSERT_EQ(deepElements.size(), 2u);
  EXPECT_TRUE(platform::parseJson(deepElements[1]).is_discarded());
  for (const auto& c : cases) {
    std::vector<std::string_view> got{"stale"};
    EXPECT_EQ(platform::jsonArrayElementTexts(c.text, got), c.split) << c.text;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.elements) << c.text;
    EXPECT_TRUE(readsAsTheLibrary(c.text)) << c.text;
  }
}

// Text nested deeper than allowed is refused, whichever reader would have read it: as deep as allowed is
// read; brackets inside strings are no nesting; a text too deep and damaged further on, or one the library
// reads (after a byte-order mark), is refused all the same.
TEST(SafeJsonTest, ParseRefusesTextNestedDeeperThanAllowed) {
  const auto nested = [](int levels, const std::string& inner, const std::string& tail = "") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += i % 2 ? "{\"k\":" : "[";
    text += inner;
    for (int i = levels - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
    return text + tail;
  };
  const struct {
    const char* name;
    std::string text;
    bool read;
  } cases[] = {
      {"as deep as allowed", nested(4, "1"), true},
      {"one level more", nested(5, "1"), false},
      {"brackets in a string", nested(4, "\"[[[[{{{{\""), true},
      {"too deep, damaged after", nested(5, "1", "]]x"), false},
      {"too deep, not closed", std::string(5, '['), false},
      {"as deep as allowed after a byte-order mark", "\xEF\xBB\xBF" + nested(4, "1"), true},
      {"too deep after a byte-order mark", "\xEF\xBB\xBF" + nested(5, "1"), false},
  };
  for (const auto& c : cases) {
    const json value = platform::parseJson(c.text, 4);
    EXPECT_EQ(!value.is_discarded(), c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(value, libraryParse(c.text)) << c.name;
    }
  }
}

// parseJson reads texts itself and leaves to the library only what it does not read alike: whatever the
// text, well-formed or not, the value must be the library's.
TEST(SafeJsonTest, ParseGivesTheLibrarysValueForEveryText) {
  const std::vector<std::string> texts = {
      // numbers: kinds, limits, forms
      "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "9223372036854775808", "1.5", "-0.0", "1e2", "1E+2", "1e-2", "2.5e-3",
      "0.1", "123456789012345678901234567890", "1e400", "-1e400", "1e-400", "5e-324", "4.9e-324",
      "1.7976931348623157e308", "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x10", "1.0e", "-01", "00",
      "[1,-1,1.0,1e0,0]", "NaN", "Infinity",
      // literals and space
      "true", "false", "null", " \t\r\n[ true , false , null ] \n", "tru", "nul", "truex", "[true false]",
      // strings: escapes, surrogates, control characters, UTF-8
      R"("")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20AC")", R"("\ud83d\ude00")", R"("\u0000")",
      R"("\ud83d")", R"("\ude00")", R"("\ud83dx")", R"("\ud83d\u0041")", R"("\u12")", R"("\u12G4")", R"("\x")",
      "\"tab\there\"", "\"line\nbreak\"", "\"del\x7f\"", "\"Sch\xc3\xb6nes\"", "\"\xe2\x82\xac\"",
      "\"\xf0\x9f\x98\x80\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"",
      "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"", "\"\x80\"",
      "\"\xef\xbf\xbf\"", "\"\xf4\x8f\xbf\xbf\"", "\"unterminated", "\"a\"\"b\"",
      // containers
      "{}", "[]", "[[]]", "{\"a\":{}}", R"({"b":1,"a":2})", R"({"a":1,"a":2})", R"({"a":{"x":1},"a":[2]})",
      R"({"a":1,})", "[1,]", "[,1]", R"({"a" 1})", R"({a:1})", R"({"a":1 "b":2})", "[1 2]", "{", "[", "]",
      "}", "[1}", R"({"a":1])", R"({"z":1,"y":2,"x":{"c":[1,2,{"d":null}]}})", "[1][2]", "1 2",
      // byte-order mark and empty text
      "\xef\xbb\xbf[1]", "\xef\xbb[1]", "", "   ",
      // a page of the kind the back-end sends
      R"([{"Abstract":"Abholung in St. Gallen","CategoryId":11,"ContactAddress":{"City":"St. Gallen","Latitude":47.4245,)"
      R"("Longitude":9.3767,"ZIP":"9000"},"Description":"Sch\u00f6nes Angebot","ExternalUrl":null,"Id":5211,)"
      R"("Pictures":[[{"FilePath":"http://127.0.0.1/img/9314_1.jpg","Id":9314,"Size":1}]],"Price":315.0,)"
      R"("ProductIds":[],"Title":"Gitarre g\u00fcnstig","Negative":-3,"Big":4294967296}])",
  };
  for (const auto& text : texts) {
    EXPECT_TRUE(readsAsTheLibrary(text)) << "text: " << text;
  }
}

// Every prefix and a few thousand byte changes of a realistic text: the reader must refuse exactly what
// the library refuses and read the rest alike.
TEST(SafeJsonTest, ParseAgreesWithTheLibraryOnCutAndDamagedTexts) {
  const std::string page = json::parse(R"([{"Id":1,"Title":"Velo \u00e0 vendre","Price":12.5,"Tags":["a","b"],)"
                                       R"("Seller":{"Id":-4,"Name":"M\u00fcller","Phone":null,"Ok":true},)"
                                       R"("Pictures":[[{"Size":3,"Path":"\/img\/1.jpg"}]],"Big":1e300}])")
                               .dump() +
                           " ";
  for (std::size_t n = 0; n <= page.size(); ++n) {
    const std::string cut = page.substr(0, n);
    ASSERT_TRUE(readsAsTheLibrary(cut)) << "prefix: " << cut;
  }
  std::mt19937 random(75);
  const std::string bytes = "{}[],:\"\\/ -+.0123456789eEtrufalsn\x01\x7f\xc3\xa9\xed\xf0\x80\xbf";
  for (int round = 0; round < 4000; ++round) {
    std::string damaged = page;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) {
      const std::size_t at = random() % damaged.size();
      damaged[at] = bytes[random() % bytes.size()];
    }
    ASSERT_TRUE(readsAsTheLibrary(damaged)) << "text: " << damaged;
  }
}

// The paths a reply's text takes through the one-pass reader, each where it can go wrong: a special byte
// at every place of a string (the reader passes plain bytes over eight at a time), integers either side
// of the digit count read in place, repeated keys holding nested values, keys and values with escapes
// one after the other, arrays inside arrays (their elements wait on one shared stack), and damage found
// after nested arrays were read.
TEST(SafeJsonTest, ParseGivesTheLibrarysValueOnEachOfItsPaths) {
  std::vector<std::string> texts;
  for (const std::string special : {"\\\"", "\\\\", "\\n", "\\u00e9", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                    "\x7f", "\x1f", "\xff", "\xc3", "\"", "\\"}) {
    for (std::size_t at = 0; at <= 17; ++at) {
      std::string text = "[\"" + std::string(at, 'x') + special + std::string(17 - at, 'y') + "\",\"" +
                         std::string(at, 'k') + special + "\":1]";
      texts.push_back(text);
      texts.push_back("{\"" + std::string(at, 'k') + special + "\":\"" + std::string(at + 9, 'v') + "\"}");
    }
  }
  for (const char* text : {
           // integers round the digit count read in place, both signs, and with a fraction or exponent
           "999999999999999999", "-999999999999999999", "1000000000000000000", "-1000000000000000000",
           "9999999999999999999", "-9999999999999999999", "9223372036854775807", "-9223372036854775807",
           "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
           "18446744073709551616", "000", "-", "-a", "[-0,0,-0.0,0e0,-0e-0]", "123456789012345678.5",
           "123456789012345678e1", "1234567890123456789e-1", "[1,22,333,4444,55555,-666666,7777777]",
           // repeated keys: the last value stays, whatever the kinds
           R"({"a":[1,[2,{"x":3}]],"b":0,"a":"short"})", R"({"a":"x","a":{"deep":[[[]]]}})",
           R"({"z":1,"a":2,"z":[3],"m":{},"a":null})", R"({"k":{"k":{"k":1},"k":2},"k":{"k":3}})",
           // keys with escapes, alone and beside values with escapes; the same key written two ways
           R"({"\u0061":1,"a":2})", R"({"a":1,"\u0061":{"b":"\t"}})", R"({"\n\u00e9":"\"q\"","x\\":"\\"})",
           R"({"\ud83d\ude00":"\ud83d\ude00","\/":"\/"})", R"([{"a\"b":"c\"d"},{"e":"f\\g"}])",
           // arrays in arrays, in objects in arrays
           "[[],[[]],[[],[]],[[[[]]]]]", "[[1,[2,[3,[4]],5],6],[7],8]", R"([{"a":[1,{"b":[2,[3]]}]},[{"c":[]}],4])",
           R"({"a":[[1],[2,3]],"b":[[[4]]],"c":[]})",
           // damage after arrays were read and while their elements wait
           "[[1,2],[3,4],[5,x]]", "[[1,2],[3,4]]]", "[[1,2],[3,4],", R"({"a":[[1],[2]],"b":[3,}])",
           "[[1,2],[3,4] [5]]", R"([{"a":[1,2]},{"a":[3,4]},{"a":[5,6]])", "[[[[[[[[1]]]]]]]]]",
       }) {
    texts.emplace_back(text);
  }
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += (i ? "," : "") + std::string(i % 3 ? "[" + std::to_string(i) + "]" : "{}");
  texts.push_back(many + "]");
  texts.push_back(many + ",]");
  for (const auto& text : texts) {
    EXPECT_TRUE(readsAsTheLibrary(text)) << "text: " << text;
  }
}

// Many generated texts of every shape a reply can take, written with random spacing, escapes and number
// forms, read whole and then cut and damaged: each must read as the library reads it.
TEST(SafeJsonTest, ParseAgreesWithTheLibraryOnGeneratedTexts) {
  std::mt19937 random(2026);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto space = [&] {
    static const char* spaces[] = {"", "", "", " ", "\n", "\t ", "\r\n  "};
    return std::string(spaces[pick(7)]);
  };
  const auto string = [&] {
    static const char* pieces[] = {"a",  "Z",      "0",      " ",      "\\\"",         "\\\\",         "\\/",
                                   "\\b", "\\f",   "\\n",    "\\r",    "\\t",          "\\u0041",      "\\u00e9",
                                   "\\u20AC", "\\ud83d\\ude00", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                   "http://127.0.0.1/img/", "St. Gallen", "\\u0000", "\x7f"};
    std::string text = "\"";
    const std::size_t count = pick(4) == 0 ? pick(40) : pick(6);
    for (std::size_t i = 0; i < count; ++i) text += pieces[pick(std::size(pieces))];
    return text + "\"";
  };
  const auto number = [&] {
    std::string text = pick(3) == 0 ? "-" : "";
    const std::size_t digits = 1 + (pick(4) == 0 ? pick(24) : pick(5));
    text += static_cast<char>('1' + pick(9));
    for (std::size_t i = 1; i < digits; ++i) text += static_cast<char>('0' + pick(10));
    if (pick(5) == 0) text = text.substr(0, text.size() - 1) + "0." + std::to_string(pick(1000));
    if (pick(8) == 0) text += (pick(2) ? "e" : "E") + std::string(pick(2) ? "-" : "+") + std::to_string(pick(330));
    return text;
  };
  const std::vector<std::string> keys = {"Id", "Title", "Pictures", "Price", "A", "a", "\\u0041", "", "Z\\n"};
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    switch (depth >= 6 ? 3 + pick(4) : pick(7)) {
      case 0:
      case 1: {
        std::string text = "{" + space();
        const std::size_t count = pick(8);
        for (std::size_t i = 0; i < count; ++i) {
          // Sorted keys mostly, as replies come; some out of order or repeated.
          const std::size_t k = pick(3) == 0 ? pick(keys.size()) : std::min(i, keys.size() - 1);
          text += (i ? "," + space() : "") + "\"" + keys[k] + "\"" + space() + ":" + space() + value(depth + 1) + space();
        }
        return text + "}";
      }
      case 2: {
        std::string text = "[" + space();
        const std::size_t count = pick(4) == 0 ? pick(30) : pick(4);
        for (std::size_t i = 0; i < count; ++i) text += (i ? "," + space() : "") + value(depth + 1) + space();
        return text + "]";
      }
      case 3:
        return string();
      case 4:
        return number();
      case 5:
        return pick(2) ? "true" : "false";
      default:
        return "null";
    }
  };
  const std::string bytes = "{}[],:\"\\/ -+.0123456789eEtrufalsn\x01\x7f\xc3\xa9\xed\xf0\x80\xbf";
  for (int round = 0; round < 1500; ++round) {
    const std::string text = space() + value(0) + space();
    ASSERT_TRUE(readsAsTheLibrary(text)) << "text: " << text;
    const std::string cut = text.substr(0, pick(text.size() + 1));
    ASSERT_TRUE(readsAsTheLibrary(cut)) << "cut: " << cut;
    std::string damaged = text;
    damaged[pick(damaged.size())] = bytes[pick(bytes.size())];
    ASSERT_TRUE(readsAsTheLibrary(damaged)) << "damaged: " << damaged;
  }
}

}  // namespace
