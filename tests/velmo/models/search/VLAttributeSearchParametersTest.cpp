/*
 * Checks how VLAttributeSearchParameters keeps plain selections, OR selections, numeric ranges and
 * text filters, and how it writes them to query strings, JSON, stored rows and blobs and reads
 * them back. Tests build a filter, change it through setAttributeEntry, numericRange or attribute,
 * then compare the kept lists and their written forms. readBack parses a query string through the
 * four keys the filter writes, so a write and a read can be chained. Several tests save by id,
 * drop the cached objects and load again so the values come from the user database rather than
 * memory.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/url/DVUrlHelper.h"
#include "tests/velmo/models/search/SearchTestFixture.h"

using velmo::VLAttributeIdLists;
using velmo::VLAttributeRanges;
using velmo::VLAttributeSearchParameters;
using velmo::VLAttributeTexts;
using velmo::VLRange;
using nlohmann::json;

namespace {

class AttributeFilterTest : public SearchDatabaseTest {
 protected:
  // The filter's share of a query string, as the search writes it.
  static std::string query(const VLAttributeSearchParameters& filter) {
    kit::DVUrlHelper helper;
    filter.addToSearchParameters(helper);
    // A missing query string becomes a placeholder that no expected text equals, so the test fails
    // instead of matching an empty expectation.
    return helper.queryStringIgnoringIgnoreables(false).value_or("<invalid>");
  }
  // A new filter that reads the given query string back.
  static std::shared_ptr<VLAttributeSearchParameters> readBack(const std::string& text) {
    auto filter = VLAttributeSearchParameters::create();
    const auto helper = kit::DVUrlHelper::initWithQueryString(text);
    // Only the four filter keys are passed on; any other key in the text, such as those a full
    // search writes, is ignored.
    for (const char* key : {"aidl", "amid", "aral", "atxl"}) {
      if (auto values = helper.valuesForParameter(key)) {
        std::string joined;
        // Repeated keys are joined with commas before parsing, so "aidl=1&aidl=2" reaches
        // fromString as "1,2", the same as a single comma list.
        for (const auto& v : *values) joined += (joined.empty() ? "" : ",") + v;
        filter->fromString(key, joined);
      }
    }
    return filter;
  }
};

}  // namespace

TEST_F(AttributeFilterTest, SingleSelectionReplacesMultiSelectionAccumulates) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeEntry(entry(3301), true);  // transmission, single choice in a search (type 3)
  filter->setAttributeEntry(entry(3302), true);
  filter->setAttributeEntry(entry(3201), true);  // fuel, multiple choice (type 2)
  filter->setAttributeEntry(entry(3202), true);
  filter->setAttributeEntry(entry(3202), true);
  // Attribute 33 is single choice, so 3302 replaces 3301; attribute 32 keeps both entries and
  // stores the repeated 3202 once. Lists keep the order in which attributes were first touched,
  // and the query flattens them into one aidl list in that order.
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{33, {3302}}, {32, {3201, 3202}}}));
  EXPECT_EQ(query(*filter), "aidl=3302,3201,3202");

  const auto selected = filter->selectedAttributeEntriesForAttribute(attribute(32));
  ASSERT_TRUE(selected.has_value());
  std::vector<std::int32_t> ids;
  for (const auto& e : *selected) ids.push_back(e->id());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{3201, 3202}));
  EXPECT_TRUE(filter->isAttributeEntrySelected(entry(3202)));
  EXPECT_FALSE(filter->isAttributeEntrySelected(entry(3203)));
  // An attribute with no selection gives no value rather than an empty list.
  EXPECT_FALSE(filter->selectedAttributeEntriesForAttribute(attribute(40)));  // input attribute
}

TEST_F(AttributeFilterTest, InputAttributesAreNotSelected) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeEntry(entry(77), true);  // the text attribute's default item
  filter->setAttributeEntry(nullptr, true);
  // Neither call creates the id lists: the text attribute's item and a null entry both leave
  // attributeIds without a value.
  EXPECT_FALSE(filter->attributeIds());
  EXPECT_FALSE(filter->hasAttributeFilters());
}

TEST_F(AttributeFilterTest, DeselectingTheOnlyEntryLeavesAnEmptyList) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeEntry(entry(3201), true);
  filter->setAttributeEntry(entry(3201), false);
  // The attribute keeps its slot with an empty list, so the filter still counts as filtering and
  // writes an empty aidl value and an empty JSON list instead of leaving them out.
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{32, {}}}));
  EXPECT_TRUE(filter->hasAttributeFilters());
  EXPECT_EQ(query(*filter), "aidl=");
  EXPECT_EQ(filter->toDictionary()["AttributeIds"], json::parse(R"({"List":[]})"));
}

TEST_F(AttributeFilterTest, DeselectingDropsOnlyTheDependentsOfThatEntry) {
  auto filter = VLAttributeSearchParameters::create();
  // Two makes with a model each (as a saved search may carry them).
  filter->setAttributeIds(VLAttributeIdLists{{30, {3001, 3002}}, {31, {3101, 3103}}});
  // Only 3101 goes with 3001; 3103 and 3002 stay, so removal follows the deselected entry, not the
  // whole dependent attribute.
  filter->setAttributeEntry(entry(3001), false);
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{30, {3002}}, {31, {3103}}}));
}

TEST_F(AttributeFilterTest, ChangingASingleChoiceDropsItsDependentsButReselectingKeepsThem) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeEntry(entry(3001), true);  // Audi
  filter->setAttributeEntry(entry(3101), true);  // A3
  filter->setAttributeEntry(entry(3001), true);  // Audi again
  // Choosing the already selected single-choice entry again changes nothing, so its dependent 3101
  // stays.
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{30, {3001}}, {31, {3101}}}));
  filter->setAttributeEntry(entry(3002), true);  // BMW
  // Switching to another single-choice entry empties attribute 31 but keeps its slot.
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{30, {3002}}, {31, {}}}));
}

TEST_F(AttributeFilterTest, DependentRemovalSurvivesACycleInTheCatalogue) {
  auto master = kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
  ASSERT_TRUE(master);
  // Adds to the test's copy of the catalogue two attributes and two entries that each name the
  // other as parent, so a walk over dependents comes back to where it started.
  ASSERT_TRUE(master->withDatabase([](kit::DVDatabase& db) {
    return db.executeStatements(
        "INSERT INTO VLAttributes (id, parentId, type) VALUES (90, 91, 2), (91, 90, 2);"
        "INSERT INTO VLAttributeEntries (id, parentId, attributeId) VALUES (9001, 9101, 90), (9101, 9001, 91);");
  }));
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeIds(VLAttributeIdLists{{90, {9001}}, {91, {9101}}});
  filter->setAttributeEntry(entry(9001), false);
  // The call must return: both entries are removed once and both slots remain, empty.
  EXPECT_EQ(filter->attributeIds(), (VLAttributeIdLists{{90, {}}, {91, {}}}));
}

TEST_F(AttributeFilterTest, OrSelectionsForType11) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setAttributeEntry(entry(3901), true);
  filter->setAttributeEntry(entry(3902), true);
  // Type 11 entries go only to the OR lists; the plain id lists stay without a value.
  EXPECT_FALSE(filter->attributeIds());
  EXPECT_EQ(filter->attributeOrIds(), (VLAttributeIdLists{{39, {3901, 3902}}}));
  EXPECT_TRUE(filter->isAttributeEntrySelected(entry(3902)));
  EXPECT_FALSE(filter->isAttributeEntrySelected(entry(3903)));
  const auto orSelected = filter->selectedAttributeEntriesForAttribute(attribute(39));
  ASSERT_TRUE(orSelected.has_value());
  EXPECT_EQ(orSelected->size(), 2u);
  // An amid item starts with the attribute id and joins each selected id with underscores: 39,
  // 3901 and 3902 give 39_3901_3902.
  EXPECT_EQ(query(*filter), "amid=39_3901_3902");

  const json body = filter->toDictionary();
  // The JSON leaves out AttributeIds when there are no plain id lists, rather than writing null.
  EXPECT_FALSE(body.contains("AttributeIds"));
  EXPECT_EQ(body["AttributeOrIds"], json::parse(R"({"List":[3901,3902]})"));

  auto back = readBack("amid=39_3901_3902");
  EXPECT_EQ(back->attributeOrIds(), filter->attributeOrIds());

  filter->setAttributeEntry(entry(3901), false);
  filter->setAttributeEntry(entry(3902), false);
  // With every id deselected the attribute still writes its item, leaving 39 followed by a bare
  // underscore, and the JSON still carries an empty list.
  EXPECT_EQ(query(*filter), "amid=39_");
  EXPECT_EQ(filter->toDictionary()["AttributeOrIds"], json::parse(R"({"List":[]})"));
  filter->setAttributeOrIds(VLAttributeIdLists{});
  // An empty outer collection is written as null, unlike an attribute whose own list is empty.
  EXPECT_EQ(filter->toDictionary()["AttributeOrIds"], json(nullptr));
}

TEST_F(AttributeFilterTest, RangesWriteAndReadBack) {
  struct Case {
    VLRange value;
    const char* text;
  };
  // A zero bound is written as nothing, so 1000 to 0 becomes 31_1000_ and 0 to 500 becomes
  // 31__500; fractions keep their decimals, as 2.5 shows.
  const Case cases[] = {{{1000, 0, false}, "aral=31_1000_"},
                        {{0, 500, false}, "aral=31__500"},
                        {{2.5, 1500, false}, "aral=31_2.5_1500"}};
  for (const auto& c : cases) {
    auto filter = VLAttributeSearchParameters::create();
    filter->numericRange(range(31), c.value);
    EXPECT_EQ(query(*filter), c.text);
    auto back = readBack(c.text);
    // The read-back filter is asked by attribute 29 while the items name range 31.
    EXPECT_EQ(back->selectedRangeForAttribute(attribute(29)), c.value) << c.text;
  }
}

TEST_F(AttributeFilterTest, RangeEdits) {
  auto filter = VLAttributeSearchParameters::create();
  // Before any range is set the lookup reports notFound instead of a zero range.
  EXPECT_TRUE(filter->selectedRangeForAttribute(attribute(29)).notFound);

  filter->numericRange(range(31), VLRange{0, 0, false});  // nothing to add, but the collection exists now
  EXPECT_EQ(filter->attributeRanges(), VLAttributeRanges{});
  // With the collection present but empty, the lookup returns a found 0 to 0 range instead of
  // notFound.
  EXPECT_EQ(filter->selectedRangeForAttribute(attribute(29)), (VLRange{0, 0, false}));

  filter->numericRange(range(31), VLRange{100, 0, false});
  filter->numericRange(range(2800), VLRange{0, 3.5, false});
  filter->numericRange(range(31), VLRange{100, 400, true});
  // Setting range 31 again replaces its values in place, so it keeps its first position ahead of
  // 2800.
  EXPECT_EQ(filter->attributeRanges(), (VLAttributeRanges{{31, 100, 400}, {2800, 0, 3.5}}));
  // JSON writes bounds as floating numbers, 100 as 100.0.
  EXPECT_EQ(filter->toDictionary()["AttributeRanges"],
            json::parse(R"([{"Id":31,"From":100.0,"To":400.0},{"Id":2800,"From":0.0,"To":3.5}])"));

  filter->numericRange(range(31), VLRange{0, 0, false});
  // Setting 0 to 0 on a range that has values removes that range and leaves the others as they
  // were.
  EXPECT_EQ(filter->attributeRanges(), (VLAttributeRanges{{2800, 0, 3.5}}));
}

TEST_F(AttributeFilterTest, TextFilters) {
  auto filter = VLAttributeSearchParameters::create();
  auto company = attribute(40);
  filter->attribute(company, "Zürich");
  // The item names 77, the text attribute's item, not attribute 40, and the text is UTF-8
  // percent-encoded: ü becomes %C3%BC.
  EXPECT_EQ(query(*filter), "atxl=77_Z%C3%BCrich");
  EXPECT_EQ(readBack("atxl=77_Z%C3%BCrich")->selectedTextForAttribute(company), "Zürich");
  EXPECT_EQ(filter->toDictionary()["AttributeTexts"], json::parse(R"([{"Id":77,"Text":"Zürich"}])"));

  // Each text holds a character the query format uses for separating or escaping; each must come
  // back unchanged after a write and a read.
  for (const char* text : {"a_b", "a,b", "x=y & z", "100%", "_"}) {
    filter->attribute(company, text);
    EXPECT_EQ(readBack(query(*filter))->selectedTextForAttribute(company), text) << query(*filter);
  }

  filter->attribute(company, "");  // a cleared text field stays a text filter
  // An empty text still writes its item, 77 with nothing after the underscore, and the JSON keeps
  // it with an empty Text.
  EXPECT_EQ(query(*filter), "atxl=77_");
  EXPECT_EQ(filter->toDictionary()["AttributeTexts"], json::parse(R"([{"Id":77,"Text":""}])"));
  EXPECT_EQ(readBack("atxl=77_")->selectedTextForAttribute(company), "");

  filter->attribute(company, std::nullopt);  // removes the text, keeps an empty slot
  EXPECT_FALSE(filter->selectedTextForAttribute(company));
  // Clearing with no value keeps a null slot in the texts list, so the query writes an empty atxl
  // value.
  EXPECT_EQ(filter->attributeTexts(), (VLAttributeTexts{std::nullopt}));
  EXPECT_EQ(query(*filter), "atxl=");
  filter->attribute(company, "neu");
  // A new text is appended after the null slot rather than filling it.
  EXPECT_EQ(filter->attributeTexts(), (VLAttributeTexts{std::nullopt, velmo::VLAttributeTextFilter{77, "neu"}}));

  // An older writer left "_" unescaped: the text is everything after the first "_".
  EXPECT_EQ(readBack("atxl=77_a_b")->selectedTextForAttribute(company), "a_b");
}

TEST_F(AttributeFilterTest, MalformedItemsAreSkipped) {
  struct Case {
    const char* text;
    VLAttributeIdLists ids;
    VLAttributeIdLists orIds;
    VLAttributeRanges ranges;
    std::optional<std::string> companyText;
  };
  // Bad items are dropped one at a time and the good items in the same list survive: of
  // abc,3202,99999,,3203x only 3202 remains, of the range items only 31_10_20, and ok survives
  // next to an item whose text is invalid UTF-8.
  const Case cases[] = {
      {"aidl=abc,3202,99999,,3203x", {{32, {3202}}}, {}, {}, std::nullopt},
      {"amid=x_3901,39_abc_3902,39,39_99999", {}, {{39, {3902}}}, {}, std::nullopt},
      {"aral=31_5,31_x_3,9999_1_2,31_1_2_3,31_-_4,31_10_20", {}, {}, {{31, 10, 20}}, std::nullopt},
      {"atxl=abc_x,77,99999_x,77_ok", {}, {}, {}, "ok"},
      // Texts that decode to invalid UTF-8 are bad items too (overlong, lone continuation, surrogate).
      {"atxl=77_%FF", {}, {}, {}, std::nullopt},
      {"atxl=77_ok,77_%C0%AF", {}, {}, {}, "ok"},
      {"atxl=77_%80abc", {}, {}, {}, std::nullopt},
      {"atxl=77_%ED%A0%80", {}, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto filter = readBack(c.text);
    // value_or lets a list that never got a value and an empty one compare alike, so the cases
    // need not tell the two apart.
    EXPECT_EQ(filter->attributeIds().value_or(VLAttributeIdLists{}), c.ids) << c.text;
    EXPECT_EQ(filter->attributeOrIds().value_or(VLAttributeIdLists{}), c.orIds) << c.text;
    EXPECT_EQ(filter->attributeRanges().value_or(VLAttributeRanges{}), c.ranges) << c.text;
    EXPECT_EQ(filter->selectedTextForAttribute(attribute(40)), c.companyText) << c.text;
  }
}

// A text set by a caller may hold any bytes: saving and describing the filter must not throw.
TEST_F(AttributeFilterTest, InvalidUtf8TextSavesAndDescribes) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setId(9);
  // A lone 0xFC byte is not valid UTF-8, so the text cannot be written out as it stands.
  filter->attribute(attribute(40), std::string("Z\xFCrich"));
  // The EXPECT_TRUE sits inside EXPECT_NO_THROW so a throw and a failed save are reported as
  // separate failures.
  EXPECT_NO_THROW(EXPECT_TRUE(filter->save()));
  std::string text;
  EXPECT_NO_THROW(text = filter->description());
  EXPECT_NE(text.find("Z\xEF\xBF\xBDrich"), std::string::npos) << text;  // U+FFFD in place of the bad byte
}

TEST_F(AttributeFilterTest, JsonOfNewAndLoadedEmptyFilters) {
  auto fresh = VLAttributeSearchParameters::create();
  // A new filter writes null for OR ids, texts and ranges but leaves AttributeIds out entirely.
  EXPECT_EQ(fresh->toDictionary(),
            json::parse(R"({"AttributeOrIds":null,"AttributeTexts":null,"AttributeRanges":null})"));
  fresh->setId(5);
  ASSERT_TRUE(fresh->save());
  // Without this, getById could hand back the same in-memory object and the check would not reach
  // the stored row.
  dropSearchCaches();
  auto loaded = VLAttributeSearchParameters::getById(5);
  ASSERT_TRUE(loaded);
  // After loading, the id lists exist but are empty, so AttributeIds appears with an empty list;
  // an empty outer collection still counts as no filter, unlike an attribute holding an empty
  // list.
  EXPECT_EQ(loaded->toDictionary(), json::parse(R"({"AttributeIds":{"List":[]},"AttributeOrIds":null,
      "AttributeTexts":null,"AttributeRanges":null})"));
  EXPECT_FALSE(loaded->hasAttributeFilters());

  loaded->setAttributeEntry(entry(3201), true);
  // clearAll reports true after a selection, and the cleared filter leaves AttributeIds out of the
  // JSON again.
  EXPECT_TRUE(loaded->clearAll());
  EXPECT_FALSE(loaded->toDictionary().contains("AttributeIds"));
  dropSearchCaches();
  EXPECT_FALSE(VLAttributeSearchParameters::getById(5)->hasAttributeFilters());
}

TEST_F(AttributeFilterTest, StoredRowRoundTrip) {
  auto filter = VLAttributeSearchParameters::create();
  filter->setId(7);
  filter->setAttributeEntry(entry(3202), true);
  filter->setAttributeEntry(entry(3201), true);
  filter->setAttributeEntry(entry(3903), true);
  filter->attribute(attribute(40), "A, B_C");
  // Clearing and then setting the text again leaves a null slot before Zürich, so the stored row
  // must carry that slot as well.
  filter->attribute(attribute(40), std::nullopt);
  filter->attribute(attribute(40), "Zürich");
  filter->numericRange(range(31), VLRange{10, 20.5, false});
  ASSERT_TRUE(filter->save());
  dropSearchCaches();

  auto loaded = VLAttributeSearchParameters::getById(7);
  ASSERT_TRUE(loaded);
  // Different objects show the values came from the stored row, not the cache.
  EXPECT_NE(loaded, filter);
  EXPECT_EQ(loaded->attributeIds(), filter->attributeIds());
  EXPECT_EQ(loaded->attributeOrIds(), filter->attributeOrIds());
  EXPECT_EQ(loaded->attributeTexts(), filter->attributeTexts());
  EXPECT_EQ(loaded->attributeRanges(), filter->attributeRanges());
  EXPECT_EQ(query(*loaded), query(*filter));
}

TEST_F(AttributeFilterTest, BlobCoding) {
  auto blob = [](const std::string& text) { return std::optional<kit::DVBlob>(kit::DVBlob(text.begin(), text.end())); };
  auto text = [](const kit::DVBlob& b) { return std::string(b.begin(), b.end()); };
  // Blobs hold JSON text; no lists at all is written as null.
  EXPECT_EQ(text(VLAttributeSearchParameters::encodeIdLists(std::nullopt)), "null");
  EXPECT_EQ(text(VLAttributeSearchParameters::encodeIdLists(VLAttributeIdLists{{32, {3201, 3202}}, {33, {}}})),
            "[[32,[3201,3202]],[33,[]]]");
  // A null text slot is written as an empty array; each other slot is an array of id and text
  // pairs.
  EXPECT_EQ(text(VLAttributeSearchParameters::encodeTexts(VLAttributeTexts{std::nullopt, {{77, "x"}}})),
            "[[],[[77,\"x\"]]]");
  // Ranges sit one array level deeper than id lists, and bounds are written as floating numbers,
  // 1000 as 1000.0.
  EXPECT_EQ(text(VLAttributeSearchParameters::encodeRanges(VLAttributeRanges{{31, 1000, 0}})), "[[[31,[1000.0,0.0]]]]");

  EXPECT_EQ(VLAttributeSearchParameters::decodeIdLists(blob("[[32,[3201]]]")), (VLAttributeIdLists{{32, {3201}}}));
  EXPECT_EQ(VLAttributeSearchParameters::decodeRanges(blob("[[[31,[1,2]]]]")), (VLAttributeRanges{{31, 1, 2}}));
  // The decoder refuses empty input, null, objects, entries without a list, string ids, fractional
  // ids and items that are not pairs; a refusal gives no value rather than a partial list.
  for (const char* bad : {"", "null", "{}", "[[32]]", "[[\"32\",[1]]]", "[[32,[1.5]]]", "[1]"}) {
    EXPECT_FALSE(VLAttributeSearchParameters::decodeIdLists(blob(bad))) << bad;
  }
  for (const char* bad : {"[[[77]]]", "[[[77,1]]]", "[[[1,\"a\"],[2,\"b\"]]]", "[1]"}) {
    EXPECT_FALSE(VLAttributeSearchParameters::decodeTexts(blob(bad))) << bad;
  }
  // A range needs two numeric bounds; a lone bound or a string bound makes the whole blob invalid.
  for (const char* bad : {"[[]]", "[[[31,[1]]]]", "[[[31,[\"a\",2]]]]"}) {
    EXPECT_FALSE(VLAttributeSearchParameters::decodeRanges(blob(bad))) << bad;
  }

  // A damaged row loads as an empty filter instead of failing.
  ASSERT_TRUE(userSql("INSERT INTO VLAttributeSearchParameters (id, attributeIds, attributeTexts) "
                      "VALUES (9, X'7B7B', X'5B315D')"));
  // The row's columns hold bytes the decoders refuse, yet loading by id still returns a filter.
  auto damaged = VLAttributeSearchParameters::getById(9);
  ASSERT_TRUE(damaged);
  // Refused columns come back as empty lists that have a value, not as absent ones.
  EXPECT_EQ(damaged->attributeIds(), VLAttributeIdLists{});
  EXPECT_EQ(damaged->attributeTexts(), VLAttributeTexts{});
}

TEST_F(AttributeFilterTest, SearchIdentityCarriesTheFilterKeys) {
  auto search = newSearch(1);
  auto filter = search->attributeFilter();
  filter->setAttributeEntry(entry(3202), true);
  filter->setAttributeEntry(entry(3901), true);
  filter->numericRange(range(31), VLRange{1000, 0, false});
  filter->attribute(attribute(40), "Zürich");
  search->setCategoryId(14);
  const std::string identity = search->toString();
  // Search keys come out in alphabetical order, with the filter's four keys among the search's own
  // and in the same item formats as the filter alone.
  EXPECT_EQ(identity, "aidl=3202&alng=de&amid=39_3901&aral=31_1000_&atxl=77_Z%C3%BCrich&cid=14&so=b");

  auto other = newSearch(2);
  other->fromString(identity);
  // Reading the identity into a second search gives the same string and the same attribute filter
  // JSON, so nothing is lost through the query form.
  EXPECT_EQ(other->toString(), identity);
  EXPECT_EQ(other->toDictionary()["AttributeFilter"], search->toDictionary()["AttributeFilter"]);
}
