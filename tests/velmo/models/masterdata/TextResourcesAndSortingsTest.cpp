/*
 * Tests the text resources reader, the record-level load, save and delete of text resources, and
 * CategorySearchSortings. The reader writes one VLResources row per resource id, with the key made
 * from section and key, and one VLTextResources row per resource and language. It rolls the whole
 * reply back when any element fails. The sort options come from a JSON list per category and
 * depend on the category's price link and on whether the search has a free text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"
#include "velmo/models/masterdata/VLTextResource.h"
#include "velmo/models/masterdata/VLTextResourceList.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds access to the text database queue, which the record tests use directly.
class TextResourcesTest : public MasterDataTest {
 protected:
  static std::shared_ptr<kit::DVDatabaseQueue> textQueue() {
    return kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue();
  }
};

TEST_F(TextResourcesTest, ReaderWritesOneResourceAndATextPerLanguage) {
  // Both elements share ResourceId 900 but differ in language, so they give one resource row and
  // two text rows. The key is stored as section and key joined by a dot, here "tests.category".
  const auto reply = nlohmann::json::parse(R"([
    {"ResourceId":900,"Key":"category","Section":"tests","Language":"de","Text":"Kategorie","IsHtml":false},
    {"ResourceId":900,"Key":"category","Section":"tests","Language":"fr","Text":"Catégorie","IsHtml":true}])");
  platform::LogCapture log;
  ASSERT_TRUE(VLTextResourceList::deserializeTextResources(200, reply));
  // The reader writes a log line beginning with "dict: " for the data it handles.
  EXPECT_TRUE(log.contains("dict: "));
  EXPECT_EQ(textCount("SELECT count(*) FROM VLResources WHERE resourceId = 900 AND resourceKey = 'tests.category'"), 1);
  EXPECT_EQ(textCount("SELECT count(*) FROM VLTextResources WHERE resourceId = 900"), 2);
  // The count helper reads the first column of any query, so this returns the stored isHtml of the
  // French text, which is 1 for true.
  EXPECT_EQ(textCount("SELECT isHtml FROM VLTextResources WHERE id = '900.fr'"), 1);

  // A changed text and key update the rows in place.
  ASSERT_TRUE(VLTextResourceList::deserializeTextResources(200, nlohmann::json::parse(R"([
    {"ResourceId":900,"Key":"rubric","Section":"apps","Language":"de","Text":"Rubrik"}])")));
  // The same id and language update the German text in place. The French row stays, so there are
  // still two rows.
  EXPECT_EQ(text(textQueue(), "SELECT text FROM VLTextResources WHERE id = '900.de'"), "Rubrik");
  EXPECT_EQ(textCount("SELECT count(*) FROM VLTextResources WHERE resourceId = 900"), 2);
  EXPECT_EQ(text(textQueue(), "SELECT resourceKey FROM VLResources WHERE resourceId = 900"), "apps.rubric");
  // Lookup by id gives the new key, so no cached resource keeps the old one.
  EXPECT_EQ(VLResource::getById(900)->resourceKey(), "apps.rubric");
  // An empty array is accepted as success.
  EXPECT_TRUE(VLTextResourceList::deserializeTextResources(200, nlohmann::json::array()));
}

TEST_F(TextResourcesTest, FailingReaderRollsBackEverything) {
  const auto resources = textCount("SELECT count(*) FROM VLResources");
  const auto texts = textCount("SELECT count(*) FROM VLTextResources");
  // The third element has a number as Text. It fails after a new resource and a change to resource
  // 1 have already been handled, so the test can check that both are undone.
  const auto reply = nlohmann::json::parse(R"([
    {"ResourceId":901,"Key":"new","Section":"apps","Language":"de","Text":"Neu"},
    {"ResourceId":1,"Key":"about","Section":"apps","Language":"de","Text":"Geändert"},
    {"ResourceId":902,"Key":"bad","Section":"apps","Language":"de","Text":17}])");
  platform::LogCapture log;
  EXPECT_FALSE(VLTextResourceList::deserializeTextResources(200, reply));
  EXPECT_TRUE(log.contains("Couldn't save textResources"));
  EXPECT_EQ(textCount("SELECT count(*) FROM VLResources"), resources);
  EXPECT_EQ(textCount("SELECT count(*) FROM VLTextResources"), texts);
  // The German text of resource 1 keeps its stored value, not "Geändert".
  EXPECT_EQ(text(textQueue(), "SELECT text FROM VLTextResources WHERE id = '1.de'"), "Über Kivano");
  // The rollback leaves no object for 901 in the resource cache either.
  EXPECT_FALSE(VLResource::sharedCache().objectForKey(901));
  EXPECT_FALSE(VLResource::getById(901));
  // A reply that is an object rather than an array is refused.
  EXPECT_FALSE(VLTextResourceList::deserializeTextResources(200, nlohmann::json::object()));
}

TEST_F(TextResourcesTest, RecordsLoadSaveAndDelete) {
  auto queue = textQueue();
  ASSERT_TRUE(queue);
  // ASSERT inside this lambda returns from the lambda only, so the checks after the block still
  // run.
  queue->inDatabase([](kit::DVDatabase& db) {
    // The id joins resource id and language with a dot: resource 1 and "fr" give "1.fr".
    auto about = VLTextResource::getByResourceId(1, "fr", db);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->id(), "1.fr");
    EXPECT_EQ(about->text(), "À propos de Kivano");
    EXPECT_TRUE(about->isFromDb());
    // A language holding quotes and an OR clause matches no row.
    EXPECT_FALSE(VLTextResource::getByResourceId(1, "xx' OR '1'='1", db));

    auto fresh = std::make_shared<VLTextResource>();
    fresh->setId(VLTextResource::makeId(1, "rm"));
    fresh->setResourceId(1);
    fresh->setLanguage("rm");
    fresh->setText("Davart Kivano");
    // Deleting a record that was never saved reports failure.
    EXPECT_FALSE(fresh->deleteInDb(db));
    ASSERT_TRUE(fresh->insertOrUpdateInDb(db));
    EXPECT_FALSE(fresh->isNew());
    fresh->setText("Davart");
    // The record is now marked stored, so the second call updates the row instead of inserting a
    // new one.
    ASSERT_TRUE(fresh->insertOrUpdateInDb(db));
    EXPECT_EQ(VLTextResource::getByResourceId(1, "rm", db)->text(), "Davart");
    EXPECT_TRUE(fresh->deleteInDb(db));
    // A successful delete marks the record new again, so a later save would insert it.
    EXPECT_TRUE(fresh->isNew());
    EXPECT_FALSE(VLTextResource::getByResourceId(1, "rm", db));
    // The row is gone, so an update of a record still marked stored fails.
    fresh->setIsFromDb(true);
    platform::LogCapture log;
    EXPECT_FALSE(fresh->insertOrUpdateInDb(db));
    // The failed update logs the database's last error.
    EXPECT_TRUE(log.contains("Last error: "));
  });

  auto resource = VLResource::getById(2);
  ASSERT_TRUE(resource);
  EXPECT_EQ(resource->resourceKey(), "apps.account");
  // A second lookup returns the same object, taken from the cache.
  EXPECT_EQ(VLResource::getById(2), resource);
  EXPECT_TRUE(resource->deleteEntity());
  EXPECT_FALSE(VLResource::getById(2));
  // Once the row is gone, deleting again reports failure.
  EXPECT_FALSE(resource->deleteEntity());
}

// MARK: sort options

class SortOptionsTest : public MasterDataTest {
 protected:
  // Builds search parameters holding only a category and a free text.
  static std::shared_ptr<VLSearchParameters> search(std::int32_t categoryId, std::optional<std::string> searchText) {
    auto search = VLSearchParameters::create();
    search->setCategoryId(categoryId);
    search->setSearchText(std::move(searchText));
    return search;
  }
  // Turns each entry into a short string: "*" for the default, then the text key and sort field
  // joined by "/", then "+" for ascending or "-" for descending. For example, the default
  // relevance option sorting descending reads "*apps.sort.relevance/rel-".
  static std::vector<std::string> describe(const CategorySearchSortings::Entries& entries) {
    std::vector<std::string> texts;
    for (const auto& entry : entries) {
      texts.push_back((entry->isDefault() ? "*" : "") + entry->textKey().value_or("") + "/" +
                      entry->sortField().value_or("") + (entry->isAscending() ? "+" : "-"));
    }
    return texts;
  }
};

TEST_F(SortOptionsTest, TwoListsKeepTheirOwnDefault) {
  const auto& sortings = CategorySearchSortings::sharedInstance();
  // Both lists come from the one shared instance, first with a free text and then without one.
  const auto withText = sortings.sortOptionsForSearchParameters(*search(0, "velo"));
  const auto withoutText = sortings.sortOptionsForSearchParameters(*search(0, std::nullopt));
  // The second list must not move the first list's default (they share the configured options).
  EXPECT_EQ(describe(withText).front(), "*apps.sort.relevance/rel-");
  // Without a text the last option is the default. In the earlier list the same option must still
  // be unmarked.
  EXPECT_EQ(describe(withoutText).back(), "*apps.sort.newest/dat-");
  EXPECT_EQ(describe(withText).back(), "apps.sort.newest/dat-");
}

TEST_F(SortOptionsTest, OptionsPerCategoryAndFreeText) {
  const auto& sortings = CategorySearchSortings::sharedInstance();
  ASSERT_TRUE(sortings.categoriesDictionary());
  // The shared configuration holds option lists for three category ids.
  EXPECT_EQ(sortings.categoriesDictionary()->size(), 3u);
  const struct {
    std::int32_t categoryId;
    std::optional<std::string> text;
    std::vector<std::string> expected;
  } cases[] = {
      // Category 0 (all) keeps the price; with a free text the first option is the default.
      {0, "velo", {"*apps.sort.relevance/rel-", "apps.sort.pricelow/pri+", "apps.sort.pricehigh/pri-",
                   "apps.sort.oldest/dat+", "apps.sort.newest/dat-"}},
      // Without a free text relevance is dropped and the last option is the default.
      {0, std::nullopt, {"apps.sort.pricelow/pri+", "apps.sort.pricehigh/pri-", "apps.sort.oldest/dat+",
                         "*apps.sort.newest/dat-"}},
      {0, "", {"apps.sort.pricelow/pri+", "apps.sort.pricehigh/pri-", "apps.sort.oldest/dat+", "*apps.sort.newest/dat-"}},
      // 113 has its own list.
      {113, "golf", {"*apps.sort.relevance/rel-", "apps.sort.pricelow/pri+", "apps.sort.pricehigh/pri-",
                     "apps.sort.mileagelow/km+", "apps.sort.newest/dat-"}},
      // 410 has none: the list of 0; it has a price link.
      {410, std::nullopt, {"apps.sort.pricelow/pri+", "apps.sort.pricehigh/pri-", "apps.sort.oldest/dat+",
                           "*apps.sort.newest/dat-"}},
      // 1401 has no price link: the price options go.
      {1401, "java", {"*apps.sort.relevance/rel-", "apps.sort.oldest/dat+", "apps.sort.newest/dat-"}},
      {14, std::nullopt, {"*apps.sort.newest/dat-"}},
  };
  // Every case is looked up on the shared instance. An empty text gives the same list as no text,
  // so relevance is dropped in both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.categoryId);
    EXPECT_EQ(describe(sortings.sortOptionsForSearchParameters(*search(c.categoryId, c.text))), c.expected);
  }
}

TEST_F(SortOptionsTest, SelectedEntryMatchesFieldAndDirectionElseDefault) {
  const auto& sortings = CategorySearchSortings::sharedInstance();
  auto cars = search(113, "golf");
  cars->setSortField("pri");
  cars->setSortOrder(false);
  // A descending sort on "pri" matches the price-high option of category 113.
  EXPECT_EQ(sortings.selectedEntryFor(*cars)->textKey(), "apps.sort.pricehigh");
  cars->setSortField("km");
  cars->setSortOrder(false);  // the other direction does not match
  // The list of 113 has "km" only ascending. With no match the default is returned, which is
  // relevance while a text is set.
  EXPECT_EQ(sortings.selectedEntryFor(*cars)->textKey(), "apps.sort.relevance");
  cars->setSortField(std::nullopt);
  EXPECT_EQ(sortings.selectedEntryFor(*cars)->textKey(), "apps.sort.relevance");
  cars->setSearchText(std::nullopt);
  // Without a text the default moves to the last option, newest.
  EXPECT_EQ(sortings.selectedEntryFor(*cars)->textKey(), "apps.sort.newest");
}

TEST_F(SortOptionsTest, SmallAndMissingLists) {
  // A local instance built from a JSON string with lists for categories 0 and 14 only.
  const CategorySearchSortings one(std::string(
      R"({"CategorySearchSortings":[{"CategoryId":0,"SearchSortEntries":[{"TextKey":"apps.sort.newest","SortField":"dat","IsAscending":false}]},
          {"CategoryId":14,"SearchSortEntries":[{"TextKey":"apps.sort.pricelow","SortField":"pri","IsAscending":true}]}]})"));
  EXPECT_THAT(one.sortOptionsForSearchParameters(*search(5, std::nullopt)), IsEmpty());
  EXPECT_FALSE(one.selectedEntryFor(*search(5, std::nullopt)));
  // With a text the single option of the fallback list is also the first one, so it is the
  // default.
  EXPECT_THAT(describe(one.sortOptionsForSearchParameters(*search(5, "x"))), ElementsAre("*apps.sort.newest/dat-"));
  // The only option of 14 is a price option, and 14 has no price link: nothing is left, with or without text.
  EXPECT_THAT(one.sortOptionsForSearchParameters(*search(14, "x")), IsEmpty());
  EXPECT_FALSE(one.selectedEntryFor(*search(14, "x")));

  // With no configuration there is no dictionary at all, and every lookup gives no options and no
  // selection.
  const CategorySearchSortings none(std::nullopt);
  EXPECT_FALSE(none.categoriesDictionary());
  EXPECT_THAT(none.sortOptionsForSearchParameters(*search(113, "x")), IsEmpty());
  EXPECT_FALSE(none.selectedEntryFor(*search(113, "x")));
  // Text that does not parse gives an empty dictionary rather than a missing one.
  const CategorySearchSortings broken(std::string("{not json"));
  ASSERT_TRUE(broken.categoriesDictionary());
  EXPECT_THAT(*broken.categoriesDictionary(), IsEmpty());

  const auto options = CategorySearchSortings::sharedInstance().sortOptionsForSearchParameters(*search(0, "x"));
  // The description starts with "* " for the default entry and then names the key, field and
  // direction in words.
  EXPECT_EQ(options.front()->description(), "* textKey: apps.sort.relevance, sortField: rel, isAscending: false");
  EXPECT_EQ(options.back()->description(), "textKey: apps.sort.newest, sortField: dat, isAscending: false");
}

}  // namespace
}  // namespace velmo
