#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "platform/FlatJson.h"
#include "velmo/models/adverts/AdvertReplyDigest.h"

using nlohmann::json;
using velmo::AdvertReplyDigest;

namespace {

kit::DVBlob digestOf(const std::string& text, std::vector<std::int64_t> added = {}) {
  AdvertReplyDigest digest(json::parse(text));
  for (auto value : added) digest.add(value);
  return digest.finish();
}

// Objects that a careless encoding would run together: a key and value boundary moved, the same digits as
// another type, an element moved between arrays, null against a missing key, an empty text against none.
TEST(AdvertReplyDigest, ObjectsThatDifferInAnyWayDigestApart) {
  const std::vector<std::string> objects = {
      R"({})",
      R"({"a":null})",
      R"({"a":""})",
      R"({"a":"bc"})",
      R"({"ab":"c"})",
      R"({"a":"b","c":""})",
      R"({"a":1})",
      R"({"a":1.0})",
      R"({"a":-1})",
      R"({"a":"1"})",
      R"({"a":true})",
      R"({"a":false})",
      R"({"a":[]})",
      R"({"a":[[]]})",
      R"({"a":[[1],[2]]})",
      R"({"a":[[1,2]]})",
      R"({"a":[[1],2]})",
      R"({"a":{}})",
      R"({"a":{"b":1}})",
      R"({"a":{"b":1},"b":1})",
  };
  std::set<kit::DVBlob> digests;
  for (const auto& object : objects) {
    const auto digest = digestOf(object);
    EXPECT_EQ(digest.size(), 16u) << object;
    EXPECT_TRUE(digests.insert(digest).second) << object << " digests like an earlier object";
  }
}

TEST(AdvertReplyDigest, TheSameObjectAndValuesDigestAlikeWhateverTheKeyOrder) {
  EXPECT_EQ(digestOf(R"({"Id":7,"Title":"Velo","Pictures":[[{"Id":1,"Size":2}]]})"),
            digestOf(R"({"Pictures":[[{"Size":2,"Id":1}]],"Title":"Velo","Id":7})"));
  EXPECT_EQ(digestOf(R"({"Id":7})", {55}), digestOf(R"({"Id":7})", {55}));
  EXPECT_NE(digestOf(R"({"Id":7})", {55}), digestOf(R"({"Id":7})", {56}));
  EXPECT_NE(digestOf(R"({"Id":7})", {0}), digestOf(R"({"Id":7})"));

  // Values given at the end are not kept: the same walk serves several digests.
  AdvertReplyDigest digest(json::parse(R"({"Id":7})"));
  digest.add(55);
  const auto withIds = digest.finish({2, 901, 902});
  EXPECT_NE(withIds, digest.finish({2, 901, 903}));
  EXPECT_EQ(withIds, digest.finish({2, 901, 902}));
  EXPECT_EQ(withIds, digestOf(R"({"Id":7})", {55, 2, 901, 902}));
  EXPECT_EQ(digest.finish(), digestOf(R"({"Id":7})", {55}));
}

// Digests are stored with the adverts: the same object must keep its digest from one build to the next,
// or every stored advert is compared and rewritten once more. Texts longer than the hash's buffer, lengths
// of several bytes and every kind of value are in the object.
TEST(AdvertReplyDigest, AnObjectKeepsItsStoredDigest) {
  const json object = {{"Id", 4711},
                       {"Price", -12.5},
                       {"Hits", 18446744073709551615u},
                       {"Offset", -3},
                       {"Sold", false},
                       {"Top", true},
                       {"Gone", nullptr},
                       {"Text", std::string(700, 'x') + "\u00e9"},
                       {"Short", std::string(130, 'y')},
                       {"Pictures", json::array({json::array({{{"Id", 1}, {"FilePath", "a/b.jpg"}}}), json::array()})},
                       {"User", {{"Id", 9}, {"Username", "seller"}}}};
  AdvertReplyDigest digest(object);
  digest.add(55);
  const auto hex = [](const kit::DVBlob& blob) {
    std::string text;
    for (auto byte : blob) {
      static constexpr char kDigits[] = "0123456789abcdef";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
    return text;
  };
  EXPECT_EQ(hex(digest.finish()), "adee1aeeaab9dea870991dfcbb85812d");
  EXPECT_EQ(hex(digest.finish({901, 902})), "ee8544997eb4ec5a991436a9003b7aa6");
}

// A page read into a flat document digests its adverts as the library's values of the same text do, so
// that the digests stored by either match: keys in any order, repeated keys (the last one counts), every
// kind of value, escapes, nesting.
TEST(AdvertReplyDigest, AFlatDocumentDigestsAsTheLibrarysValue) {
  const std::vector<std::string> texts = {
      R"({})",
      R"({"Id":4711,"Price":-12.5,"Hits":18446744073709551615,"Offset":-3,"Sold":false,"Top":true,"Gone":null})",
      R"({"Title":"Velo","Id":7,"Pictures":[[{"Size":2,"Id":1}],[]],"User":{"Username":"s","Id":9}})",
      R"({"Id":1,"Title":"first","Id":2,"User":{"Id":3,"Id":"x"},"Title":"last"})",
      R"({"b":1,"a":{"d":[1,{"z":0,"y":[]}],"c":"\u00e9\n"},"\u0061b":2.0,"B":1e2})",
      R"({"Text":")" + std::string(700, 'x') + R"(","Short":")" + std::string(130, 'y') + R"("})",
  };
  for (const auto& text : texts) {
    platform::FlatJson flat;
    ASSERT_TRUE(flat.read(text)) << text;
    AdvertReplyDigest fromFlat(flat.root());
    AdvertReplyDigest fromLibrary(json::parse(text));
    fromFlat.add(55);
    fromLibrary.add(55);
    EXPECT_EQ(fromFlat.finish({2, 901}), fromLibrary.finish({2, 901})) << text;
  }
}

}  // namespace
