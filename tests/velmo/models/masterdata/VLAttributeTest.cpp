/*
 * Tests VLAttribute records read from the built master database: the type predicates from the
 * stored type, names and units by language, entries in sort order, the numeric range, parent and
 * child links, and save with read-back. It also tests the attribute reader, which stores
 * attributes, their entries and the entries' numeric ranges one language per element and merges
 * further languages into the same rows. A bad element rolls back all three tables and their
 * caches.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"

namespace velmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class VLAttributeTest : public MasterDataTest {};

TEST_F(VLAttributeTest, StoredTypesAnswerThePredicates) {
  // One attribute of each type in the catalogue: the records answer from their stored type.
  const struct {
    std::int32_t id, type;
    bool input, numeric, single, multi;
  } cases[] = {{207, 1, false, false, true, false}, {32, 2, false, false, false, true},
               {33, 3, false, false, true, false},  {40, 4, true, false, false, false},
               {34, 5, false, false, false, false}, {35, 6, true, true, false, false},
               {1, 7, true, true, false, false},    {36, 8, true, false, false, false},
               {37, 9, false, false, false, false}, {38, 10, false, false, true, false},
               {39, 11, false, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto attribute = VLAttribute::getById(c.id);
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->type(), c.type);
    EXPECT_EQ(attribute->isInputType(), c.input);
    // Every stored attribute is either input or select, so select is checked as the opposite of
    // input.
    EXPECT_EQ(attribute->isSelectType(), !c.input);
    EXPECT_EQ(attribute->isNumericInputType(), c.numeric);
    EXPECT_EQ(attribute->isSingleSelectionForSearch(), c.single);
    EXPECT_EQ(attribute->isMultiSelectionForSearch(), c.multi);
  }
}

TEST_F(VLAttributeTest, NameAndUnitFollowTheLanguage) {
  auto living = VLAttribute::getById(29);
  ASSERT_TRUE(living);
  // Language 4 gives the Italian name and 3 the French one. An unsupported language such as 9
  // gives the literal "unsupported language" for both name and unit.
  setLanguage(4);
  EXPECT_EQ(living->name(), "Superficie abitabile");
  EXPECT_EQ(living->unit(), "m²");
  setLanguage(3);
  EXPECT_EQ(living->name(), "Surface habitable");
  setLanguage(9);
  EXPECT_EQ(living->name(), "unsupported language");
  EXPECT_EQ(living->unit(), "unsupported language");
  setLanguage(1);
  // Attribute 4 has no German unit, so unit() is empty rather than falling back to another
  // language.
  EXPECT_EQ(VLAttribute::getById(4)->unit(), std::nullopt);
}

TEST_F(VLAttributeTest, EntriesInSortOrderAndPriceRange) {
  auto fuel = VLAttribute::getById(32);
  // Entries come in sort order, not id order: 3202 comes before 3201.
  EXPECT_THAT(idsOf(fuel->entries()), ElementsAre(3202, 3203, 3201));
  EXPECT_THAT(VLAttribute::getById(207)->entries().size(), 4u);
  // The rows are removed in the database directly, and entries() reads the table when called, so
  // attribute 37 now has none.
  ASSERT_TRUE(masterSql("DELETE FROM VLAttributeEntries WHERE attributeId = 37"));
  EXPECT_THAT(VLAttribute::getById(37)->entries(), IsEmpty());
  // Entries read here are not cached, but a cached entry is reused.
  EXPECT_FALSE(VLAttributeEntry::sharedCache().objectForKey(3202));
  auto diesel = VLAttributeEntry::getById(3202);
  // Once 3202 is cached by getById, the next entries() call returns that same object first.
  EXPECT_EQ(fuel->entries().front(), diesel);

  auto price = VLAttribute::getById(1);
  auto range = price->numericRange();
  ASSERT_TRUE(range);
  // The range is found through the attribute's numericRangeId, 834.
  EXPECT_EQ(range->id(), 834);
  EXPECT_EQ(range->minValue(), 0);
  EXPECT_EQ(range->maxValue(), 10000000);
  EXPECT_EQ(range->stepValue(), 100);
  EXPECT_FALSE(range->isInteger());
  EXPECT_EQ(range->stringFormat(), "%.2f");
  // A second call returns the same range object.
  EXPECT_EQ(price->numericRange(), range);
  EXPECT_EQ(price->unit(), "CHF");
  // Range 8200 has no string format stored, so the value is empty.
  EXPECT_EQ(VLNumericRange::getById(8200)->stringFormat(), std::nullopt);
}

TEST_F(VLAttributeTest, ParentsAndChildren) {
  auto model = VLAttribute::getById(31);
  auto make = model->parent();
  ASSERT_TRUE(make);
  EXPECT_EQ(make->id(), 30);
  // The parent is resolved through the cache, so it is the same object that getById returns.
  EXPECT_EQ(make, VLAttribute::getById(30));
  EXPECT_THAT(idsOf(make->children()), ElementsAre(31));
  EXPECT_FALSE(make->parent());

  // AttributeId(0) asks for the attributes whose parentId is NULL. The root count must equal the
  // SQL count of such rows.
  const auto roots = idsOf(VLAttribute::attributesWithParentId(AttributeId(0)));
  EXPECT_THAT(roots, ::testing::Contains(30));
  EXPECT_THAT(roots, ::testing::Not(::testing::Contains(31)));
  EXPECT_EQ(static_cast<std::int64_t>(roots.size()), masterCount("SELECT count(*) FROM VLAttributes WHERE parentId IS NULL"));
  // The number of category links equals the number of link rows for attribute 1.
  EXPECT_THAT(VLAttribute::getById(1)->categoryAttributes().size(), masterCount("SELECT count(*) FROM VLCategoryAttributes WHERE attributeId = 1"));
}

TEST_F(VLAttributeTest, SavedAttributeReadsBackEveryProperty) {
  auto attribute = std::make_shared<VLAttribute>();
  attribute->setId(4242);
  attribute->setDefaultSelectItemId(17);
  attribute->setNumericRangeId(834);
  attribute->setNameDe("Gewicht");
  attribute->setNameEn("Weight");
  attribute->setNameFr("Poids");
  // The Italian name starts empty, and the second save updates the existing row with "Peso".
  attribute->setNameIt(std::nullopt);
  attribute->setParentId(30);
  // The decimal type is stored as 7, as the description checked below shows.
  attribute->setType(VLAttributeTypeDecimal);
  attribute->setUnitDe("kg");
  attribute->setUnitEn("kg");
  attribute->setUnitFr(std::nullopt);
  attribute->setUnitIt("chili");
  ASSERT_TRUE(attribute->insertOrUpdate());
  attribute->setNameIt("Peso");
  ASSERT_TRUE(attribute->insertOrUpdate());
  const std::string expected = attribute->description();
  // Dropping the caches makes getById read the row, so the result is a new object that must
  // describe itself the same way.
  dropCaches();
  auto read = VLAttribute::getById(4242);
  ASSERT_TRUE(read);
  EXPECT_NE(read, attribute);
  EXPECT_EQ(read->description(), expected);
  EXPECT_EQ(read->parentId(), 30);
  EXPECT_EQ(read->unitFr(), std::nullopt);
  EXPECT_EQ(read->unitIt(), "chili");
  // The description lists one "\n\tname: value" line per property in a fixed order.
  EXPECT_THAT(expected, ::testing::HasSubstr("\n\tnameIt: Peso\n\tnumericRangeId: 834\n\ttype: 7\n"));
}

TEST_F(VLAttributeTest, EntryRelationsAndNames) {
  // Attribute 999 has no row, and only the French name is set.
  ASSERT_TRUE(masterSql("INSERT INTO VLAttributeEntries (id, attributeId, nameFr) VALUES (77001, 999, 'Orphelin')"));
  auto orphan = VLAttributeEntry::getById(77001);
  ASSERT_TRUE(orphan);
  // In German the entry has no name, and there is no fallback to French.
  EXPECT_EQ(orphan->name(), std::nullopt);
  EXPECT_FALSE(orphan->attribute());
  setLanguage(3);
  EXPECT_EQ(orphan->name(), "Orphelin");
  // Language 0 is unsupported and yields the literal marker string.
  setLanguage(0);
  EXPECT_EQ(orphan->name(), "unsupported language");

  auto a4 = VLAttributeEntry::getById(3102);
  EXPECT_EQ(a4->attribute(), VLAttribute::getById(31));
  // The entry's parentId is an entry id, 3001, not an attribute id.
  EXPECT_EQ(a4->parentId(), 3001);
  auto replaced = std::make_shared<VLAttribute>();
  // setParent replaces the object that parent() returns.
  a4->setParent(replaced);
  EXPECT_EQ(a4->parent(), replaced);
}

// MARK: reply readers

const char* kLivingSpaceDe = R"([{"Id":29,"Language":"de","Name":"Wohnfläche","DefaultSelectItemId":31,
  "NumericRangeId":31,"ParentId":null,"Type":6,"Unit":"m²","Entries":[{"Id":31,"ParentId":null,"Name":"Wohnfläche",
  "NumericRange":{"Id":31,"IsDescending":false,"IsDynamic":false,"IsInteger":true,"MaxValue":1000,"MinValue":0,
  "StepValue":10,"StringFormat":null}}]}])";

TEST_F(VLAttributeTest, ReaderStoresAttributeEntriesAndRange) {
  // The test removes attribute 29, its entry and its range, so the reader must insert all three.
  ASSERT_TRUE(masterSql("DELETE FROM VLAttributes WHERE id = 29; DELETE FROM VLAttributeEntries WHERE id = 31;"
                        "DELETE FROM VLNumericRanges WHERE id = 31;"));
  std::vector<std::int32_t> progress;
  ASSERT_TRUE(VLAttribute::deserializeAttributes(200, nlohmann::json::parse(kLivingSpaceDe),
                                                 [&](std::int32_t p) { progress.push_back(p); }));
  // One element in the reply reports progress once, at 100.
  EXPECT_THAT(progress, ElementsAre(100));
  // The French reply omits ParentId and the nested range. It fills only the French columns of the
  // same rows and keeps the German ones.
  const auto french = nlohmann::json::parse(R"([{"Id":29,"Language":"fr","Name":"Surface","DefaultSelectItemId":31,
    "NumericRangeId":31,"Type":6,"Unit":"m2","Entries":[{"Id":31,"Name":"Surface"}]}])");
  // An empty progress callback is allowed.
  ASSERT_TRUE(VLAttribute::deserializeAttributes(200, french, {}));
  dropCaches();
  auto attribute = VLAttribute::getById(29);
  EXPECT_EQ(attribute->nameDe(), "Wohnfläche");
  EXPECT_EQ(attribute->nameFr(), "Surface");
  EXPECT_EQ(attribute->unitFr(), "m2");
  EXPECT_EQ(attribute->type(), 6);
  // The JSON null ParentId stays NULL in the row, and the French reply does not change it.
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLAttributes WHERE id = 29 AND parentId IS NULL"), 1);
  auto entry = VLAttributeEntry::getById(31);
  EXPECT_EQ(entry->nameDe(), "Wohnfläche");
  EXPECT_EQ(entry->nameFr(), "Surface");
  EXPECT_EQ(entry->attributeId(), 29);
  auto range = VLNumericRange::getById(31);
  ASSERT_TRUE(range);
  EXPECT_TRUE(range->isInteger());
  EXPECT_EQ(range->maxValue(), 1000);
  EXPECT_EQ(range->stringFormat(), std::nullopt);
  // A null StringFormat is stored as SQL NULL, not as a text.
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLNumericRanges WHERE id = 31 AND stringFormat IS NULL"), 1);
}

// The entry reader is called directly inside a database block, with language "de" or "fr" and
// attribute id 32.
TEST_F(VLAttributeTest, EntryReaderEdgeCases) {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
  const auto ranges = masterCount("SELECT count(*) FROM VLNumericRanges");
  queue->inDatabase([&](kit::DVDatabase& db) {
    EXPECT_TRUE(VLAttributeEntry::deserializeAttributeEntries(200, db, "de", 32, nlohmann::json::array()));
    EXPECT_TRUE(VLAttributeEntry::deserializeAttributeEntries(
        200, db, "de", 32, nlohmann::json::parse(R"([null,{"Id":3204,"Name":"Hybrid"}])")));
    EXPECT_TRUE(VLAttributeEntry::deserializeAttributeEntries(200, db, "fr", 32,
                                                              nlohmann::json::parse(R"([{"Id":3204,"Name":"Hybride"}])")));
    // An object in place of an array is refused.
    EXPECT_FALSE(VLAttributeEntry::deserializeAttributeEntries(200, db, "fr", 32, nlohmann::json::parse(R"({"Id":1})")));
    // A nested range with a non-numeric Id fails, and no range row is left afterwards, as the
    // count below shows.
    EXPECT_FALSE(VLAttributeEntry::deserializeAttributeEntries(
        200, db, "fr", 32, nlohmann::json::parse(R"([{"Id":3205,"NumericRange":{"Id":"x"}}])")));
  });
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLNumericRanges"), ranges);
  // The German and French calls merged into one row for 3204 with no parent.
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLAttributeEntries WHERE id = 3204 AND nameDe = 'Hybrid' AND nameFr = "
                        "'Hybride' AND parentId IS NULL"),
            1);
}

TEST_F(VLAttributeTest, FailingReaderRollsBackEveryTableAndCache) {
  const auto before = masterCount("SELECT count(*) FROM VLAttributes") + masterCount("SELECT count(*) FROM VLAttributeEntries") +
                      masterCount("SELECT count(*) FROM VLNumericRanges");
  // The second attribute has a text as Type. Its failure must also undo the first attribute with
  // its entry and range, all with id 5000.
  const auto reply = nlohmann::json::parse(R"([
    {"Id":5000,"Language":"de","Name":"Neu","Type":7,"NumericRangeId":5000,"Entries":[{"Id":5000,"Name":"Neu",
      "NumericRange":{"Id":5000,"MaxValue":10}}]},
    {"Id":5001,"Language":"de","Name":"Kaputt","Type":"sieben"}])");
  platform::LogCapture log;
  EXPECT_FALSE(VLAttribute::deserializeAttributes(200, reply, {}));
  EXPECT_TRUE(log.contains("Couldn't save attribute: "));
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLAttributes") + masterCount("SELECT count(*) FROM VLAttributeEntries") +
                masterCount("SELECT count(*) FROM VLNumericRanges"),
            before);
  // None of the three caches keeps an object for id 5000 after the rollback.
  EXPECT_FALSE(VLAttribute::sharedCache().objectForKey(5000));
  EXPECT_FALSE(VLAttributeEntry::sharedCache().objectForKey(5000));
  EXPECT_FALSE(VLNumericRange::sharedCache().objectForKey(5000));
  EXPECT_FALSE(VLAttribute::getById(5000));
  // A reply that is a plain string is refused.
  EXPECT_FALSE(VLAttribute::deserializeAttributes(200, nlohmann::json("text"), {}));
}

}  // namespace
}  // namespace velmo
