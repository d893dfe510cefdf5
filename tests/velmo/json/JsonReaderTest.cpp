/*
 * Checks the rules JsonReader applies when it pulls typed values out of a JSON object by key:
 * which kinds each read accepts in its strict and numeric-text variants, what a missing or null
 * key gives, and how the first refused read leaves the reader failed with that key recorded. Most
 * tests build an nlohmann::json object, wrap it in a reader, then compare each read and ok()
 * afterwards. The last test parses the same texts through platform::FlatJson and requires
 * FlatJsonReader to give JsonReader's answer for every key, variant and read, so the two readers
 * behave alike.
 */
#include "velmo/json/JsonReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/FlatJson.h"

namespace velmo {
namespace {

using nlohmann::json;

// One row of the parameterised int32 test: the value stored under the key Id, the variant to read
// it with, and the expected result; name becomes the gtest case name.
struct IntCase {
  const char* name;
  json value;
  // kStrict takes only JSON integers (and null as 0); kNumericText also takes text made wholly of
  // decimal digits, as the cases below show.
  unsigned variant;
  std::optional<std::int32_t> expected;  // nullopt: the reader fails
};

class JsonReaderIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(JsonReaderIntTest, ReadsOrRefuses) {
  const auto& c = GetParam();
  json object = {{"Id", c.value}};
  JsonReader reader(object);
  const auto read = reader.int32("Id", c.variant);
  if (c.expected) {
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(read, *c.expected);
  } else {
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.failedKey(), "Id");
    // A refused read returns 0 as well as marking the reader failed, the same value a missing key
    // gives.
    EXPECT_EQ(read, 0);
  }
}

// Range cases: 4294967296 is 2^32, above the int32 maximum 2147483647, and the text 99999999999 is
// above it too, so both are refused. 2.5 is refused for its fraction. "42a" and "" are refused
// even in the lenient variant, because the whole text must be a number. null reads as 0 and leaves
// the reader ok.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderIntTest,
    ::testing::Values(IntCase{"integer", 42, JsonReader::kStrict, 42}, IntCase{"negative", -7, JsonReader::kStrict, -7},
                      IntCase{"null", nullptr, JsonReader::kStrict, 0},
                      IntCase{"textStrict", "42", JsonReader::kStrict, std::nullopt},
                      IntCase{"textLenient", "42", JsonReader::kNumericText, 42},
                      IntCase{"textWithJunk", "42a", JsonReader::kNumericText, std::nullopt},
                      IntCase{"emptyText", "", JsonReader::kNumericText, std::nullopt},
                      IntCase{"float", 2.5, JsonReader::kStrict, std::nullopt},
                      IntCase{"tooLarge", 4294967296LL, JsonReader::kStrict, std::nullopt},
                      IntCase{"tooLargeText", "99999999999", JsonReader::kNumericText, std::nullopt},
                      IntCase{"boolean", true, JsonReader::kStrict, std::nullopt},
                      IntCase{"object", json::object(), JsonReader::kNumericText, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An absent key is not a failure: each read returns its empty value (0, nullopt, 0.0, false or
// nullptr) and ok() stays true.
TEST(JsonReaderTest, MissingKeysGiveEmptyValuesAndStayOk) {
  json object = json::object();
  JsonReader reader(object);
  EXPECT_EQ(reader.int32("A"), 0);
  EXPECT_EQ(reader.optionalInt32("A"), std::nullopt);
  EXPECT_EQ(reader.number("A"), 0.0);
  EXPECT_FALSE(reader.boolean("A"));
  EXPECT_EQ(reader.text("A"), std::nullopt);
  EXPECT_EQ(reader.array("A"), nullptr);
  EXPECT_TRUE(reader.ok());
  EXPECT_FALSE(reader.contains("A"));
}

// contains() reports a key whatever its value, null included; has() also requires the value to be
// non-null.
TEST(JsonReaderTest, NullIsPresentButHasNoValue) {
  json object = {{"A", nullptr}};
  JsonReader reader(object);
  EXPECT_TRUE(reader.contains("A"));
  EXPECT_FALSE(reader.has("A"));
}

// Booleans come from true/false or from the integers 0 and 1. The earlier reads leave the reader
// ok, and only the read of 2 fails it.
TEST(JsonReaderTest, BooleansAcceptZeroAndOneOnly) {
  json object = {{"T", true}, {"One", 1}, {"Zero", 0}, {"Two", 2}};
  JsonReader reader(object);
  EXPECT_TRUE(reader.boolean("T"));
  EXPECT_TRUE(reader.boolean("One"));
  EXPECT_FALSE(reader.boolean("Zero"));
  EXPECT_TRUE(reader.ok());
  reader.boolean("Two");
  EXPECT_FALSE(reader.ok());
}

TEST(JsonReaderTest, TextVariantsAndFirstFailureKept) {
  json object = {{"Zip", 8001}, {"Lat", 47.5}, {"Name", "Zürich"}, {"Bad", 1}, {"Worse", json::array()}};
  JsonReader reader(object);
  // With kNumericText a number is turned into its text: 8001 gives "8001" and 47.5 gives "47.5".
  EXPECT_EQ(reader.text("Zip", JsonReader::kNumericText), "8001");
  EXPECT_EQ(reader.text("Lat", JsonReader::kNumericText), "47.5");
  EXPECT_EQ(reader.text("Name"), "Zürich");
  EXPECT_TRUE(reader.ok());
  // Without kNumericText, text refuses the number 1, and it refuses the empty array in either
  // variant.
  reader.text("Bad");
  reader.text("Worse");
  EXPECT_FALSE(reader.ok());
  // Only the first refused key is kept: Worse fails after Bad and does not overwrite it.
  EXPECT_EQ(reader.failedKey(), "Bad");
}

TEST(JsonReaderTest, NumbersFromTextRefuseNonDecimalForms) {
  // Each text gets a fresh reader, so each refusal is seen on its own. Hex, inf, nan, a decimal
  // comma and a leading space are all refused as numbers.
  for (const char* text : {"0x10", "inf", "nan", "1,5", " 1"}) {
    json object = {{"N", text}};
    JsonReader reader(object);
    reader.number("N", JsonReader::kNumericText);
    EXPECT_FALSE(reader.ok()) << text;
  }
  // Sign, fraction and exponent are accepted: -2.5e1 is -2.5 × 10 = -25.
  json object = {{"N", "-2.5e1"}};
  JsonReader reader(object);
  EXPECT_DOUBLE_EQ(reader.number("N", JsonReader::kNumericText), -25.0);
}

// array() and object() return a pointer only when the value has that kind; asking array() for the
// string "x" gives nullptr and fails the reader.
TEST(JsonReaderTest, NestedKindsAreChecked) {
  json object = {{"List", json::array({1})}, {"Map", json::object()}, {"Wrong", "x"}};
  JsonReader reader(object);
  ASSERT_NE(reader.array("List"), nullptr);
  ASSERT_NE(reader.object("Map"), nullptr);
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.array("Wrong"), nullptr);
  EXPECT_FALSE(reader.ok());
}

TEST(JsonReaderTest, NonObjectStartsFailed) {
  // A root that is not an object leaves the reader failed from construction, and reads on it still
  // return their empty values.
  for (const json& value : {json::array(), json("x"), json(nullptr), json(3)}) {
    JsonReader reader(value);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.int32("Id"), 0);
  }
}

TEST(JsonReaderTest, DumpNeverThrowsOnInvalidUtf8) {
  // Two adjacent literals keep \xff from taking the b as a further hex digit. The byte 0xff can
  // never appear in valid UTF-8.
  json value = {{"t", std::string("a\xff" "b")}};
  std::string text;
  // dump must replace the invalid byte instead of throwing, and the output must hold the
  // replacement bytes searched for below.
  EXPECT_NO_THROW(text = JsonReader::dump(value));
  EXPECT_NE(text.find("\xEF\xBF\xBD"), std::string::npos);
}

// Every key of an object is found and no other, whatever its bytes: keys that are prefixes of others, that
// differ only in case or length, that hold bytes from 0x80 (ordered as unsigned) or a NUL, and the empty key.
TEST(JsonReaderTest, FindsEachKeyByItsExactBytes) {
  const std::vector<std::string> keys = {"",      "a",      "A",       "ab",           "abc",  "a\xff", "a\x7f",
                                         "b",     "ba",     "Z",       "a b",          "\xc3\xa9t\xc3\xa9",
                                         "\xff",  std::string("a\0b", 3), std::string(40, 'k') + "1",
                                         "ContactAddress", "ContactType", "Id",  "Pictures", "Price"};
  json object = json::object();
  // Each key stores its own index, so reading back the matching number proves that the right entry
  // was found and not just some entry.
  for (std::size_t i = 0; i < keys.size(); ++i) object[keys[i]] = static_cast<int>(i);
  JsonReader reader(object);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(reader.contains(keys[i])) << i;
    EXPECT_EQ(reader.int32(keys[i]), static_cast<int>(i)) << i;
  }
  // Near misses of stored keys: one byte more or fewer ("aa", the 40-byte prefix of the 41-byte k
  // key, "Contact", "Idx"), a different byte after a shared prefix, a lone lead byte, and "a\0", a
  // prefix of the three-byte key that holds a NUL. Every one must be absent.
  for (const std::string& absent : {std::string("aa"), std::string("a\xfe"), std::string("\xc3"), std::string("B"),
                                   std::string("a\0", 2), std::string(40, 'k'), std::string("Contact"),
                                   std::string("Idx"), std::string("\xff\xff"), std::string(" ")}) {
    EXPECT_FALSE(reader.contains(absent)) << absent;
    EXPECT_EQ(reader.value(absent), nullptr) << absent;
  }
  // Looking up keys that are not there does not count as a failed read.
  EXPECT_TRUE(reader.ok());
}

// A reply read without the library's tree goes through the same rules: for every key of each object, every
// read in each variant gives what it gives on the library's value, and the reader fails at the same key.
TEST(JsonReaderTest, AFlatDocumentReadsAsTheLibrarysValue) {
  // The texts cover each conversion edge. Huge is 2^64 - 1, past int64, and Small is 1e-300. The
  // second and third texts repeat keys, so the flat reader must settle on the same value the
  // library keeps. The last two roots are not objects, so both readers start failed.
  const std::vector<std::string> objects = {
      R"({"Id":42,"Neg":-7,"Null":null,"Text":"42","Junk":"42a","Empty":"","Float":2.5,"Whole":3.0,"Big":4294967296,)"
      R"("Huge":18446744073709551615,"True":true,"False":false,"One":1,"Zero":0,"Two":2,"List":[1,"a"],"Map":{"a":1},)"
      R"("Exp":"-2.5e1","Hex":"0x10","Inf":"inf","Plus":"+5","Esc":"Z\u00fcrich\n","Small":1e-300,"Lat":47.5})",
      R"({"Id":1,"Id":"one","Map":{},"Map":[]})",
      R"({"Id":"x","Id":7})",
      R"([1,2])",
      R"("text")",
  };
  // Missing appears in no text, so both readers also take the absent-key path.
  const std::vector<std::string> keys = {"Id",   "Neg",  "Null", "Text", "Junk", "Empty", "Float", "Whole",
                                         "Big",  "Huge", "True", "False", "One", "Zero",  "Two",   "List",
                                         "Map",  "Exp",  "Hex",  "Inf",  "Plus", "Esc",   "Small", "Lat", "Missing"};
  for (const auto& text : objects) {
    const json library = json::parse(text);
    platform::FlatJson flat;
    ASSERT_TRUE(flat.read(text)) << text;
    for (const unsigned variant : {JsonReader::kStrict, JsonReader::kNumericText}) {
      // One pair of readers per variant, shared by all keys. Failure sticks, so comparing ok() and
      // failedKey() after every key checks that both readers fail at the same key, not just at
      // some point.
      JsonReader a(library);
      FlatJsonReader b(flat.root());
      for (const auto& key : keys) {
        const std::string what = text + " " + key + " variant " + std::to_string(variant);
        EXPECT_EQ(a.contains(key), b.contains(key)) << what;
        EXPECT_EQ(a.has(key), b.has(key)) << what;
        EXPECT_EQ(a.optionalInt32(key, variant), b.optionalInt32(key, variant)) << what;
        EXPECT_EQ(a.int64(key, variant), b.int64(key, variant)) << what;
        EXPECT_EQ(a.optionalNumber(key, variant), b.optionalNumber(key, variant)) << what;
        EXPECT_EQ(a.boolean(key), b.boolean(key)) << what;
        EXPECT_EQ(a.text(key, variant), b.text(key, variant)) << what;
        EXPECT_EQ(a.array(key) != nullptr, b.array(key) != nullptr) << what;
        EXPECT_EQ(a.object(key) != nullptr, b.object(key) != nullptr) << what;
        EXPECT_EQ(a.ok(), b.ok()) << what;
        EXPECT_EQ(a.failedKey(), b.failedKey()) << what;
        // The static conversions need a value, so they run only on keys the library object holds,
        // and the flat tree must then hold that key as well.
        if (const json* value = library.is_object() && library.contains(key) ? &library[key] : nullptr) {
          const platform::FlatJsonValue* flatValue = flat.root().find(key);
          ASSERT_NE(flatValue, nullptr) << what;
          EXPECT_EQ(JsonReader::toInt32(*value, variant), FlatJsonReader::toInt32(*flatValue, variant)) << what;
          EXPECT_EQ(JsonReader::toBoolean(*value), FlatJsonReader::toBoolean(*flatValue)) << what;
          EXPECT_EQ(JsonReader::toText(*value, variant), FlatJsonReader::toText(*flatValue, variant)) << what;
          EXPECT_EQ(JsonReader::dump(*value), FlatJsonReader::dump(*flatValue)) << what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmo
