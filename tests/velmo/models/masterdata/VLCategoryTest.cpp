/*
 * Tests VLCategory read from the built master database. It covers roots and children ordered by
 * sortNumber and then by the name in the current language, names per language with no fallback,
 * top categories, one shared object per id, children read again on each call, and lookups by id
 * lists. It also covers the kept set of categories without a price link, save with read-back, and
 * parent links that do not keep records alive. The category reader is tested for merging
 * languages, reporting progress, rolling back with cache removal, and running on a serial queue
 * while the main thread reads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class VLCategoryTest : public MasterDataTest {};

TEST_F(VLCategoryTest, RootsAreTheNullParentRowsBySortNumber) {
  // A stored 0 is not "no parent".
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, parentId, sortNumber) VALUES (900, 'Null', 0, 0)"));
  EXPECT_THAT(idsOf(VLCategory::rootCategories()), ElementsAre(12, 4, 11, 14, 16, 15));
  // CategoryId(0) asks for the same NULL-parent roots.
  EXPECT_THAT(idsOf(VLCategory::categoriesWithParentId(CategoryId(0))), ElementsAre(12, 4, 11, 14, 16, 15));
}

TEST_F(VLCategoryTest, EqualSortNumbersFollowTheNameOfTheCurrentLanguage) {
  // 1401 Informatik / Informatique and 1402 Gastronomie / Restauration share sortNumber 1.
  const struct {
    std::int32_t language;
    std::vector<std::int32_t> order;
  } cases[] = {{1, {1402, 1401}}, {3, {1401, 1402}}, {2, {1402, 1401}}, {4, {1401, 1402}}, {7, {1402, 1401}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    setLanguage(c.language);
    EXPECT_EQ(idsOf(VLCategory::categoriesWithParentId(CategoryId(14))), c.order);
  }
  // Roots with equal numbers flip as well.
  ASSERT_TRUE(masterSql(
      "INSERT INTO VLCategories (id, nameDe, nameFr, parentId, sortNumber) VALUES (901, 'Zelte', 'Abris', NULL, 9);"
      "INSERT INTO VLCategories (id, nameDe, nameFr, parentId, sortNumber) VALUES (902, 'Boote', 'Voiliers', NULL, 9);"));
  setLanguage(1);
  // Both new roots have sortNumber 9, after the others. In German, Boote sorts before Zelte, which
  // gives 902, 901. In French, Abris sorts before Voiliers, which gives 901, 902.
  EXPECT_THAT(idsOf(VLCategory::rootCategories()), ElementsAre(12, 4, 11, 14, 16, 15, 902, 901));
  setLanguage(3);
  EXPECT_THAT(idsOf(VLCategory::rootCategories()), ElementsAre(12, 4, 11, 14, 16, 15, 901, 902));
}

TEST_F(VLCategoryTest, NameFollowsTheLanguageWithoutFallback) {
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, nameFr, parentId) VALUES (903, 'Nur Deutsch', 'Seul', 4)"));
  auto category = VLCategory::getById(903);
  ASSERT_TRUE(category);
  const struct {
    std::int32_t language;
    std::optional<std::string> name;
  } cases[] = {{1, "Nur Deutsch"}, {2, std::nullopt}, {3, "Seul"}, {4, std::nullopt}, {7, "unsupported language"}};
  for (const auto& c : cases) {
    setLanguage(c.language);
    EXPECT_EQ(category->name(), c.name) << c.language;
  }
}

TEST_F(VLCategoryTest, TopCategoriesByTopSortOrder) {
  // With topSortOrder -1, category 12 is not among the top categories.
  ASSERT_TRUE(masterSql("UPDATE VLCategories SET topSortOrder = -1 WHERE id = 12"));
  EXPECT_THAT(idsOf(VLCategory::topCategories()), ElementsAre(410, 438, 113, 14));
}

TEST_F(VLCategoryTest, OneObjectPerCategoryAndLiveChildren) {
  auto fromTop = VLCategory::topCategories();
  auto cars = VLCategory::categoriesByIdsUnsorted({113})[113];
  ASSERT_TRUE(cars);
  // The third top category, the id-map entry and getById are the same object.
  EXPECT_EQ(fromTop[2], cars);
  EXPECT_EQ(VLCategory::getById(113), cars);

  auto autos = cars->parent();
  ASSERT_TRUE(autos);
  EXPECT_EQ(autos->id(), 4);
  EXPECT_EQ(VLCategory::rootCategories()[1], autos);
  EXPECT_THAT(idsOf(autos->children()), ElementsAre(113, 114));

  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, parentId, sortNumber) VALUES (115, 'Anhänger', 4, 3);"
                        "UPDATE VLCategories SET parentId = 16 WHERE id = 113;"));
  // children() queries the table again: the new 115 appears and the moved 113 is gone.
  EXPECT_THAT(idsOf(autos->children()), ElementsAre(114, 115));
  EXPECT_EQ(cars->parent(), autos);  // read once, kept
}

TEST_F(VLCategoryTest, ByIdQueries) {
  EXPECT_THAT(VLCategory::categoriesByIdsSortedBySortNumberAsc({}), IsEmpty());
  EXPECT_THAT(VLCategory::categoriesByIdsUnsorted({}), IsEmpty());
  // The unknown 777 and the repeated 16 are dropped, and the result is ordered by sortNumber as
  // 12, 11, 16.
  EXPECT_THAT(idsOf(VLCategory::categoriesByIdsSortedBySortNumberAsc({16, 12, 777, 16, 11})), ElementsAre(12, 11, 16));
  const auto byId = VLCategory::categoriesByIdsUnsorted({410, 777, 410, 4});
  // Only the two known ids remain as keys, with the repeated 410 kept once.
  ASSERT_EQ(byId.size(), 2u);
  EXPECT_EQ(byId.at(410)->nameDe(), "Mieten");
  EXPECT_EQ(byId.at(4)->nameFr(), "Voitures");
}

TEST_F(VLCategoryTest, CategoriesWithoutThePriceAttribute) {
  // Four categories have no link to the price attribute.
  EXPECT_THAT(VLCategory::categoriesWithoutPriceAttribute(), UnorderedElementsAre(11, 14, 1401, 1402));
  EXPECT_TRUE(VLCategory::getById(113)->hasPriceAttribute());
  EXPECT_FALSE(VLCategory::getById(1401)->hasPriceAttribute());
  // Kept for the context: a later change of the links does not reach it.
  ASSERT_TRUE(masterSql("DELETE FROM VLCategoryAttributes WHERE attributeId = 1"));
  EXPECT_EQ(VLCategory::categoriesWithoutPriceAttribute().size(), 4u);

  // Without the setting the price attribute id is 0: every category lacks a link to it.
  VLCategory::resetCategoriesWithoutPriceAttribute();
  // The test removes the setting after resetting the kept set, so the next call computes it
  // without a price attribute id.
  ASSERT_TRUE(masterSql("DELETE FROM VLSettings WHERE id = 'attributes.pricegroupid'"));
  EXPECT_EQ(static_cast<std::int64_t>(VLCategory::categoriesWithoutPriceAttribute().size()),
            masterCount("SELECT count(*) FROM VLCategories"));
}

TEST_F(VLCategoryTest, CategoryAttributesAreReadOnceAndKept) {
  auto cars = VLCategory::getById(113);
  const auto links = cars->categoryAttributes();
  EXPECT_THAT(idsOf(links), ::testing::IsSupersetOf({3012, 5618}));
  ASSERT_TRUE(masterSql("DELETE FROM VLCategoryAttributes WHERE categoryId = 113"));
  // The kept list is returned unchanged although its rows were deleted.
  EXPECT_EQ(cars->categoryAttributes(), links);
  // A category with no link rows gives an empty list.
  EXPECT_THAT(VLCategory::getById(11)->categoryAttributes(), IsEmpty());
}

TEST_F(VLCategoryTest, SaveAndReadBackKeepsNullParentAndNames) {
  auto category = std::make_shared<VLCategory>();
  category->setId(950);
  category->setNameDe("Velos");
  category->setNameIt("Bici");
  category->setSortNumber(7);
  category->setTopSortOrder(5);
  // No parentId was set, and the row stores NULL.
  ASSERT_TRUE(category->insertOrUpdate());
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategories WHERE id = 950 AND parentId IS NULL"), 1);
  dropCaches();
  auto read = VLCategory::getById(950);
  ASSERT_TRUE(read);
  EXPECT_NE(read, category);
  EXPECT_EQ(read->nameDe(), "Velos");
  EXPECT_EQ(read->nameEn(), std::nullopt);
  EXPECT_EQ(read->nameIt(), "Bici");
  // A NULL parentId reads back as 0.
  EXPECT_EQ(read->parentId(), 0);
  EXPECT_EQ(read->sortNumber(), 7);
  EXPECT_EQ(read->topSortOrder(), 5);
  // Unset names print "(null)", and topSortOrder comes before sortNumber.
  EXPECT_EQ(read->description(),
            "\n\nVLCategory\n\tid: 950\n\tnameDe: Velos\n\tnameEn: (null)\n\tnameFr: (null)\n\tnameIt: Bici\n\tparentId: "
            "0\n\ttopSortOrder: 5\n\tsortNumber: 7");
}

TEST_F(VLCategoryTest, ParentWalkDataCycleDoesNotKeepRecordsAlive) {
  // Rows 960 and 961 name each other as parent.
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, parentId) VALUES (960, 'A', 961);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (961, 'B', 960);"));
  std::weak_ptr<VLCategory> weakA;
  {
    auto a = VLCategory::getById(960);
    weakA = a;
    // Two steps up the parent chain lead back to the same object.
    EXPECT_EQ(a->parent()->parent(), a);
  }
  dropCaches();
  // Once the local pointer and the caches are gone, the record is freed, so the parent links
  // between 960 and 961 do not keep each other alive.
  EXPECT_TRUE(weakA.expired());
}

// MARK: reply reader

TEST_F(VLCategoryTest, ReaderMergesLanguagesAndReportsProgress) {
  // Four elements, one of them null. The German and French elements for 970 merge into one row.
  const auto reply = nlohmann::json::parse(R"([
    {"Id":970,"ParentId":null,"Language":"de","Name":"Sammeln","SortNumber":8},
    null,
    {"Id":970,"ParentId":null,"Language":"fr","Name":"Collections","SortNumber":8},
    {"Id":971,"ParentId":970,"Language":"de","Name":"Münzen","SortNumber":1}])");
  std::vector<std::int32_t> progress;
  ASSERT_TRUE(VLCategory::deserializeCategories(200, reply, [&](std::int32_t p) { progress.push_back(p); }));
  // Progress is the element index times 100 divided by 4. The null element reports nothing, so 100
  // is never sent.
  EXPECT_THAT(progress, ElementsAre(25, 50, 75));  // the null counts in the divisor only
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategories WHERE id = 970 AND nameDe = 'Sammeln' AND nameFr = "
                        "'Collections' AND parentId IS NULL"),
            1);
  // A root written by the reader is found by the root query.
  EXPECT_EQ(idsOf(VLCategory::rootCategories()).back(), 970);
  auto coins = VLCategory::getById(971);
  // The child's parent resolves to the cached object of 970.
  EXPECT_EQ(coins->parent(), VLCategory::getById(970));

  progress.clear();
  const auto three = nlohmann::json::parse(R"([{"Id":4,"Language":"en","Name":"Autos"},
    {"Id":11,"Language":"en","Name":"Bikes"},{"Id":12,"Language":"xx","Name":"?"}])");
  ASSERT_TRUE(VLCategory::deserializeCategories(200, three, [&](std::int32_t p) { progress.push_back(p); }));
  // Integer division truncates: 1 times 100 divided by 3 gives 33, and 2 times 100 divided by 3
  // gives 66.
  EXPECT_THAT(progress, ElementsAre(33, 66, 100));
  EXPECT_EQ(VLCategory::getById(11)->nameEn(), "Bikes");
  // The element with language "xx" is accepted but leaves the English name of 12 unchanged.
  EXPECT_EQ(VLCategory::getById(12)->nameEn(), "Miscellaneous");
}

TEST_F(VLCategoryTest, FailingReaderRollsBackAndLeavesNothingCached) {
  const struct {
    const char* name;
    const char* reply;
  } cases[] = {
      {"wrong type", R"([{"Id":980,"Language":"de","Name":"Neu"},{"Id":981,"Language":"de","Name":5}])"},
      {"not an object", R"([{"Id":980,"Language":"de","Name":"Neu"},"981"])"},
      {"id out of range", R"([{"Id":980,"Language":"de","Name":"Neu"},{"Id":99999999999}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LogCapture log;
    EXPECT_FALSE(VLCategory::deserializeCategories(200, nlohmann::json::parse(c.reply), {}));
    EXPECT_TRUE(log.contains("Couldn't save category: "));
    // The valid first element is rolled back too, so no row for 980 remains.
    EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategories WHERE id = 980"), 0);
    EXPECT_FALSE(VLCategory::sharedCache().objectForKey(980));
    EXPECT_FALSE(VLCategory::getById(980));
  }
  // A changed existing record is dropped from the cache, so the next read shows the stored row.
  auto autos = VLCategory::getById(4);
  EXPECT_FALSE(VLCategory::deserializeCategories(
      200, nlohmann::json::parse(R"([{"Id":4,"Language":"de","Name":"Wagen"},{"Id":5,"Name":[]}])"), {}));
  // The next read shows the stored "Autos", not "Wagen" from the failed reply.
  EXPECT_EQ(VLCategory::getById(4)->nameDe(), "Autos");
  // A reply that is an object is refused.
  EXPECT_FALSE(VLCategory::deserializeCategories(200, nlohmann::json::object(), {}));
}

TEST_F(VLCategoryTest, ReaderOnTheReplyQueueWhileTheMainThreadReads) {
  // A serial queue runs the reader blocks one after another off the main thread, while the loop
  // below reads categories at the same time.
  platform::SerialQueue replies("ch.dorvel.responsedata.processing");
  std::atomic<int> accepted{0};
  for (int round = 0; round < 5; ++round) {
    replies.async([&, round] {
      // Each round renames category 4 in English and adds a new child, 995 plus the round number,
      // under 4.
      const auto reply = nlohmann::json::array(
          {{{"Id", 4}, {"Language", "en"}, {"Name", "Cars " + std::to_string(round)}, {"SortNumber", 1}},
           {{"Id", 995 + round}, {"ParentId", 4}, {"Language", "de"}, {"Name", "Neu"}, {"SortNumber", 9}}});
      if (VLCategory::deserializeCategories(200, reply, {})) ++accepted;
    });
    // While the reader runs, every child read on the main thread must still find its parent.
    for (const auto& root : VLCategory::rootCategories()) {
      for (const auto& child : root->children()) {
        EXPECT_TRUE(child->parent());
        (void)child->name();
      }
    }
  }
  // Syncing an empty block waits until all earlier async blocks have finished.
  replies.sync([] {});
  EXPECT_EQ(accepted.load(), 5);
  // The last round, 4, is the one whose name remains.
  EXPECT_EQ(VLCategory::getById(4)->nameEn(), "Cars 4");
  // Category 4 had children 113 and 114, and five rounds added one each: 2 + 5 = 7.
  EXPECT_EQ(VLCategory::getById(4)->children().size(), 7u);
}

TEST_F(VLCategoryTest, FillFromOneElementSavesNothing) {
  auto category = std::make_shared<VLCategory>();
  // Fills the fields from one element without writing a row.
  ASSERT_TRUE(category->deserializeCategoryFromDict(
      nlohmann::json::parse(R"({"Id":990,"ParentId":16,"Language":"it","Name":"Garage","SortNumber":3})")));
  EXPECT_EQ(category->nameIt(), "Garage");
  EXPECT_EQ(category->parentId(), 16);
  // The parent resolves through parentId 16 to the cached category.
  EXPECT_EQ(category->parent(), VLCategory::getById(16));
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategories WHERE id = 990"), 0);
  EXPECT_FALSE(category->deserializeCategoryFromDict(nlohmann::json::parse(R"({"SortNumber":"3"})")));
  // The failed call leaves the earlier sortNumber 3 in place.
  EXPECT_EQ(category->sortNumber(), 3);
}

}  // namespace
}  // namespace velmo
