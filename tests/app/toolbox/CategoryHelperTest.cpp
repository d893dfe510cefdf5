/*
 * Runs CategoryHelper and CategoryAttributeHelper against the master-data fixture's database,
 * where for example category 4101 sits below 410 below the root 16. Path, parent, hierarchy and
 * root-type lookups all climb parentId links from a category towards the root. The cycle test adds
 * looping rows through masterSql and expects every climb to stop at an id it has already met,
 * instead of running forever. setLanguage picks which name column a path uses. After a delete,
 * dropCaches is called so that later lookups read the changed table.
 */
#include <gtest/gtest.h>

#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"
#include "velmo/models/counts/VLCategoryCount.h"

namespace app {
namespace {

using velmo::VLCategory;

// No members of its own; it gives these tests the MasterDataTest setup and its helpers setLanguage
// and masterSql.
class CategoryHelperTest : public MasterDataTest {};

// A null element becomes -1, so a missing category still takes a place in the compared list
// instead of vanishing.
std::vector<std::int32_t> ids(const std::vector<std::shared_ptr<VLCategory>>& categories) {
  std::vector<std::int32_t> out;
  for (const auto& category : categories) out.push_back(category ? category->id() : -1);
  return out;
}

TEST_F(CategoryHelperTest, PathFromTheRootDownToTheCategory) {
  // Level 0, a negative level, or a level at or above the depth gives the whole path, root first.
  // Level n gives the last n names, so level 2 gives "Mieten > Wohnungen". Language 3 reads the
  // French names.
  auto flats = VLCategory::getById(4101);  // Immobilien > Mieten > Wohnungen
  ASSERT_TRUE(flats);
  const struct {
    std::int32_t language, level;
    std::optional<std::string> path;
  } cases[] = {
      {1, 0, "Immobilien > Mieten > Wohnungen"}, {1, -2, "Immobilien > Mieten > Wohnungen"},
      {1, 1, "Wohnungen"},                       {1, 2, "Mieten > Wohnungen"},
      {1, 3, "Immobilien > Mieten > Wohnungen"}, {1, 9, "Immobilien > Mieten > Wohnungen"},
      {3, 0, "Immobilier > Louer > Appartements"}, {3, 2, "Louer > Appartements"},
  };
  for (const auto& c : cases) {
    // Labels each failure with the language and level of its row.
    SCOPED_TRACE(::testing::Message() << c.language << "/" << c.level);
    setLanguage(c.language);
    EXPECT_EQ(CategoryHelper::getPathOfCategory(flats, c.level), c.path);
  }
  setLanguage(1);
  // A root alone has no separator, and a null category gives nullopt rather than empty text.
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(16), 0), "Immobilien");
  EXPECT_EQ(CategoryHelper::getPathOfCategory(nullptr, 0), std::nullopt);
}

TEST_F(CategoryHelperTest, AncestorsHierarchyAndRootType) {
  auto flats = VLCategory::getById(4101);
  // The hierarchy runs root first and ends with the category itself; a null category gives an
  // empty list.
  EXPECT_EQ(ids(CategoryHelper::hierarchyOfCategory(flats)), (std::vector<std::int32_t>{16, 410, 4101}));
  EXPECT_TRUE(CategoryHelper::hierarchyOfCategory(nullptr).empty());
  // For 4101, level 1 is the direct parent, 410. Level 2 climbs two steps and so reaches the root,
  // 16. Level 0, a negative level and any level past the root all give the root. A root is its own
  // parent at every level.
  const struct {
    std::int32_t category, level, parent;
  } parents[] = {{4101, 0, 16}, {4101, 1, 410}, {4101, 2, 16}, {4101, 7, 16}, {4101, -1, 16},
                 {16, 0, 16},   {16, 1, 16},    {16, 5, 16}};
  for (const auto& p : parents) {
    auto parent = CategoryHelper::getParentOfCategory(VLCategory::getById(p.category), p.level);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->id(), p.parent) << p.category << "/" << p.level;
  }
  const struct {
    std::int32_t category, type;
  } roots[] = {{4101, 16}, {1401, 14}, {113, 4}, {11, 11}, {12, 0}, {14, 14}};
  for (const auto& r : roots) {
    EXPECT_EQ(CategoryHelper::getTypeOfRootCategoryOfCategory(VLCategory::getById(r.category)), r.type) << r.category;
  }
  EXPECT_EQ(CategoryHelper::getTypeOfRootCategoryOfCategory(nullptr), 0);
}

TEST_F(CategoryHelperTest, PartnerHostByRootElseTheExternalLink) {
  // A null category gives empty text. With no link, the host comes from the category's root, so
  // 113 and 4101 get different hosts. With a link, only its host is kept, without scheme, port,
  // path or query. Text that does not parse as a link gives nullopt.
  EXPECT_EQ(CategoryHelper::getBaseURLFromCategory(nullptr, "https://x.test/"), "");
  EXPECT_EQ(CategoryHelper::getBaseURLFromCategory(VLCategory::getById(113), std::nullopt), "auto.example.test");
  EXPECT_EQ(CategoryHelper::getBaseURLFromCategory(VLCategory::getById(4101), std::nullopt), "immo.example.test");
  EXPECT_EQ(CategoryHelper::getBaseURLFromCategory(VLCategory::getById(1401), "https://jobs.partner.test:8443/a?b"),
            "jobs.partner.test");
  EXPECT_EQ(CategoryHelper::getBaseURLFromCategory(VLCategory::getById(1401), "not a link"), std::nullopt);
}

TEST_F(CategoryHelperTest, VariousCategoryMovesLastAndLookUps) {
  const auto roots = std::vector<std::shared_ptr<VLCategory>>{VLCategory::getById(12), VLCategory::getById(4),
                                                              VLCategory::getById(16)};
  // Category 12 moves to the end while the others keep their order. A list without 12 stays as it
  // was, and an empty list stays empty.
  EXPECT_EQ(ids(CategoryHelper::moveVariousCategoryToTheBottomWithinArray(roots)), (std::vector<std::int32_t>{4, 16, 12}));
  const std::vector<std::shared_ptr<VLCategory>> without{roots[1], roots[2]};
  EXPECT_EQ(ids(CategoryHelper::moveVariousCategoryToTheBottomWithinArray(without)), ids(without));
  EXPECT_TRUE(CategoryHelper::moveVariousCategoryToTheBottomWithinArray({}).empty());

  // The result is a position counted from 0. An id that is absent gives kNotFound, while an empty
  // list gives kNoList, a separate value. The same lookup works on VLCategoryCount elements, where
  // an element with a null category matches id -1.
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(16), roots), 2u);
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(99), roots), ArrayExtended::kNotFound);
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(16), std::vector<std::shared_ptr<VLCategory>>{}), ArrayExtended::kNoList);
  const std::vector<velmo::VLCategoryCount> counts{{roots[1], 3}, {nullptr, 1}, {roots[2], 5}};
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(16), counts), 2u);
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(-1), counts), 1u) << "an element without a category counts as -1";
  EXPECT_EQ(CategoryHelper::indexOfCategoryId(velmo::CategoryId(12), counts), ArrayExtended::kNotFound);
}

TEST_F(CategoryHelperTest, CycleInTheDataEndsTheWalk) {
  // Adds the three-row cycle 960 → 962 → 961 → 960 and the self-parented row 963, each given only
  // a German name.
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameDe, parentId) VALUES (960, 'A', 962);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (961, 'B', 960);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (962, 'C', 961);"
                        "INSERT INTO VLCategories (id, nameDe, parentId) VALUES (963, 'Self', 963);"));
  // The path from 961 (B) climbs to 960 (A) and then 962 (C). Its parent 961 has been seen
  // already, so the walk stops and the path reads root first: "C > A > B". The self-parented 963
  // stops at once.
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(961), 0), "C > A > B");
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(963), 0), "Self");
  // The topmost category reached before the loop closes counts as the root, so 962 is the level-0
  // parent of 961.
  EXPECT_EQ(CategoryHelper::getParentOfCategory(VLCategory::getById(961), 0)->id(), 962);
  EXPECT_EQ(ids(CategoryHelper::hierarchyOfCategory(VLCategory::getById(963))), std::vector<std::int32_t>{963});
  // A category made in memory that names a stored one as parent, which leads back to an equal id.
  auto copy = std::make_shared<VLCategory>();
  // The copy is not stored. Its walk reaches 962 (C) and 961 (B), and then 960, whose id equals
  // the copy's own id, so it stops there and gives "B > C > A*".
  copy->setId(960);
  copy->setNameDe("A*");
  copy->setParentId(962);
  EXPECT_EQ(CategoryHelper::getPathOfCategory(copy, 0), "B > C > A*");
}

TEST_F(CategoryHelperTest, MissingNameReadsAsEmptyText) {
  // The row has only a French name while the language is German, so its part of the path is empty
  // and the text ends in the separator.
  ASSERT_TRUE(masterSql("INSERT INTO VLCategories (id, nameFr, parentId) VALUES (970, 'Vélos', 4)"));
  EXPECT_EQ(CategoryHelper::getPathOfCategory(VLCategory::getById(970), 0), "Autos > ");
}

class CategoryAttributeHelperTest : public MasterDataTest {};

TEST_F(CategoryAttributeHelperTest, GeneralRows) {
  // A general row is built rather than read from the database. The given name lands in the
  // attribute's names, the given type is kept, and this row gets no numeric range.
  auto radius = CategoryAttributeHelper::categoryAttributeWithName("Umkreis", 1, "searchDistance");
  ASSERT_TRUE(radius && radius->attribute());
  EXPECT_TRUE(radius->isGeneralAttribute());
  EXPECT_TRUE(radius->isSearchable());
  EXPECT_FALSE(radius->isFromDb());
  EXPECT_EQ(radius->identifier(), "searchDistance");
  EXPECT_EQ(radius->attribute()->nameFr(), "Umkreis");
  EXPECT_EQ(radius->attribute()->type(), 1);
  EXPECT_EQ(radius->attribute()->numericRange(), nullptr);

  // The advertId row with type 6 does get a numeric range, one with id 0.
  auto number = CategoryAttributeHelper::categoryAttributeWithName("Nr", 6, "advertId");
  ASSERT_TRUE(number->attribute()->numericRange());
  EXPECT_EQ(number->attribute()->numericRange()->id(), 0);

  // For "price", the stored attribute 1 wins over the type asked for (6): type 7, unit CHF and
  // range 834 come from the database.
  auto price = CategoryAttributeHelper::categoryAttributeWithName("Preis", 6, "price");
  auto attribute = price->attribute();
  EXPECT_EQ(attribute->id(), 1);
  EXPECT_EQ(attribute->type(), 7) << "the price attribute's type";
  EXPECT_EQ(attribute->unitDe(), "CHF");
  EXPECT_EQ(attribute->numericRangeId(), 834);
  EXPECT_EQ(attribute->numericRange()->id(), 834);
  EXPECT_EQ(attribute->nameIt(), "Preis");

  ASSERT_TRUE(masterSql("DELETE FROM VLAttributes WHERE id = 1"));
  // Clears the caches so that the deleted attribute 1 is not served from memory.
  dropCaches();
  // Without the stored row, the built attribute keeps the requested type 7 and has no unit, but
  // still gets range 834.
  auto fallback = CategoryAttributeHelper::categoryAttributeWithName("Preis", 7, "price")->attribute();
  EXPECT_EQ(fallback->type(), 7);
  EXPECT_EQ(fallback->unitDe(), std::nullopt);
  EXPECT_EQ(fallback->numericRange()->id(), 834);
}

TEST_F(CategoryAttributeHelperTest, InsertionFormAttributesAndLookUp) {
  // The insertion form of 4101 lists attributes 28, 29 and 37 in that order. A lookup returns the
  // same shared row from the list, not a copy, and an absent id gives nullptr.
  const auto rows = CategoryAttributeHelper::categoryAttributesFromCategory(VLCategory::getById(4101));
  std::vector<std::int32_t> attributeIds;
  for (const auto& row : rows) attributeIds.push_back(row->attributeId());
  EXPECT_EQ(attributeIds, (std::vector<std::int32_t>{28, 29, 37}));
  EXPECT_EQ(CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(29), rows), rows[1]);
  EXPECT_EQ(CategoryAttributeHelper::categoryAttributeByAttributeId(velmo::AttributeId(1), rows), nullptr);
  EXPECT_TRUE(CategoryAttributeHelper::categoryAttributesFromCategory(nullptr).empty());
}

}  // namespace
}  // namespace app
