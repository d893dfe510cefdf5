// One reading rule for every reply reader: the same JSON value under a flag, a number or a text gives
// the same result in each of them. Here because the app is the one layer that sees every reader.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/toolbox/Location.h"
#include "platform/Log.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/geo/VLLocation.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"

namespace {

using nlohmann::json;
using velmo::JsonReader;

// The kind of value a field holds; a probe runs only with the cases of its own kind.
enum class Kind { Boolean, Integer, Number, Text };

// What a reader makes of one value: the value it stored (as JSON), or nullopt when it refused it.
using Read = std::optional<json>;

// One field of one reader. `read` puts the value under the field of an otherwise valid element, runs the
// reader and reports what it took.
struct Probe {
  // Only printed in failure messages.
  const char* name;
  Kind kind;
  // Picks the column of expectations: any variant with the kNumericText bit uses `numericText`,
  // any other uses `strict`.
  unsigned variant = JsonReader::kStrict;
  std::function<Read(const json& value)> read;
  // With this set, every negative number the table expects to be read is expected to be refused
  // instead, e.g. -7 and min32.
  bool refusesNegatives = false;  // a rule of the reader's own on top of the shared one (counts)
};

// One row of the table: a value given to fields of `kind`, and what a reader must give for it
// under each variant.
struct Case {
  Kind kind;
  json value;
  Read strict;       // kStrict
  Read numericText;  // kNumericText
};

// A refusal. It differs from json(nullptr), which is an accepted read of a null text.
const Read kRefused = std::nullopt;

// Values keep their JSON type, so 42, 42.0 and "42" are separate rows with different results.
std::vector<Case> cases() {
  // The 32-bit edges are read as given, and one past each is refused, e.g. 2147483647 + 1 =
  // 2147483648. The text "4294967296" is refused even under kNumericText.
  const auto max32 = std::numeric_limits<std::int32_t>::max();
  const auto min32 = std::numeric_limits<std::int32_t>::min();
  // A null value reads as the kind's zero (false, 0, 0.0) under both variants, while a null text
  // stays null. kNumericText loosens only text to number and number to text, never flags.
  return {
      // Flags: true/false and the integers 0/1, nothing else.
      {Kind::Boolean, true, json(true), json(true)},
      {Kind::Boolean, false, json(false), json(false)},
      {Kind::Boolean, 1, json(true), json(true)},
      {Kind::Boolean, 0, json(false), json(false)},
      {Kind::Boolean, 2, kRefused, kRefused},
      {Kind::Boolean, -1, kRefused, kRefused},
      {Kind::Boolean, 1.0, kRefused, kRefused},
      {Kind::Boolean, "1", kRefused, kRefused},
      {Kind::Boolean, "true", kRefused, kRefused},
      {Kind::Boolean, nullptr, json(false), json(false)},
      // Whole numbers that fit 32 bits; text only where the field's variant says so.
      {Kind::Integer, 42, json(42), json(42)},
      {Kind::Integer, -7, json(-7), json(-7)},
      {Kind::Integer, max32, json(max32), json(max32)},
      {Kind::Integer, min32, json(min32), json(min32)},
      {Kind::Integer, std::int64_t{max32} + 1, kRefused, kRefused},
      {Kind::Integer, std::int64_t{min32} - 1, kRefused, kRefused},
      {Kind::Integer, std::numeric_limits<std::uint64_t>::max(), kRefused, kRefused},
      {Kind::Integer, 1.5, kRefused, kRefused},
      {Kind::Integer, 42.0, kRefused, kRefused},
      {Kind::Integer, "42", kRefused, json(42)},
      {Kind::Integer, "4294967296", kRefused, kRefused},
      {Kind::Integer, "1.5", kRefused, kRefused},
      {Kind::Integer, "", kRefused, kRefused},
      {Kind::Integer, true, kRefused, kRefused},
      {Kind::Integer, nullptr, json(0), json(0)},
      // Decimal numbers.
      {Kind::Number, 2.5, json(2.5), json(2.5)},
      {Kind::Number, 3, json(3.0), json(3.0)},
      {Kind::Number, "2.5", kRefused, json(2.5)},
      {Kind::Number, true, kRefused, kRefused},
      {Kind::Number, nullptr, json(0.0), json(0.0)},
      // Texts; a number only where the variant takes it, written as the reply wrote it.
      {Kind::Text, "Bern", json("Bern"), json("Bern")},
      {Kind::Text, "", json(""), json("")},
      {Kind::Text, 5, kRefused, json("5")},
      {Kind::Text, 46.0037, kRefused, json("46.0037")},
      {Kind::Text, true, kRefused, kRefused},
      {Kind::Text, json::array({1}), kRefused, kRefused},
      {Kind::Text, nullptr, json(nullptr), json(nullptr)},
  };
}

// An empty optional becomes json null, so a reader that accepted a null text is told apart from
// one that refused, which gives kRefused.
Read fromOptional(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Runs `body` against the test's own master database.
template <class Body>
bool withMaster(Body body) {
  // Gives false both when there is no queue and when body fails, so the range probe counts either
  // one as a refusal.
  auto queue = velmo::VLNumericRange::dbQueue();
  return queue && queue->withDatabase([&](kit::DVDatabase& db) { return body(db); });
}

// Built on the master-data fixture because the range and link probes store into the master
// database and read back from it.
class JsonReadingTableTest : public MasterDataTest {
 protected:
  // Each probe puts one field of one reader behind the same function, so the single table of cases
  // can be run against all of them. A reader that takes no variant is listed with the variant it
  // should behave like.
  std::vector<Probe> probes() {
    std::vector<Probe> all;
    // The rule itself.
    all.push_back({"JsonReader flag", Kind::Boolean, JsonReader::kStrict, [](const json& v) -> Read {
                     // Put under key "f" so each JsonReader method reads it as a field of an
                     // object.
                     const json object{{"f", v}};
                       JsonReader reader(object);
                     const bool read = reader.boolean("f");
                     // A refusal is judged by ok() after the call, not by the returned value.
                     return reader.ok() ? Read(read) : kRefused;
                   }});
    // Each JsonReader method is run under both variants, so both columns are checked against the
    // rule itself; the flag probe has only the strict one.
    for (unsigned variant : {JsonReader::kStrict, JsonReader::kNumericText}) {
      all.push_back({"JsonReader integer", Kind::Integer, variant, [variant](const json& v) -> Read {
                       const json object{{"f", v}};
                       JsonReader reader(object);
                       const auto read = reader.int32("f", variant);
                       return reader.ok() ? Read(read) : kRefused;
                     }});
      all.push_back({"JsonReader number", Kind::Number, variant, [variant](const json& v) -> Read {
                       const json object{{"f", v}};
                       JsonReader reader(object);
                       const auto read = reader.number("f", variant);
                       return reader.ok() ? Read(read) : kRefused;
                     }});
      all.push_back({"JsonReader text", Kind::Text, variant, [variant](const json& v) -> Read {
                       const json object{{"f", v}};
                       JsonReader reader(object);
                       const auto read = reader.text("f", variant);
                       // text gives an optional, and a null value comes back as json null rather
                       // than a refusal.
                       return reader.ok() ? fromOptional(read) : kRefused;
                     }});
    }

    // The place lookup: ids and coordinates come as numbers or as text.
    const auto place = [](const char* key, const json& v) -> std::optional<velmo::VLLocation> {
      velmo::VLLocation read;
      // Id and Name make the element valid; only `key` is changed, so a refusal can come only from
      // the field under test.
      json element{{"Id", 1}, {"Name", "Lugano"}};
      element[key] = v;
      // A false result from the reader counts as a refusal.
      if (!read.deserializeLocationFromDict(element)) return std::nullopt;
      return read;
    };
    all.push_back({"VLLocation IsPreferred", Kind::Boolean, JsonReader::kStrict, [place](const json& v) -> Read {
                     auto read = place("IsPreferred", v);
                     return read ? Read(read->isPreferred) : kRefused;
                   }});
    // Listed with kNumericText, so the Id "42" must read as 42.
    all.push_back({"VLLocation Id", Kind::Integer, JsonReader::kNumericText, [place](const json& v) -> Read {
                     auto read = place("Id", v);
                     return read ? Read(read->id) : kRefused;
                   }});
    // A number given for Latitude must come back as text written the way the reply wrote it, e.g.
    // 46.0037 gives "46.0037".
    all.push_back({"VLLocation Latitude", Kind::Text, JsonReader::kNumericText, [place](const json& v) -> Read {
                     auto read = place("Latitude", v);
                     return read ? fromOptional(read->latitude) : kRefused;
                   }});
    all.push_back({"VLLocation Name", Kind::Text, JsonReader::kStrict, [place](const json& v) -> Read {
                     auto read = place("Name", v);
                     return read ? fromOptional(read->name) : kRefused;
                   }});

    // The place suggestions of the app's location search.
    const auto suggestion = [](const char* key, const json& v) -> std::shared_ptr<app::Location> {
      auto read = std::make_shared<app::Location>();
      // ID and Label are valid defaults; setting `key` replaces one of them or adds a new field.
      json element{{"ID", 1}, {"Label", "Bern"}};
      element[key] = v;
      return read->fromDictionary(element) ? read : nullptr;
    };
    all.push_back({"Location ID", Kind::Integer, JsonReader::kStrict, [suggestion](const json& v) -> Read {
                     auto read = suggestion("ID", v);
                     return read ? Read(read->id()) : kRefused;
                   }});
    all.push_back({"Location Label", Kind::Text, JsonReader::kStrict, [suggestion](const json& v) -> Read {
                     auto read = suggestion("Label", v);
                     return read ? fromOptional(read->label()) : kRefused;
                   }});

    // Hit counts: a count that is not a count is left out of the table; a category without one counts 0.
    all.push_back({"VLSearchCounts count", Kind::Integer, JsonReader::kStrict,
                   [](const json& v) -> Read {
                     auto counts = velmo::VLSearchCounts::create();
                     kit::DVOptionalError error;
                     // The value is the count for category key "410". A failed deserialize counts
                     // as a refusal.
                     if (!counts->deserializeForOperationNamed(velmo::VLSearchCounts::kGetSearchCountsOperation, 200,
                                                               json{{"410", v}}, {}, nullptr, error, nullptr))
                       return kRefused;
                     // A count the reader left out is right only for null, which counts 0. Any
                     // other value left out was refused, e.g. 2147483648, "42" or -7.
                     if (counts->numberOfCategories() == 0) return v.is_null() ? Read(0) : kRefused;
                     // The count stored for category 410 is the value read.
                     return Read(counts->countForCategoryId(velmo::CategoryId(410)));
                   },
                   /*refusesNegatives=*/true});

    // The sort options of the master setting.
    const auto sortings = [](const json& list) {
      // The list is wrapped in an array under CategorySearchSortings and passed as dumped text, so
      // it goes through the same parsing as a stored setting.
      return std::make_unique<velmo::CategorySearchSortings>(json{{"CategorySearchSortings", json::array({list})}}.dump());
    };
    all.push_back({"CategorySearchSortings IsAscending", Kind::Boolean, JsonReader::kStrict,
                   [sortings](const json& v) -> Read {
                     auto read = sortings(json{{"CategoryId", 113},
                                               {"SearchSortEntries", json::array({json{{"TextKey", "k"},
                                                                                       {"SortField", "pri"},
                                                                                       {"IsAscending", v}}})}});
                     // CategoryId 113 is valid here, so only the entry with the value under test
                     // can be dropped. An empty list means IsAscending was refused.
                     const auto& entries = read->categoriesDictionary()->at(113);
                     return entries.empty() ? kRefused : Read(entries.front()->isAscending());
                   }});
    all.push_back({"CategorySearchSortings CategoryId", Kind::Integer, JsonReader::kStrict,
                   [sortings](const json& v) -> Read {
                     auto read = sortings(json{{"CategoryId", v}, {"SearchSortEntries", json::array()}});
                     const auto& lists = *read->categoriesDictionary();
                     // A refused CategoryId leaves the dictionary empty. Otherwise its only key is
                     // the id that was read.
                     return lists.empty() ? kRefused : Read(lists.begin()->first);
                   }});

    // Master data: a category element, a numeric range, a link of a category to an attribute.
    const auto category = [](const char* key, const json& v) -> std::shared_ptr<velmo::VLCategory> {
      auto read = std::make_shared<velmo::VLCategory>();
      // Name is read as the German name because Language is "de"; SortNumber 1 keeps the element
      // valid.
      json element{{"Language", "de"}, {"Name", "Velos"}, {"SortNumber", 1}};
      element[key] = v;
      return read->deserializeCategoryFromDict(element) ? read : nullptr;
    };
    all.push_back({"VLCategory SortNumber", Kind::Integer, JsonReader::kStrict, [category](const json& v) -> Read {
                     auto read = category("SortNumber", v);
                     return read ? Read(read->sortNumber()) : kRefused;
                   }});
    all.push_back({"VLCategory Name", Kind::Text, JsonReader::kStrict, [category](const json& v) -> Read {
                     auto read = category("Name", v);
                     // The Name probe reads the name back through nameDe, which matches the
                     // Language "de" set above.
                     return read ? fromOptional(read->nameDe()) : kRefused;
                   }});
    const auto range = [](const char* key, const json& v) -> std::shared_ptr<velmo::VLNumericRange> {
      json element{{"Id", 9001}, {"MaxValue", 10}, {"StringFormat", "%@ km"}};
      element[key] = v;
      // Stored in the master database first. A refused element makes this fail and returns nullptr
      // before the lookup, so a range stored by an earlier case under id 9001 is never read as
      // this case's result.
      if (!withMaster([&](kit::DVDatabase& db) {
            return velmo::VLNumericRange::deserializeNumericRange(200, db, element, nullptr);
          }))
        return nullptr;
      return velmo::VLNumericRange::getById(9001);
    };
    all.push_back({"VLNumericRange IsDescending", Kind::Boolean, JsonReader::kStrict, [range](const json& v) -> Read {
                     auto read = range("IsDescending", v);
                     return read ? Read(read->isDescending()) : kRefused;
                   }});
    all.push_back({"VLNumericRange MaxValue", Kind::Number, JsonReader::kStrict, [range](const json& v) -> Read {
                     auto read = range("MaxValue", v);
                     return read ? Read(read->maxValue()) : kRefused;
                   }});
    all.push_back({"VLNumericRange StringFormat", Kind::Text, JsonReader::kStrict, [range](const json& v) -> Read {
                     auto read = range("StringFormat", v);
                     return read ? fromOptional(read->stringFormat()) : kRefused;
                   }});
    const auto link = [](const char* key, const json& v) -> std::shared_ptr<velmo::VLCategoryAttribute> {
      json element{{"CategoryId", 113}, {"AttributeId", 1}, {"SortOrder", 1}};
      element[key] = v;
      // The element goes in as a batch of one, so a refused field fails the whole call and leaves
      // nothing to look up.
      if (!velmo::VLCategoryAttribute::deserializeCategoryAttributes(200, json::array({element}))) return nullptr;
      return velmo::VLCategoryAttribute::getByCategoryId(velmo::CategoryId(113), velmo::AttributeId(1));
    };
    all.push_back({"VLCategoryAttribute IsMandatory", Kind::Boolean, JsonReader::kStrict,
                   [link](const json& v) -> Read {
                     auto read = link("IsMandatory", v);
                     return read ? Read(read->isMandatory()) : kRefused;
                   }});
    all.push_back({"VLCategoryAttribute SortOrder", Kind::Integer, JsonReader::kStrict, [link](const json& v) -> Read {
                     auto read = link("SortOrder", v);
                     return read ? Read(read->sortOrder()) : kRefused;
                   }});
    return all;
  }
};

TEST_F(JsonReadingTableTest, EveryReaderReadsFlagsNumbersAndTextsByOneRule) {
  platform::LogCapture quiet;  // the master-data readers log each element they refuse
  for (const auto& probe : probes()) {
    for (const auto& c : cases()) {
      // Only values of the probe's own kind are tried; e.g. flag cases never reach an integer
      // field.
      if (c.kind != probe.kind) continue;
      // `&` binds tighter than `?:`, so the test is on the kNumericText bit alone.
      Read expected = probe.variant & JsonReader::kNumericText ? c.numericText : c.strict;
      // For example, counts given -7 expect a refusal, while 0 and null still read as 0.
      if (probe.refusesNegatives && expected && expected->is_number() && expected->get<double>() < 0)
        expected = kRefused;
      const Read read = probe.read(c.value);
      // The message names the probe and shows both results as JSON, so a failing row can be found
      // without a debugger.
      EXPECT_EQ(read, expected) << probe.name << " given " << c.value.dump() << " read "
                                << (read ? read->dump() : "(refused)") << ", expected "
                                << (expected ? expected->dump() : "(refused)");
    }
  }
}

}  // namespace
