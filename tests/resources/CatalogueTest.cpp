// Checks the built master catalogue for the ids the app relies on and the rules that keep its rows
// consistent with one another (entries of the right attribute, ranges that exist, one yes-entry...).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/SqliteReader.h"
#include "tests/support/TestSupport.h"

namespace resourcetests {
namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  // Both databases are opened when the fixture is built; SetUp then checks that they opened,
  // because a failure there can stop the test body.
  CatalogueTest() : db_(testsupport::builtResourcesDir() / "velmo.sqlite"), texts_(testsupport::builtResourcesDir() / "textresources.sqlite") {}
  void SetUp() override {
    // Failing here aborts the test before any query runs against a reader that did not open, and
    // the reader's error text is shown.
    ASSERT_TRUE(db_.isOpen()) << db_.error();
    ASSERT_TRUE(texts_.isOpen()) << texts_.error();
  }

  // Gives nullopt both for an unknown id and for a root whose parentId is NULL; for example "113"
  // gives "4" and "4" gives nullopt.
  std::optional<std::string> parentOf(const std::string& categoryId) {
    auto rows = db_.query("SELECT parentId FROM VLCategories WHERE id = ?", {categoryId});
    return rows.empty() ? std::nullopt : rows.front().at(0);
  }
  // The uniqueness check on (categoryId, attributeId) below keeps this at 0 or 1.
  int64_t linkCount(const std::string& categoryId, const std::string& attributeId) {
    return db_.count("SELECT count(*) FROM VLCategoryAttributes WHERE categoryId = ? AND attributeId = ?",
                     {categoryId, attributeId});
  }

  SqliteReader db_;
  SqliteReader texts_;
};

TEST_F(CatalogueTest, CarriesASchemaVersion) {
  // A new SQLite database has user_version 0, so a catalogue the build never stamped fails here;
  // each listed table must also hold rows.
  EXPECT_GE(db_.count("PRAGMA user_version"), 1);
  for (const char* table : {"VLCategories", "VLAttributes", "VLAttributeEntries", "VLNumericRanges",
                            "VLCategoryAttributes", "VLSettings"})
    EXPECT_GT(db_.count(std::string("SELECT count(*) FROM ") + table), 0) << table;
}

TEST_F(CatalogueTest, FixedCategoriesStandWhereTheAppExpectsThem) {
  struct Case {
    const char* id;
    std::optional<std::string> parent;
  };
  // Five roots with no parent, then 113 under 4 and both 410 and 438 under 16.
  const Case cases[] = {{"4", std::nullopt},  {"11", std::nullopt}, {"12", std::nullopt}, {"14", std::nullopt},
                        {"16", std::nullopt}, {"113", "4"},         {"410", "16"},        {"438", "16"}};
  for (const auto& c : cases) {
    // Exactly one row, so the id is present and unique before its parent is compared.
    ASSERT_EQ(db_.count("SELECT count(*) FROM VLCategories WHERE id = ?", {c.id}), 1) << c.id;
    EXPECT_EQ(parentOf(c.id), c.parent) << c.id;
  }
  // No row uses 0 for "no parent": 0 is not a root in the category queries.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategories WHERE parentId = 0"), 0);
}

TEST_F(CatalogueTest, CategoryTreeIsAcyclicWithExistingParentsAndFullNames) {
  // Finds orphans: a parentId is set but no category has that id.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategories c WHERE parentId IS NOT NULL AND NOT EXISTS "
                      "(SELECT 1 FROM VLCategories p WHERE p.id = c.parentId)"),
            0);
  const auto ids = db_.query("SELECT id FROM VLCategories");
  for (const auto& row : ids) {
    // The walk climbs from each category to a root, with a fresh set for each start; meeting an id
    // a second time means a cycle.
    std::set<std::string> seen;
    std::optional<std::string> cursor = row.at(0);
    while (cursor) {
      // ASSERT ends the test at the first cycle, since otherwise the while loop would never
      // finish.
      ASSERT_TRUE(seen.insert(*cursor).second) << "cycle through category " << *cursor;
      cursor = parentOf(*cursor);
    }
  }
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategories WHERE nameDe IS NULL OR nameFr IS NULL OR nameIt IS NULL "
                      "OR nameEn IS NULL"),
            0);
}

// The self-join pairs siblings with the same parent (IS also matches two NULL parents, so roots
// count as siblings) and the same sortNumber, with a.id < b.id counting each pair once. The WHERE
// clause keeps pairs whose German and French name comparisons disagree.
TEST_F(CatalogueTest, EqualSiblingNumbersSortDifferentlyInGermanAndFrench) {
  // At least one pair of siblings with the same sort number whose order flips between languages.
  EXPECT_GE(db_.count("SELECT count(*) FROM VLCategories a JOIN VLCategories b ON a.parentId IS b.parentId "
                      "AND a.sortNumber = b.sortNumber AND a.id < b.id "
                      "WHERE (a.nameDe < b.nameDe) <> (a.nameFr < b.nameFr)"),
            1);
}

TEST_F(CatalogueTest, TopCategoriesAreOrderedDifferentlyFromTheirIds) {
  // Only rows with a positive topSortOrder are treated as top categories.
  const auto byOrder = db_.query("SELECT id FROM VLCategories WHERE topSortOrder > 0 ORDER BY topSortOrder");
  ASSERT_GE(byOrder.size(), 2u);
  const auto byId = db_.query("SELECT id FROM VLCategories WHERE topSortOrder > 0 ORDER BY id");
  // The two orders must differ, so ordering by id and ordering by topSortOrder give
  // distinguishable results on this data.
  EXPECT_NE(byOrder, byId);
  // No topSortOrder value may be shared, so the order of the top categories is fully determined.
  EXPECT_EQ(db_.count("SELECT count(*) FROM (SELECT topSortOrder FROM VLCategories WHERE topSortOrder > 0 "
                      "GROUP BY topSortOrder HAVING count(*) > 1)"),
            0);
}

TEST_F(CatalogueTest, PriceAttributeAndItsSetting) {
  // upper() makes the unit check ignore case in all four languages.
  const auto price = db_.query(
      "SELECT type, numericRangeId, defaultSelectItemId, upper(unitDe), upper(unitFr), upper(unitIt), upper(unitEn) "
      "FROM VLAttributes WHERE id = 1");
  ASSERT_EQ(price.size(), 1u);
  // The price attribute is type 7, and both its numericRangeId and its defaultSelectItemId are
  // 834, the shared-id rule that the numeric test below checks in general.
  EXPECT_EQ(price[0][0], "7");
  EXPECT_EQ(price[0][1], "834");
  EXPECT_EQ(price[0][2], "834");
  for (int i = 3; i < 7; ++i) EXPECT_EQ(price[0][i], "CHF");
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLNumericRanges WHERE id = 834 AND minValue < maxValue"), 1);
  // The setting's value must point back at attribute 1.
  EXPECT_EQ(db_.scalar("SELECT value FROM VLSettings WHERE id = 'attributes.pricegroupid'"), "1");
}

TEST_F(CatalogueTest, FixedAttributesHaveTheirTypesAndEntries) {
  struct Case {
    const char* id;
    const char* type;
  };
  const Case cases[] = {{"207", "1"}, {"208", "1"}, {"28", "7"}, {"4", "6"}, {"82", "6"}, {"108", "6"}, {"155", "6"}};
  for (const auto& c : cases) EXPECT_EQ(db_.scalar("SELECT type FROM VLAttributes WHERE id = ?", {c.id}), c.type) << c.id;
  for (const char* entry : {"15220", "15221"})
    EXPECT_EQ(db_.scalar("SELECT attributeId FROM VLAttributeEntries WHERE id = ?", {entry}), "207") << entry;
  // Listing-type entries are the advert type codes.
  for (const char* code : {"1", "2", "3", "6", "7"})
    EXPECT_EQ(db_.scalar("SELECT attributeId FROM VLAttributeEntries WHERE id = ?", {code}), "208") << code;
  // The ids 1 to 10 belong to attribute 208 alone. The next check rules out other attributes using
  // them, so an entry id in that range identifies an advert type code.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries WHERE attributeId = 208 AND id NOT BETWEEN 1 AND 10"), 0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries WHERE attributeId <> 208 AND id BETWEEN 1 AND 10"), 0);
}

TEST_F(CatalogueTest, EveryAttributeTypeIsPresent) {
  // Each type from 1 to 11 needs at least one attribute, and no attribute may have a type outside
  // that range.
  for (int type = 1; type <= 11; ++type)
    EXPECT_GE(db_.count("SELECT count(*) FROM VLAttributes WHERE type = ?", {std::to_string(type)}), 1) << type;
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributes WHERE type NOT BETWEEN 1 AND 11"), 0);
}

TEST_F(CatalogueTest, EntriesBelongToExistingAttributesAndAreNamed) {
  // Finds orphan entries whose attribute row does not exist; the next two queries require all four
  // language names on both tables.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries e WHERE NOT EXISTS "
                      "(SELECT 1 FROM VLAttributes a WHERE a.id = e.attributeId)"),
            0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries WHERE nameDe IS NULL OR nameFr IS NULL OR "
                      "nameIt IS NULL OR nameEn IS NULL"),
            0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributes WHERE nameDe IS NULL OR nameFr IS NULL OR "
                      "nameIt IS NULL OR nameEn IS NULL"),
            0);
}

TEST_F(CatalogueTest, TextAttributesKeyTheirFilterByOwnEntry) {
  // At least one type-4 attribute must exist, so that the next check is not passed by an empty
  // set.
  EXPECT_GE(db_.count("SELECT count(*) FROM VLAttributes WHERE type = 4"), 1);
  // The default select item of a type-4 attribute must be an entry of that same attribute.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributes a WHERE type = 4 AND NOT EXISTS "
                      "(SELECT 1 FROM VLAttributeEntries e WHERE e.id = a.defaultSelectItemId AND e.attributeId = a.id)"),
            0);
}

TEST_F(CatalogueTest, NumericAttributesHaveARangeThatIsAlsoTheirOwnEntry) {
  // Types 6 and 7 are the numeric attributes; the price, with its range 834, is one of them.
  const auto rows = db_.query("SELECT id, numericRangeId, defaultSelectItemId FROM VLAttributes WHERE type IN (6, 7)");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const std::string id = *row[0], range = *row[1];
    // One id serves three tables: the default select item, a row in VLNumericRanges and an entry
    // owned by this attribute. For the price, 834 fills all three roles.
    EXPECT_EQ(row[2], range) << "attribute " << id;
    EXPECT_EQ(db_.count("SELECT count(*) FROM VLNumericRanges WHERE id = ?", {range}), 1) << "attribute " << id;
    EXPECT_EQ(db_.scalar("SELECT attributeId FROM VLAttributeEntries WHERE id = ?", {range}), id) << "attribute " << id;
  }
  EXPECT_GE(db_.count("SELECT count(*) FROM VLNumericRanges WHERE stringFormat IS NULL"), 1);
  // Each range needs min <= max and a positive step; at least one range must also have no
  // stringFormat.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLNumericRanges WHERE minValue > maxValue OR stepValue <= 0"), 0);
}

TEST_F(CatalogueTest, YesNoAttributesHaveExactlyOneEntry) {
  const auto rows = db_.query("SELECT id FROM VLAttributes WHERE type = 9");
  ASSERT_FALSE(rows.empty());
  // Each type-9 attribute must own exactly one entry; none and two both fail.
  for (const auto& row : rows)
    EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries WHERE attributeId = ?", {*row[0]}), 1) << *row[0];
}

TEST_F(CatalogueTest, DependentEntriesStandUnderEntriesOfTheParentAttribute) {
  const auto dependents = db_.query("SELECT id, parentId FROM VLAttributes WHERE parentId IS NOT NULL");
  ASSERT_FALSE(dependents.empty());
  for (const auto& row : dependents) {
    EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributes WHERE id = ?", {*row[1]}), 1);
    // Each entry of a dependent attribute needs a parentId naming an entry of the parent
    // attribute; a NULL parentId also counts as a violation.
    EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries e WHERE e.attributeId = ? AND (e.parentId IS NULL OR "
                        "NOT EXISTS (SELECT 1 FROM VLAttributeEntries p WHERE p.id = e.parentId AND p.attributeId = ?))",
                        {*row[0], *row[1]}),
              0)
        << "attribute " << *row[0];
  }
  // The reverse rule: entries of attributes without a parent must not have a parentId.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLAttributeEntries e JOIN VLAttributes a ON a.id = e.attributeId "
                      "WHERE a.parentId IS NULL AND e.parentId IS NOT NULL"),
            0);
}

TEST_F(CatalogueTest, SomeEntryOrderDiffersFromIdOrder) {
  bool differs = false;
  // One attribute whose entries sort differently by sortOrder than by id is enough for the test to
  // pass.
  for (const auto& attr : db_.query("SELECT id FROM VLAttributes")) {
    auto bySort = db_.query("SELECT id FROM VLAttributeEntries WHERE attributeId = ? ORDER BY sortOrder", {*attr[0]});
    auto byId = db_.query("SELECT id FROM VLAttributeEntries WHERE attributeId = ? ORDER BY id", {*attr[0]});
    differs = differs || bySort != byId;
  }
  EXPECT_TRUE(differs);
}

TEST_F(CatalogueTest, FixedCategoryAttributeLinks) {
  const auto rows = db_.query("SELECT id, categoryId, attributeId, isMandatory FROM VLCategoryAttributes "
                              "WHERE id IN (3012, 5618) ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  // Both links belong to category 113 and are mandatory: 3012 links attribute 208 and 5618 links
  // attribute 207.
  EXPECT_EQ(rows[0], (Row{"3012", "113", "208", "1"}));
  EXPECT_EQ(rows[1], (Row{"5618", "113", "207", "1"}));
}

TEST_F(CatalogueTest, LinksPointAtExistingRowsWithDistinctPositions) {
  // Finds links whose category or attribute row does not exist.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategoryAttributes l WHERE NOT EXISTS (SELECT 1 FROM VLCategories c "
                      "WHERE c.id = l.categoryId) OR NOT EXISTS (SELECT 1 FROM VLAttributes a WHERE a.id = l.attributeId)"),
            0);
  // Within a category no two links share a position, and no attribute is linked twice.
  EXPECT_EQ(db_.count("SELECT count(*) FROM (SELECT 1 FROM VLCategoryAttributes GROUP BY categoryId, sortOrder "
                      "HAVING count(*) > 1)"),
            0);
  EXPECT_EQ(db_.count("SELECT count(*) FROM (SELECT 1 FROM VLCategoryAttributes GROUP BY categoryId, attributeId "
                      "HAVING count(*) > 1)"),
            0);
  // Both values of isSearchable must occur in the data.
  for (const char* flag : {"0", "1"})
    EXPECT_GE(db_.count("SELECT count(*) FROM VLCategoryAttributes WHERE isSearchable = ?", {flag}), 1) << flag;
  // Attributes 1, 207 and 208 must each have a mandatory link somewhere, and at least one other
  // attribute must be mandatory too.
  for (const char* attr : {"1", "207", "208"}) EXPECT_GE(db_.count("SELECT count(*) FROM VLCategoryAttributes WHERE isMandatory = 1 AND attributeId = ?", {attr}), 1) << attr;
  EXPECT_GE(db_.count("SELECT count(*) FROM VLCategoryAttributes WHERE isMandatory = 1 AND attributeId NOT IN (1, 207, 208)"), 1);
}

TEST_F(CatalogueTest, MotorbikesHaveNoLinksAndJobsHaveNoPrice) {
  // Category 11 has no links at all.
  EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategoryAttributes WHERE categoryId = 11"), 0);
  // This covers category 14 and its direct children only, not deeper descendants; none may link
  // the price (1) or attribute 207.
  for (const auto& row : db_.query("SELECT id FROM VLCategories WHERE id = 14 OR parentId = 14")) {
    EXPECT_EQ(linkCount(*row[0], "1"), 0) << *row[0];
    EXPECT_EQ(linkCount(*row[0], "207"), 0) << *row[0];
  }
  // Each of these categories links the price exactly once.
  for (const char* withPrice : {"113", "410", "438", "12"}) EXPECT_EQ(linkCount(withPrice, "1"), 1) << withPrice;
}

TEST_F(CatalogueTest, SettingIdsAreLowerCaseModuleDotKey) {
  const auto rows = db_.query("SELECT id, key, module, value FROM VLSettings");
  ASSERT_GE(rows.size(), 3u);
  // The lambda lowers a copy of its argument, and casting to unsigned char keeps std::tolower
  // defined for bytes above 127.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  for (const auto& row : rows) {
    // key, module and value must be non-NULL before they are dereferenced below.
    ASSERT_TRUE(row[1] && row[2] && row[3]) << *row[0];
    // For example, module "Attributes" with key "PriceGroupId" would have to give the id
    // "attributes.pricegroupid".
    EXPECT_EQ(*row[0], lower(*row[2]) + "." + lower(*row[1]));
  }
  EXPECT_GE(db_.count("SELECT count(*) FROM VLSettings WHERE module = 'attributes'"), 2);
}

TEST_F(CatalogueTest, SortOptionsAreWellFormedAndNamed) {
  const auto value = db_.scalar("SELECT value FROM VLSettings WHERE id = 'clientmetadata.jsoncategorysearchsortings'");
  ASSERT_TRUE(value);
  // The JSON is parsed with exceptions off; a malformed value comes back discarded and fails the
  // next assertion.
  const auto json = nlohmann::json::parse(*value, nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  ASSERT_TRUE(json.contains("CategorySearchSortings") && json["CategorySearchSortings"].is_array());
  std::set<int64_t> categories;
  for (const auto& list : json["CategorySearchSortings"]) {
    ASSERT_TRUE(list.contains("CategoryId") && list["CategoryId"].is_number_integer());
    const auto id = list["CategoryId"].get<int64_t>();
    // insert().second is false when the id was already listed, which catches a category listed
    // twice.
    EXPECT_TRUE(categories.insert(id).second) << "category " << id << " listed twice";
    // Id 0 is the list for every other category, not a row, so only non-zero ids are looked up.
    if (id != 0) {
      EXPECT_EQ(db_.count("SELECT count(*) FROM VLCategories WHERE id = ?", {std::to_string(id)}), 1) << id;
    }
    ASSERT_TRUE(list.contains("SearchSortEntries") && list["SearchSortEntries"].is_array());
    EXPECT_GE(list["SearchSortEntries"].size(), 2u) << "category " << id;
    for (const auto& entry : list["SearchSortEntries"]) {
      ASSERT_TRUE(entry.contains("TextKey") && entry["TextKey"].is_string());
      ASSERT_TRUE(entry.contains("SortField") && entry["SortField"].is_string());
      ASSERT_TRUE(entry.contains("IsAscending") && entry["IsAscending"].is_boolean());
      const auto key = entry["TextKey"].get<std::string>();
      // The key must have non-NULL text in de, fr, it and en, and exactly 4 matching rows; a
      // missing language or a duplicate row fails the check.
      EXPECT_EQ(texts_.count("SELECT count(*) FROM VLResources r JOIN VLTextResources t ON t.resourceId = r.resourceId "
                             "WHERE r.resourceKey = ? AND t.text IS NOT NULL AND t.language IN ('de', 'fr', 'it', 'en')",
                             {key}),
                4)
          << key;
    }
  }
  EXPECT_TRUE(categories.count(0)) << "no list for all other categories";
  // Categories with lists of their own: one with a price (113) and one without (14).
  EXPECT_TRUE(categories.count(113));
  EXPECT_TRUE(categories.count(14));
}

}  // namespace
}  // namespace resourcetests
