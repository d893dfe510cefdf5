/*
 * Checks SearchHelper against the master data and search rows of the SearchDatabaseTest fixture.
 * It covers backing up, reverting and saving a search's criteria, resetting and pruning attribute
 * filters, and deciding which criteria count. It also covers toggling entry selections, the texts
 * shown for form rows, and converting between advert attribute values and searches. The remaining
 * tests cover the option lists and their lookups, the default sort and which object is the current
 * search. The fixture class builds form rows and flattens filter state into plain id vectors, so
 * each test mutates a search through SearchHelper or its filter and then compares vectors or
 * strings.
 */
#include "app/toolbox/SearchHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "tests/velmo/models/search/SearchTestFixture.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/AttributeOption.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"

namespace app {
namespace {

using velmo::VLAttributeRangeFilter;
using velmo::VLRange;

// Adds row builders and read-back helpers on top of the database fixture; every helper is static
// and takes the search it reads or writes, so the tests share no state through the class.
class SearchHelperTest : public SearchDatabaseTest {
 protected:
  // A row of the search form for a master-data attribute.
  static SearchHelper::RowPtr row(std::int32_t attributeId) {
    // Both the attribute id and the attribute object are set, so the row names the same attribute
    // whichever of the two a SearchHelper method reads.
    auto link = std::make_shared<velmo::VLCategoryAttribute>();
    link->setAttributeId(attributeId);
    link->setAttribute(attribute(attributeId));
    return link;
  }
  // Builds a row for a general field rather than a category attribute: the identifier names a
  // search field such as "searchDistance" or "stateCode". As the tests use it, type 1 with options
  // makes a picker, 4 a text field and 9 a check box.
  static SearchHelper::RowPtr generalRow(const std::string& identifier, std::int32_t type,
                                         std::optional<SearchHelper::Options> options = std::nullopt) {
    auto link = CategoryAttributeHelper::categoryAttributeWithName("#" + identifier, type, identifier);
    link->setOptions(std::move(options));
    return link;
  }
  // Writes the range through the filter for the master-data range id; the tests pass to = 0 when
  // only the lower value is checked, e.g. 3.5 rooms.
  static void setRange(const SearchHelper::SearchPtr& search, std::int32_t rangeId, double from, double to) {
    search->attributeFilter()->numericRange(range(rangeId), VLRange{from, to, false});
  }
  // An absent range list and an empty one both give an empty vector, which is why tests that care
  // about clearing also check has_value() on the list itself.
  static std::vector<std::int32_t> rangeIds(const SearchHelper::SearchPtr& search) {
    std::vector<std::int32_t> ids;
    if (auto ranges = search->attributeFilter()->attributeRanges()) {
      for (const auto& r : *ranges) ids.push_back(r.id);
    }
    return ids;
  }
  // Collects entries from every list the filter keeps for the attribute; the multi-selection test
  // shows an OR-list entry of attribute 39 is returned here too.
  static std::vector<std::int32_t> selectedIds(const SearchHelper::SearchPtr& search, std::int32_t attributeId) {
    std::vector<std::int32_t> ids;
    if (auto entries = search->attributeFilter()->selectedAttributeEntriesForAttribute(attribute(attributeId))) {
      for (const auto& e : *entries) ids.push_back(e->id());
    }
    return ids;
  }
  // Every criterion the form can set, each with a value.
  static void fillEverything(const SearchHelper::SearchPtr& search, std::int32_t variant) {
    // Variant 0 and variant 1 differ on every field (category 4101 vs 113, advert type 3 vs 0,
    // sort order false vs true, and so on), so a revert that leaves any field at variant 1 fails
    // an assertion.
    search->setCategoryId(variant == 0 ? 4101 : 113);
    search->setSearchText(variant == 0 ? "Balkon" : "Garage");
    search->setSearchLocation(variant == 0 ? "Z\xC3\xBCrich" : "Bern");
    search->setSearchDistance(variant == 0 ? 10 : 30);
    search->setStateCode(variant == 0 ? "zh" : "be");
    search->setUsername(variant == 0 ? "anna" : "ben");
    search->setAdvertType(variant == 0 ? 3 : 0);
    search->setUseLanguageFilter(variant == 0);
    search->setWithImagesOnly(variant == 0);
    search->setSortField(variant == 0 ? "pri" : "dat");
    search->setSortOrder(variant != 0);
    auto filter = search->attributeFilter();
    // Entry 3701 belongs to attribute 37, 3002 to 30 and 3901/3903 to 39, as the selectedIds
    // checks below show; variant 0 touches 37 and 39, variant 1 touches 30 and 39.
    filter->setAttributeEntry(entry(variant == 0 ? 3701 : 3002), true);
    filter->setAttributeEntry(entry(variant == 0 ? 3901 : 3903), true);
    filter->attribute(attribute(40), variant == 0 ? "Muster AG" : "Other GmbH");
    // Range 834 is the price range read back through attribute 1, and 2800 the rooms range read
    // back through attribute 28.
    setRange(search, 834, variant == 0 ? 500 : 100, variant == 0 ? 2000 : 0);
    setRange(search, 2800, variant == 0 ? 3.5 : 1, 0);
  }
};

// Backs up variant 0, overwrites it with variant 1 plus one extra selection, then expects revert
// to restore every field, both in memory and in storage.
TEST_F(SearchHelperTest, BackupThenRevertRestoresEveryCriterion) {
  auto search = SearchHelper::currentSearch();
  ASSERT_TRUE(search);
  EXPECT_EQ(search->id(), 1);
  EXPECT_EQ(SearchHelper::currentSearch(), search) << "the same object on every call";
  fillEverything(search, 0);
  // The backup is the search's serialized string; the test compares it with toString() before and
  // after the revert.
  const auto backup = SearchHelper::backupSearchParameters(search);
  const auto filterBefore = search->attributeFilter()->toDictionary();

  fillEverything(search, 1);
  // Entry 3201 of attribute 32 appears in neither variant, so the revert must drop selections that
  // did not exist at backup time, not only overwrite the fields it knows.
  search->attributeFilter()->setAttributeEntry(entry(3201), true);
  ASSERT_NE(search->toString(), backup);

  SearchHelper::revertSearchParameters(search, backup);
  EXPECT_EQ(search->toString(), backup);
  EXPECT_EQ(search->categoryId(), 4101);
  EXPECT_EQ(search->searchText(), "Balkon");
  EXPECT_EQ(search->searchLocation(), "Z\xC3\xBCrich");
  EXPECT_EQ(search->searchDistance(), 10);
  EXPECT_EQ(search->stateCode(), "zh");
  EXPECT_EQ(search->username(), "anna");
  EXPECT_EQ(search->advertType(), 3);
  EXPECT_TRUE(search->useLanguageFilter());
  EXPECT_TRUE(search->withImagesOnly());
  EXPECT_EQ(search->sortField(), "pri");
  EXPECT_FALSE(search->sortOrder());
  // Attributes 30 and 32 must be empty again: variant 1's 3002 and the extra 3201 are gone after
  // the revert.
  EXPECT_EQ(selectedIds(search, 30), std::vector<std::int32_t>{});
  EXPECT_EQ(selectedIds(search, 32), std::vector<std::int32_t>{});
  EXPECT_EQ(selectedIds(search, 37), std::vector<std::int32_t>{3701});
  EXPECT_EQ(selectedIds(search, 39), std::vector<std::int32_t>{3901});
  EXPECT_EQ(search->attributeFilter()->selectedTextForAttribute(attribute(40)), "Muster AG");
  EXPECT_EQ(search->attributeFilter()->selectedRangeForAttribute(attribute(28)), (VLRange{3.5, 0, false}));
  EXPECT_EQ(search->attributeFilter()->selectedRangeForAttribute(attribute(1)), (VLRange{500, 2000, false}));

  // Saved: a fresh read of the row has the backed-up criteria.
  dropSearchCaches();
  // Equal strings after a fresh read mean the revert wrote the restored criteria to the search
  // row, not only to the cached object.
  auto stored = velmo::VLSearchParameters::getById(1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->toString(), backup);
}

// Backing up normalizes empty lists to absent, both on the filter object and in the string, while
// non-empty lists are still written.
TEST_F(SearchHelperTest, BackupLeavesNoTraceOfEmptyLists) {
  auto search = newSearch(1);
  auto filter = search->attributeFilter();
  filter->setAttributeTexts(velmo::VLAttributeTexts{});
  filter->setAttributeOrIds(velmo::VLAttributeIdLists{});
  // One range is set so there is a non-empty list whose key ("aral") must still appear next to the
  // missing "atxl".
  setRange(search, 834, 100, 0);
  const auto backup = SearchHelper::backupSearchParameters(search);
  // Checked on the filter itself: backupSearchParameters changes the search, not only the string
  // it returns.
  EXPECT_FALSE(filter->attributeTexts().has_value());
  EXPECT_FALSE(filter->attributeOrIds().has_value());
  EXPECT_EQ(backup.find("atxl"), std::string::npos);
  EXPECT_NE(backup.find("aral"), std::string::npos);
}

// resetCategoryAttributes clears the AND, OR and text lists and every range except price;
// resetGeneralAttributes then clears the price range and the other general fields.
TEST_F(SearchHelperTest, ResettingCategoryThenGeneralCriteria) {
  auto search = newSearch(1);
  fillEverything(search, 0);
  SearchHelper::resetCategoryAttributes(search);
  auto filter = search->attributeFilter();
  EXPECT_FALSE(filter->attributeIds().has_value());
  EXPECT_FALSE(filter->attributeOrIds().has_value());
  EXPECT_FALSE(filter->attributeTexts().has_value());
  EXPECT_EQ(rangeIds(search), std::vector<std::int32_t>{834}) << "only the price range stays";

  SearchHelper::resetGeneralAttributes(search);
  EXPECT_EQ(rangeIds(search), std::vector<std::int32_t>{});
  EXPECT_EQ(search->advertType(), 0);
  EXPECT_FALSE(search->useLanguageFilter());
  EXPECT_EQ(search->searchLocation(), std::nullopt);
  EXPECT_EQ(search->searchDistance(), 0);
  EXPECT_EQ(search->stateCode(), std::nullopt);
  EXPECT_EQ(search->username(), std::nullopt);
  // withImagesOnly, the search text and the category survive both resets.
  EXPECT_TRUE(search->withImagesOnly()) << "not a general criterion";
  EXPECT_EQ(search->searchText(), "Balkon");
  EXPECT_EQ(search->categoryId(), 4101);

  // Without a price range nothing is left.
  auto other = newSearch(2);
  // With only the rooms range set, the reset leaves the range list absent rather than empty.
  setRange(other, 2800, 2, 0);
  SearchHelper::resetCategoryAttributes(other);
  EXPECT_FALSE(other->attributeFilter()->attributeRanges().has_value());
}

// Each case fills variant 0 (entries 3701 and 3901, a text on 40, ranges 834 and 2800) and lists
// which of those values removeAttributesNotSearchableIn keeps for the category.
TEST_F(SearchHelperTest, OnlyTheValuesOfTheCategorysSearchRowsStay) {
  const struct {
    std::int32_t categoryId;  // 0: no category
    std::vector<std::int32_t> selected, ranges;
    bool text;
  } cases[] = {
      // Real estate: rooms and price, no balcony (37) and nothing of the jobs (39, 40).
      {16, {}, {834, 2800}, false},
      {4101, {3701}, {834, 2800}, false},
      // Jobs: their own rows, no price.
      {14, {3901}, {}, true},
      // Without a category only the price row is left.
      {0, {}, {834}, false},
  };
  for (const auto& c : cases) {
    auto search = newSearch(1);
    fillEverything(search, 0);
    std::shared_ptr<velmo::VLCategory> category;
    // at() throws when the category is not in the returned map, so a missing master-data category
    // fails the case instead of passing a null category; id 0 deliberately passes no category.
    if (c.categoryId != 0) category = velmo::VLCategory::categoriesByIdsUnsorted({c.categoryId}).at(c.categoryId);
    SearchHelper::removeAttributesNotSearchableIn(search, category);
    // Attribute 37's ids come before 39's, which fixes the order of the expected vectors in the
    // table.
    std::vector<std::int32_t> selected = selectedIds(search, 37);
    for (auto id : selectedIds(search, 39)) selected.push_back(id);
    EXPECT_EQ(selected, c.selected) << c.categoryId;
    EXPECT_EQ(rangeIds(search), c.ranges) << c.categoryId;
    // Only whether attribute 40 still has a text is compared, not the text itself.
    EXPECT_EQ(search->attributeFilter()->selectedTextForAttribute(attribute(40)).has_value(), c.text) << c.categoryId;
    // A list left empty is cleared, as a reset leaves it.
    if (c.selected.empty()) {
      EXPECT_FALSE(search->attributeFilter()->attributeIds().has_value()) << c.categoryId;
      EXPECT_FALSE(search->attributeFilter()->attributeOrIds().has_value()) << c.categoryId;
    }
  }
}

TEST_F(SearchHelperTest, WhichCriteriaCount) {
  const struct {
    const char* name;
    // The captureless lambdas in the table convert to this plain function pointer; a lambda with a
    // capture would not compile here.
    void (*set)(velmo::VLSearchParameters&);
    bool criteria, general;
  } cases[] = {
      {"nothing", [](velmo::VLSearchParameters&) {}, false, false},
      {"blank text", [](velmo::VLSearchParameters& s) { s.setSearchText(" "); }, true, false},
      {"category", [](velmo::VLSearchParameters& s) { s.setCategoryId(16); }, true, false},
      {"images only", [](velmo::VLSearchParameters& s) { s.setWithImagesOnly(true); }, false, false},
      {"distance", [](velmo::VLSearchParameters& s) { s.setSearchDistance(10); }, false, false},
      {"free adverts", [](velmo::VLSearchParameters& s) { s.setAdvertType(3); }, true, true},
      {"other advert type", [](velmo::VLSearchParameters& s) { s.setAdvertType(1); }, false, false},
      {"language filter", [](velmo::VLSearchParameters& s) { s.setUseLanguageFilter(true); }, true, true},
      {"blank place", [](velmo::VLSearchParameters& s) { s.setSearchLocation(" \n"); }, false, false},
      {"place", [](velmo::VLSearchParameters& s) { s.setSearchLocation("Bern"); }, true, true},
      {"canton", [](velmo::VLSearchParameters& s) { s.setStateCode("zh"); }, true, true},
      {"seller", [](velmo::VLSearchParameters& s) { s.setUsername("anna"); }, true, true},
  };
  // Each case sets one field on a fresh search. The table shows the rules: a blank text " " counts
  // as a criterion while a blank place " \n" does not; images only, distance and advert types
  // other than 3 count for neither check; a category counts only as a criterion.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto search = newSearch(1);
    c.set(*search);
    EXPECT_EQ(SearchHelper::isSearchCriteriaAvailable(search), c.criteria);
    EXPECT_EQ(SearchHelper::isGeneralAttributesAvailable(search), c.general);
  }
  auto priced = newSearch(1);
  // A price range alone counts as a general attribute, while a rooms range alone does not.
  setRange(priced, 834, 0, 900);
  EXPECT_TRUE(SearchHelper::isGeneralAttributesAvailable(priced));
  auto rooms = newSearch(2);
  setRange(rooms, 2800, 2, 0);
  EXPECT_FALSE(SearchHelper::isGeneralAttributesAvailable(rooms));
  // A null search gives false rather than being dereferenced.
  EXPECT_FALSE(SearchHelper::isSearchCriteriaAvailable(nullptr));
}

TEST_F(SearchHelperTest, ChoosingEntriesTogglesSingleAndMultiSelections) {
  // categoryAttribute(row, entry, search, reset) adds or removes one entry according to the
  // attribute's selection type.
  auto search = newSearch(1);
  // Single selection (type 1): toggled; reset deselects the first selected.
  SearchHelper::categoryAttribute(row(30), entry(3001), search, false);
  EXPECT_EQ(selectedIds(search, 30), std::vector<std::int32_t>{3001});
  SearchHelper::categoryAttribute(row(30), entry(3001), search, false);
  EXPECT_EQ(selectedIds(search, 30), std::vector<std::int32_t>{});
  SearchHelper::categoryAttribute(row(30), entry(3002), search, false);
  // With reset true the null entry is never looked at; the selection of attribute 30 left by 3002
  // is cleared.
  SearchHelper::categoryAttribute(row(30), SearchHelper::EntryPtr(), search, true);
  EXPECT_EQ(selectedIds(search, 30), std::vector<std::int32_t>{});

  // Multi selection: type 2 in the AND list, type 11 in the OR list; each tap toggles one entry.
  SearchHelper::categoryAttribute(row(32), entry(3201), search, false);
  SearchHelper::categoryAttribute(row(32), entry(3203), search, false);
  SearchHelper::categoryAttribute(row(39), entry(3902), search, false);
  EXPECT_EQ(selectedIds(search, 32), (std::vector<std::int32_t>{3201, 3203}));
  EXPECT_EQ(selectedIds(search, 39), std::vector<std::int32_t>{3902});
  // Attribute 39 keeps its entry in the OR list only, so the OR accessor sees one entry and the
  // AND accessor none.
  EXPECT_EQ(search->attributeFilter()->selectedOrAttributeEntriesForAttribute(attribute(39)).size(), 1u);
  EXPECT_TRUE(search->attributeFilter()->selectedAndAttributeEntriesForAttribute(attribute(39)).empty());
  SearchHelper::categoryAttribute(row(32), entry(3201), search, false);
  EXPECT_EQ(selectedIds(search, 32), std::vector<std::int32_t>{3203});
  EXPECT_TRUE(SearchHelper::isSelectedCategoryAttribute(row(39), search));
  // The selection id is the remaining entry's id as a string, and nullopt when the attribute has
  // nothing selected.
  EXPECT_EQ(SearchHelper::selectionIdForCategoryAttribute(row(32), search), "3203");
  EXPECT_EQ(SearchHelper::selectionIdForCategoryAttribute(row(30), search), std::nullopt);
}

TEST_F(SearchHelperTest, SelectionTexts) {
  auto search = newSearch(1);
  // Each case writes its range on the same search, so attribute 28 is rewritten three times and
  // each check reads the latest from value.
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(row(28), search), "") << "no ranges at all";
  const struct {
    std::int32_t attributeId, rangeId;
    double from;
    std::string text;
  } cases[] = {{28, 2800, 3.5, "3 \xC2\xBD"}, {28, 2800, 0.5, "<1"}, {28, 2800, 4, "4"},
               {29, 31, 2.9, "2"},            {35, 3500, 0, ""},   {1, 834, 1250.5, "1250.5"}};
  for (const auto& c : cases) {
    // The to value is 10 only when from is 0, so the attribute 35 case still has a range; its ""
    // shows the text is built from the from value, and 2.9 on attribute 29 shows it is cut to "2".
    setRange(search, c.rangeId, c.from, c.from == 0 ? 10 : 0);
    EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(row(c.attributeId), search), c.text) << c.attributeId;
  }
  search->attributeFilter()->attribute(attribute(40), "Muster AG");
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(row(40), search), "Muster AG");
  search->attributeFilter()->setAttributeEntry(entry(3302), true);
  // A selected entry shows the entry's own name; attribute 30, with nothing selected, shows "".
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(row(33), search), "Schaltgetriebe");
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(row(30), search), "");

  auto radius = generalRow("searchDistance", 1, SearchHelper::buildRadiusOptions());
  auto canton = generalRow("stateCode", 1, SearchHelper::buildCantonOptions());
  // A fresh search has no radius: "0 km" is not shown as if one were chosen.
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(radius, search), "");
  // Choosing option "0" stores a radius that shows neither a text nor a selection id, the same as
  // a search that never had one.
  SearchHelper::categoryAttribute(radius, "0", search, false);
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(radius, search), "");
  // Nor is it chosen in the picker, which checks the row's selection id.
  EXPECT_EQ(SearchHelper::selectionIdForCategoryAttribute(radius, search), std::nullopt);
  SearchHelper::categoryAttribute(radius, "20", search, false);
  SearchHelper::categoryAttribute(canton, "zh", search, false);
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(radius, search), "20 km");
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(canton, search), "Z\xC3\xBCrich");
  EXPECT_EQ(SearchHelper::selectionIdForCategoryAttribute(radius, search), "20");
  // With reset true the state code goes back to nullopt, and the row's text to "".
  SearchHelper::categoryAttribute(canton, "zh", search, true);
  EXPECT_EQ(search->stateCode(), std::nullopt);
  EXPECT_EQ(SearchHelper::selectionTextForCategoryAttribute(canton, search), "");
}

// Text rows (type 4) write into the search field named by the identifier, and check-box rows (type
// 9) go through setCategoryAttribute.
TEST_F(SearchHelperTest, GeneralRowsEditTheirFields) {
  auto search = newSearch(1);
  auto place = generalRow("searchLocation", 4);
  auto seller = generalRow("username", 4);
  SearchHelper::categoryAttribute(place, std::optional<std::string>("Bern"), search);
  // An empty optional leaves a general field at nullopt, while for attribute 40 the same call
  // stores "".
  SearchHelper::categoryAttribute(seller, std::optional<std::string>(), search);
  EXPECT_EQ(SearchHelper::inputtedTextForCategoryAttribute(place, search), "Bern");
  EXPECT_EQ(SearchHelper::inputtedTextForCategoryAttribute(seller, search), std::nullopt);
  // A category attribute stores a cleared text as "".
  SearchHelper::categoryAttribute(row(40), std::optional<std::string>(), search);
  EXPECT_EQ(SearchHelper::inputtedTextForCategoryAttribute(row(40), search), "");

  const struct {
    const char* identifier;
    bool ticked;
    bool (*check)(const velmo::VLSearchParameters&);
  } boxes[] = {
      {"advertType", true, [](const velmo::VLSearchParameters& s) { return s.advertType() == 3; }},
      {"advertType", false, [](const velmo::VLSearchParameters& s) { return s.advertType() == 0; }},
      {"useLanguageFilter", true, [](const velmo::VLSearchParameters& s) { return !s.useLanguageFilter(); }},
      {"useLanguageFilter", false, [](const velmo::VLSearchParameters& s) { return s.useLanguageFilter(); }},
      {"withImagesOnly", true, [](const velmo::VLSearchParameters& s) { return s.withImagesOnly(); }},
      {"withImagesOnly", false, [](const velmo::VLSearchParameters& s) { return !s.withImagesOnly(); }},
  };
  // The table shows the mapping for each box: advert type becomes 3 when ticked and 0 otherwise,
  // the language filter is stored inverted, and images only is stored directly.
  // isSelectedCategoryAttribute reports the ticked state in all three cases.
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.identifier);
    auto checkBox = generalRow(box.identifier, 9);
    SearchHelper::setCategoryAttribute(checkBox, box.ticked, search);
    EXPECT_TRUE(box.check(*search));
    EXPECT_EQ(SearchHelper::isSelectedCategoryAttribute(checkBox, search), box.ticked);
  }
  // A yes/no attribute selects its first entry.
  SearchHelper::setCategoryAttribute(row(37), true, search);
  EXPECT_EQ(selectedIds(search, 37), std::vector<std::int32_t>{3701});
  SearchHelper::setCategoryAttribute(row(37), false, search);
  EXPECT_FALSE(SearchHelper::isSelectedCategoryAttribute(row(37), search));
}

// Unknown range and text ids are dropped from the result. Range 31 comes back as attribute 29 with
// value 80, so range ids are resolved as ranges even where the same number is also an entry id.
TEST_F(SearchHelperTest, AdvertValuesResolveRangeAndTextIds) {
  auto search = newSearch(1);
  auto filter = search->attributeFilter();
  filter->setAttributeEntry(entry(3001), true);
  filter->setAttributeEntry(entry(3202), true);
  setRange(search, 834, 1500, 0);
  setRange(search, 31, 80, 0);  // the living-space range, whose id is also an entry id elsewhere
  filter->attribute(attribute(40), "Muster AG");
  // Ids the master data does not know.
  auto ranges = filter->attributeRanges();
  ranges->push_back(VLAttributeRangeFilter{99999, 5, 0});
  filter->setAttributeRanges(ranges);
  auto texts = filter->attributeTexts();
  texts->push_back(velmo::VLAttributeTextFilter{99998, "x"});
  filter->setAttributeTexts(texts);

  // Entries come first, then ranges, then texts. Entry values carry their entry id, and range
  // values carry 0 in that place plus the from value.
  const std::vector<AdvertAttributeValue> expected{
      {30, 3001, std::nullopt, std::nullopt}, {32, 3202, std::nullopt, std::nullopt}, {1, 0, 1500, std::nullopt},
      {29, 0, 80, std::nullopt},              {40, 77, std::nullopt, "Muster AG"},
  };
  EXPECT_EQ(SearchHelper::advertAttributeValuesFromSearch(search), expected);
  // An entry id the master data does not know gives a default-constructed value.
  EXPECT_EQ(SearchHelper::advertAttributeValueFromEntryId(velmo::EntryId(424242)), AdvertAttributeValue{});
}

TEST_F(SearchHelperTest, SearchFromAdvertIsBuiltInMemory) {
  // The count is taken before the call, so the check after it proves the call wrote no row with id
  // 16.
  const auto storedBefore = userCount("SELECT COUNT(*) FROM VLSearchParameters WHERE id = 16");
  const std::vector<AdvertAttributeValue> values{
      {30, 3002, 0, std::nullopt}, {28, 0, 4.5, std::nullopt}, {40, 0, 0, "Muster AG"}, {37, 3701, 0, std::nullopt}};
  // The 2 becomes entry 2 of attribute 208, as the assertion on 208 below expects; the values are
  // turned into selections, a rooms range and a text.
  auto search = SearchHelper::searchParameterFromAdvertValues(velmo::CategoryId(113), 2, values);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->id(), 0);
  EXPECT_EQ(search->categoryId(), 113);
  EXPECT_EQ(selectedIds(search, 30), std::vector<std::int32_t>{3002});
  EXPECT_EQ(selectedIds(search, 37), std::vector<std::int32_t>{3701}) << "a stored yes is handed over as its entry";
  EXPECT_EQ(selectedIds(search, 208), std::vector<std::int32_t>{2}) << "the advert type's insertion-type entry";
  EXPECT_EQ(search->attributeFilter()->selectedRangeForAttribute(attribute(28)), (VLRange{4.5, 0, false}));
  EXPECT_EQ(search->attributeFilter()->selectedTextForAttribute(attribute(40)), "Muster AG");
  EXPECT_EQ(userCount("SELECT COUNT(*) FROM VLSearchParameters WHERE id = 16"), storedBefore);
  // Id 0 marks an in-memory search; neither table may gain a row with that id.
  EXPECT_EQ(userCount("SELECT COUNT(*) FROM VLSearchParameters WHERE id = 0"), 0);
  EXPECT_EQ(userCount("SELECT COUNT(*) FROM VLAttributeSearchParameters WHERE id = 0"), 0);
}

TEST_F(SearchHelperTest, OptionLists) {
  const auto radius = SearchHelper::buildRadiusOptions();
  ASSERT_EQ(radius.size(), 4u);
  EXPECT_EQ(radius[0]->optionId(), "0");
  EXPECT_EQ(radius[0]->name(), "0 km");
  EXPECT_EQ(radius[3]->numericValue(), 30);

  const auto rooms = SearchHelper::buildRoomOptions();
  // 24 options run from 0.5 to 12 in steps of 0.5: (12 - 0.5) / 0.5 + 1 = 24, and index 4 is 0.5 +
  // 4 * 0.5 = 2.5.
  ASSERT_EQ(rooms.size(), 24u);
  EXPECT_EQ(rooms.front()->optionId(), "0.5");
  EXPECT_EQ(rooms.front()->name(), "<1");
  EXPECT_EQ(rooms[4]->optionId(), "2.5");
  EXPECT_EQ(rooms[4]->name(), "2 \xC2\xBD");
  EXPECT_EQ(rooms.back()->optionId(), "12");
  EXPECT_EQ(rooms.back()->name(), "12");

  const auto cantons = SearchHelper::buildCantonOptions();
  ASSERT_EQ(cantons.size(), 26u);
  std::string codes;
  for (const auto& canton : cantons) codes += canton->optionId().value_or("?") + " ";
  // The codes are compared as one space-separated string in the order the builder returns them; a
  // missing id would show as "?".
  EXPECT_EQ(codes, "ag ar ai bl bs be fr ge gl gr ju lu ne nw ow sh sz so sg ti tg ur vd vs zg zh ");
  EXPECT_EQ(cantons.back()->name(), "Z\xC3\xBCrich");

  const struct {
    float value;
    std::string text;
  } texts[] = {{3, "3"}, {3.5f, "3 \xC2\xBD"}, {0.5f, "<1"}, {0, "0"}, {12, "12"}, {1.5f, "1 \xC2\xBD"}};
  // Whole numbers print plainly, 0 gives "0" rather than "<1", and only 0.5 gives "<1".
  for (const auto& t : texts) EXPECT_EQ(SearchHelper::displayableRoom(t.value), t.text) << t.value;
}

TEST_F(SearchHelperTest, OptionLookUps) {
  const SearchHelper::Options options{std::make_shared<velmo::AttributeOption>("1", "eins"),
                                      std::make_shared<velmo::AttributeOption>("2", "zwei")};
  // The second argument decides how the value is matched: with 7, "2.0" matches option "2" but
  // "2.5" matches nothing, while with 6, "2.5" also matches "2".
  EXPECT_EQ(SearchHelper::indexOfAttributeOptionWithValue("2.0", 7, options), 1u);
  EXPECT_EQ(SearchHelper::indexOfAttributeOptionWithValue("2.5", 6, options), 1u);
  EXPECT_EQ(SearchHelper::indexOfAttributeOptionWithValue("2.5", 7, options), ArrayExtended::kNotFound);
  // An empty list gives kNoList, which is kept apart from kNotFound for a list without the value.
  EXPECT_EQ(SearchHelper::indexOfAttributeOptionWithValue("1", 7, SearchHelper::Options{}), ArrayExtended::kNoList);
  EXPECT_EQ(SearchHelper::findAttributeOptionById("2", options), options[1]);
  EXPECT_EQ(SearchHelper::findAttributeOptionById("3", options), nullptr);

  const velmo::VLAttributeRanges ranges{{2800, 1, 0}, {834, 5, 0}};
  EXPECT_EQ(SearchHelper::indexOfDictionaryWithKey("834", ranges), 1u);
  EXPECT_EQ(SearchHelper::indexOfDictionaryWithKey("1", ranges), ArrayExtended::kNotFound);
  EXPECT_EQ(SearchHelper::indexOfDictionaryWithKey("1", velmo::VLAttributeRanges{}), ArrayExtended::kNoList);
  // The key is looked up among the objects of a JSON array as well, so the same lookup serves
  // stored dictionaries.
  EXPECT_EQ(SearchHelper::indexOfDictionaryWithKey("7", nlohmann::json::parse(R"([{}, {"7": [1, 2]}])")), 1u);
  // The price dictionary is the 834 entry wherever it sits in the list; no list gives nullopt.
  EXPECT_EQ(SearchHelper::priceDictionaryFromAttributeRanges(ranges), (VLAttributeRangeFilter{834, 5, 0}));
  EXPECT_EQ(SearchHelper::priceDictionaryFromAttributeRanges(std::nullopt), std::nullopt);
}

TEST_F(SearchHelperTest, DefaultSortDependsOnTheText) {
  auto search = newSearch(1);
  search->setCategoryId(4101);
  search->setSortField("xyz");
  search->setSearchText("Balkon");
  // With a non-blank text the sort field is cleared and the order set to true, whatever was there
  // before.
  SearchHelper::setDefautSortOptionForSearchParameters(search);
  EXPECT_EQ(search->sortField(), std::nullopt);
  EXPECT_TRUE(search->sortOrder());
  // With the sort field cleared the lookup gives the category's default entry.
  search->setSearchText(" ");
  search->setSortField(std::nullopt);
  search->setSortOrder(true);
  // The expected entry is read with the sort field cleared and the order true, the state the
  // helper is meant to produce, before "xyz" and false are written back to prove the helper
  // overwrites both.
  const auto expected = velmo::CategorySearchSortings::sharedInstance().selectedEntryFor(*search);
  ASSERT_TRUE(expected);
  search->setSortField("xyz");
  search->setSortOrder(false);
  SearchHelper::setDefautSortOptionForSearchParameters(search);
  EXPECT_EQ(search->sortField(), expected->sortField());
  EXPECT_EQ(search->sortOrder(), expected->isAscending());
}

// currentSearch is the search object of the client's default advert list and follows it whenever
// the list is handed another object.
TEST_F(SearchHelperTest, TheCurrentSearchIsTheSearchOfTheClientsDefaultList) {
  // No request is made: the URL is never reached.
  context_.withClient("http://127.0.0.1:9/v1/", "k", "s");
  auto client = context_.client();
  ASSERT_TRUE(client);
  auto list = client->advertDetailList();
  ASSERT_TRUE(list);
  EXPECT_EQ(SearchHelper::currentSearch(), list->searchParameters());
  // An opener hands the list another search object: the helper follows it.
  auto handed = velmo::VLSearchParameters::create();
  handed->setId(velmo::VLSearchParameters::kDefaultListSearchId);
  handed->setSearchText("Velo");
  // The handed object carries the default list's search id, so it stands in the same place as the
  // object it replaces.
  list->setSearchParameters(handed);
  // The same object comes back, not a copy, so its text is the one just set.
  EXPECT_EQ(SearchHelper::currentSearch(), handed);
  EXPECT_EQ(SearchHelper::currentSearch()->searchText(), "Velo");
}

}  // namespace
}  // namespace app
