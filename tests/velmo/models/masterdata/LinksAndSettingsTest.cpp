/*
 * Tests two master-data lookups over the fixture's database. The first is links between categories
 * and attributes, read as new objects on every query and written in bulk from a server reply. The
 * second is settings found by key and module. The link reader keeps the last row for a repeated
 * category and attribute pair, and when any row fails it rolls back both the table and the shared
 * cache. Settings lookups ignore letter case in key and module, and integerValue turns the stored
 * text into a number, giving 0 for anything unusable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"
#include "velmo/models/masterdata/VLSettings.h"

namespace velmo {
namespace {

using ::testing::IsEmpty;

class VLCategoryAttributeTest : public MasterDataTest {};

TEST_F(VLCategoryAttributeTest, LinkQueries) {
  // Category 11 has no links and category 14 has no link to attribute 1; both give empty results
  // rather than errors.
  EXPECT_THAT(VLCategoryAttribute::getByCategoryId(CategoryId(11)), IsEmpty());
  EXPECT_FALSE(VLCategoryAttribute::getByCategoryId(CategoryId(14), AttributeId(1)));

  auto listingType = VLCategoryAttribute::getByCategoryId(CategoryId(113), AttributeId(208));
  ASSERT_TRUE(listingType);
  EXPECT_EQ(listingType->id(), 3012);
  EXPECT_TRUE(listingType->isMandatory());
  EXPECT_TRUE(listingType->isFromDb());
  EXPECT_EQ(listingType->attribute(), VLAttribute::getById(208));
  EXPECT_EQ(listingType->category(), VLCategory::getById(113));
  // Every query gives new objects.
  EXPECT_NE(VLCategoryAttribute::getByCategoryId(CategoryId(113), AttributeId(208)), listingType);
  // The link list for a category holds exactly as many entries as the table has rows for it.
  EXPECT_EQ(static_cast<std::int64_t>(VLCategoryAttribute::getByCategoryId(CategoryId(113)).size()),
            masterCount("SELECT count(*) FROM VLCategoryAttributes WHERE categoryId = 113"));
  // The description renders each flag through std::to_string, so it shows as 0 or 1; only values
  // the fixture fixes are written literally.
  EXPECT_EQ(listingType->description(),
            "\n\nVLCategoryAttribute\n\tid: 3012\n\tattributeId: 208\n\tcagegoryId: 113\n\tisInSummary: " +
                std::to_string(listingType->isInSummary()) + "\n\tisMainSearch: " +
                std::to_string(listingType->isMainSearch()) + "\n\tisMandatory: 1\n\tisSearchable: " +
                std::to_string(listingType->isSearchable()) + "\n\tsortOrder: " +
                std::to_string(listingType->sortOrder()));
}

TEST_F(VLCategoryAttributeTest, GeneralFieldMadeInMemory) {
  auto field = std::make_shared<VLCategoryAttribute>();
  EXPECT_FALSE(field->isGeneralAttribute());
  EXPECT_FALSE(field->identifier());
  EXPECT_FALSE(field->options());
  auto option = std::make_shared<AttributeOption>(std::string("10"), std::string("10 km"));
  field->setIdentifier("searchLocation");
  field->setOptions(VLCategoryAttribute::Options{option});
  field->setIsGeneralAttribute(true);
  auto price = std::make_shared<VLAttribute>();
  field->setAttribute(price);
  EXPECT_TRUE(field->isGeneralAttribute());
  EXPECT_EQ(field->identifier(), "searchLocation");
  EXPECT_EQ(field->options()->front(), option);
  EXPECT_EQ(field->attribute(), price);
  EXPECT_FALSE(field->category());  // category 0 has no row
}

TEST_F(VLCategoryAttributeTest, ReaderKeepsOneRowPerPairAndRollsBackOnFailure) {
  // The pair 113 and 37 appears twice with a null between. The null is skipped and the second row
  // replaces the first, so one row remains with SortOrder 12 and the second row's flags.
  const auto reply = nlohmann::json::parse(R"([
    {"CategoryId":113,"AttributeId":37,"SortOrder":3,"IsMandatory":true,"IsMainSearch":true,"IsInSummary":false,"IsSearchable":true},
    null,
    {"CategoryId":113,"AttributeId":37,"SortOrder":12,"IsMandatory":false,"IsMainSearch":false,"IsInSummary":true,"IsSearchable":false}])");
  ASSERT_TRUE(VLCategoryAttribute::deserializeCategoryAttributes(200, reply));
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategoryAttributes WHERE categoryId = 113 AND attributeId = 37"), 1);
  auto link = VLCategoryAttribute::getByCategoryId(CategoryId(113), AttributeId(37));
  EXPECT_EQ(link->sortOrder(), 12);
  EXPECT_FALSE(link->isMandatory());
  EXPECT_TRUE(link->isInSummary());
  EXPECT_FALSE(link->isSearchable());

  const auto links = masterCount("SELECT count(*) FROM VLCategoryAttributes");
  const auto cached = VLCategoryAttribute::sharedCache().count();  // the link inserted above
  platform::LogCapture log;
  // The first row is fine but the second has a string where a flag belongs. The whole call fails,
  // and neither row stays in the table or in the cache.
  EXPECT_FALSE(VLCategoryAttribute::deserializeCategoryAttributes(
      200, nlohmann::json::parse(R"([{"CategoryId":11,"AttributeId":1},{"CategoryId":11,"AttributeId":2,"IsMandatory":"yes"}])")));
  EXPECT_TRUE(log.contains("Couldn't save CategoryAttributes"));
  EXPECT_EQ(masterCount("SELECT count(*) FROM VLCategoryAttributes"), links);
  EXPECT_EQ(VLCategoryAttribute::sharedCache().count(), cached);
  // The id a newly inserted row would take next is absent from the cache, so no failed row was
  // cached.
  EXPECT_FALSE(VLCategoryAttribute::sharedCache().objectForKey(static_cast<std::int32_t>(
      masterCount("SELECT max(id) FROM VLCategoryAttributes") + 1)));
}

class VLSettingsTest : public MasterDataTest {};

TEST_F(VLSettingsTest, LookupIgnoresLetterCase) {
  // Every mix of letter case in key and module finds the same row, whose id is lower case while
  // key() keeps its stored mixed-case spelling.
  for (const auto& [key, module] : {std::pair{"PriceGroupId", "attributes"}, std::pair{"pricegroupid", "ATTRIBUTES"},
                                    std::pair{"PRICEGROUPID", "Attributes"}}) {
    auto setting = VLSettings::settingForKey(key, module);
    ASSERT_TRUE(setting) << key << " " << module;
    EXPECT_EQ(setting->id(), "attributes.pricegroupid");
    EXPECT_EQ(setting->key(), "PriceGroupId");
    EXPECT_EQ(setting->value(), "1");
    EXPECT_EQ(VLSettings::integerValue(setting), 1);
  }
  EXPECT_FALSE(VLSettings::settingForKey("Missing", "attributes"));
  // A null setting counts as 0.
  EXPECT_EQ(VLSettings::integerValue(nullptr), 0);
  // A quote in a name is just a character of the bound value.
  EXPECT_FALSE(VLSettings::settingForKey("x' OR '1'='1", "attributes"));
}

TEST_F(VLSettingsTest, ModuleLookupMatchesTheLowerCasedModule) {
  // The result maps each key to its setting, and the attributes module holds two.
  auto attributes = VLSettings::settingsInModule("Attributes");
  EXPECT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes.at("MaxPictures")->value(), "10");
  // The sort-option row stores its module as "clientMetadata": the lower-cased lookup misses it.
  EXPECT_THAT(VLSettings::settingsInModule("clientMetadata"), IsEmpty());
  // A row whose module is stored in lower case is found under the mixed-case name.
  ASSERT_TRUE(masterSql("INSERT INTO VLSettings VALUES ('clientmetadata.refresh', 'Refresh', 'clientmetadata', '30')"));
  const auto client = VLSettings::settingsInModule("clientMetadata");
  ASSERT_EQ(client.size(), 1u);
  EXPECT_EQ(VLSettings::integerValue(client.at("Refresh")), 30);
}

TEST_F(VLSettingsTest, IntegerValueOfTexts) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {{"42", 42}, {" 7", 7}, {"-3", -3}, {"", 0}, {"abc", 0}, {"99999999999", 0}};
  for (const auto& c : cases) {
    // Only the value text matters here, so the other three fields are left empty.
    EXPECT_EQ(VLSettings::integerValue(std::make_shared<VLSettings>(std::nullopt, std::nullopt, std::nullopt, c.text)),
              c.value)
        << c.text;
  }
}

TEST(VLSettingsWithoutDatabaseTest, MissingDatabaseGivesNullAndEmpty) {
  testsupport::FreshContext context;  // its manager is not set up
  platform::LogCapture log;
  // Without a set-up database, both lookups come back null or empty.
  EXPECT_FALSE(VLSettings::settingForKey("PriceGroupId", "attributes"));
  EXPECT_THAT(VLSettings::settingsInModule("attributes"), IsEmpty());
}

}  // namespace
}  // namespace velmo
