/*
 * Tests GTMDataLayer, a JSON object with a fixed set of 34 keys. The tests check its starting
 * values for phone and tablet, which keys a refresh from search parameters and an advert empties
 * and which it keeps, and how three category levels come from the search's category. They also
 * check the text form of counts, prices and ad times. The fixture is a SearchDatabaseTest, so
 * category ids given to newSearch resolve against its category data.
 */
#include "app/services/GTMDataLayer.h"

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "tests/velmo/models/search/SearchTestFixture.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"

namespace app {
namespace {

using velmo::VLAdvertDetail;

class GTMDataLayerTest : public SearchDatabaseTest {
 protected:
  // Only the id, price and external URL are set; fields() is copied, edited and written back with
  // setFields.
  static velmo::VLAdvertDetail::Ptr advert(std::int32_t id, double price, std::optional<std::string> externalUrl) {
    auto a = VLAdvertDetail::create();
    a->setId(id);
    auto fields = a->fields();
    fields.price = price;
    fields.externalUrl = std::move(externalUrl);
    a->setFields(fields);
    return a;
  }
  std::string text(const char* key) const {
    const auto& value = layer_.dataLayer().at(key);
    // String values come back unquoted and anything else through dump(), so a number 0 and a
    // string "0" both read as "0".
    return value.is_string() ? value.get<std::string>() : value.dump();
  }

  // The first argument picks phone (false) or tablet (true), the second is the app version that
  // appears in appType.
  GTMDataLayer layer_{false, "3.4"};
};

TEST_F(GTMDataLayerTest, StartsWithExactlyTheKeysThreeDeviceValuesAndEmptyTexts) {
  const auto& keys = GTMDataLayer::keys();
  // The set check proves the 34 keys are distinct; the order of the first and last key is fixed
  // too.
  ASSERT_EQ(keys.size(), 34u);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 34u);
  EXPECT_EQ(keys.front(), "activeLanguage");
  EXPECT_EQ(keys.back(), "appType");

  for (const bool pad : {false, true}) {
    GTMDataLayer layer(pad, "3.4");
    const auto& data = layer.dataLayer();
    EXPECT_EQ(data.size(), 34u);
    int empty = 0;
    for (const auto& key : keys) {
      ASSERT_TRUE(data.contains(key)) << key;
      empty += data.at(key) == "" ? 1 : 0;
    }
    // All but three keys start empty: siteType, deviceType and appType are the three device
    // values, 34 − 3 = 31.
    EXPECT_EQ(empty, 31);
    EXPECT_EQ(data.at("siteType"), pad ? "app_ios_tablet" : "app_ios_phone");
    EXPECT_EQ(data.at("deviceType"), pad ? "tablet" : "phone");
    EXPECT_EQ(data.at("appType"), pad ? "Kivano_iOS_3.4_Tablet" : "Kivano_iOS_3.4_Phone");
  }
}

TEST_F(GTMDataLayerTest, RefreshWithoutSearchOrAdvertEmptiesSearchKeysAndKeepsTheRest) {
  // Everything set first, by the operations that own each key.
  auto search = newSearch(7);
  search->setCategoryId(4101);
  search->setSearchText("Balkon");
  search->setSearchLocation("Bern");
  search->setStateCode("be");
  search->set__totalCount(12);
  // Every search and advert key is filled first, so the check below can tell a cleared key from
  // one that was never set.
  layer_.gtm_PutParametersIntoDataLayersWithSearchParameters(search, advert(99, 1250, "https://www.kivano.ch/x"));
  layer_.updateActiveLanguage("fr");
  // A null member reads as logged out, which the test later sees as userLoggedIn "No".
  layer_.updateMember(nullptr);
  layer_.updateAdLoadTime(1.25);
  layer_.updateAdViewTime(3.9);
  layer_.updateViewMode(false);
  layer_.updateAdType(false);
  layer_.setValue("englishScreenName", "details");
  layer_.setValue("screenCategory", "Standard");
  layer_.setValue("screenType", "DetailView");
  const nlohmann::json before = layer_.dataLayer();

  // A refresh with neither a search nor an advert.
  layer_.gtm_PutParametersIntoDataLayersWithSearchParameters(nullptr, nullptr);

  const auto& after = layer_.dataLayer();
  EXPECT_EQ(after.size(), 34u);
  for (const char* key : {"categoryLevelNameLocal1", "categoryLevelNameGlobal1", "categoryLevelId1",
                          "categoryLevelNameLocal2", "categoryLevelNameGlobal2", "categoryLevelId2",
                          "categoryLevelNameLocal3", "categoryLevelNameGlobal3", "categoryLevelId3",
                          "internalSearchTerm", "priceFrom", "priceTo", "cityName", "stateName", "listingId",
                          "externalDomain", "price", "listingType"}) {
    EXPECT_EQ(after.at(key), "") << key << " was " << before.at(key);
  }
  // These three get fixed values on a refresh rather than "": a number 0, "Standard" and the
  // string "false".
  EXPECT_EQ(after.at("internalSearchResults"), 0);
  EXPECT_EQ(after.at("internalSearchType"), "Standard");
  EXPECT_EQ(after.at("isTopCategory"), "false");
  // Keys owned by their own update operations keep what they had before the refresh.
  for (const char* key : {"activeLanguage", "englishScreenName", "screenCategory", "screenType", "siteType",
                          "deviceType", "adViewTime_s", "adLoadTime_ms", "adType", "userId", "userLoggedIn",
                          "viewMode", "appType"}) {
    EXPECT_EQ(after.at(key), before.at(key)) << key;
  }
  EXPECT_EQ(after.at("activeLanguage"), "fr");
  EXPECT_EQ(after.at("userLoggedIn"), "No");
  EXPECT_EQ(after.at("viewMode"), "List");
}

TEST_F(GTMDataLayerTest, CategoryLevelsFollowTheSearchCategoryFromTheRoot) {
  struct Case {
    std::int32_t categoryId;
    std::vector<std::string> ids;  // levels 1 to 3
    std::string level1German;
  } cases[] = {
      {4101, {"16", "410", "4101"}, "Immobilien"},
      {16, {"16", "", ""}, "Immobilien"},
      {113, {"4", "113", ""}, "Autos"},
      {0, {"", "", ""}, ""},
  };
  for (const auto& c : cases) {
    auto search = newSearch(3);
    search->setCategoryId(c.categoryId);
    layer_.updateCategoryFromSearchParameters(search);
    for (int level = 1; level <= 3; ++level) {
      const std::string n = std::to_string(level);
      EXPECT_EQ(text(("categoryLevelId" + n).c_str()), c.ids[level - 1]) << c.categoryId << " level " << n;
      const bool present = !c.ids[level - 1].empty();
      // A local name is present exactly where the level has an id.
      EXPECT_EQ(text(("categoryLevelNameLocal" + n).c_str()).empty(), !present) << c.categoryId;
    }
    // Global names are the German ones, so level 1 of both 4101 and 16 reads "Immobilien".
    EXPECT_EQ(text("categoryLevelNameGlobal1"), c.level1German);
    // Roots are never listed among the top categories.
    EXPECT_EQ(text("isTopCategory"), "false");
  }
}

TEST_F(GTMDataLayerTest, RefreshReadsTermCountPriceRangeAndPlace) {
  auto search = newSearch(4);
  search->setSearchText("Velo");
  search->set__totalCount(-3);
  search->setSearchLocation("Z\xC3\xBCrich");
  search->setStateCode("zh");
  // A range on attribute 834 fills priceFrom and priceTo; the range on attribute 2800 below leaves
  // both empty.
  search->attributeFilter()->setAttributeRanges(velmo::VLAttributeRanges{{834, 500, 1500}});
  layer_.gtm_PutParametersIntoDataLayersWithSearchParameters(search, nullptr);
  EXPECT_EQ(text("internalSearchTerm"), "Velo");
  EXPECT_EQ(layer_.dataLayer().at("internalSearchResults"), 0) << "a negative count reads as 0";
  EXPECT_EQ(text("priceFrom"), "500");
  EXPECT_EQ(text("priceTo"), "1500");
  EXPECT_EQ(text("cityName"), "Z\xC3\xBCrich");
  EXPECT_EQ(text("stateName"), "zh");

  search->set__totalCount(250);
  search->attributeFilter()->setAttributeRanges(velmo::VLAttributeRanges{{2800, 1, 2}});
  layer_.gtm_PutParametersIntoDataLayersWithSearchParameters(search, nullptr);
  EXPECT_EQ(layer_.dataLayer().at("internalSearchResults"), 250);
  // This also shows a refresh clears the earlier range instead of keeping it.
  EXPECT_EQ(text("priceFrom"), "") << "no price range";
  EXPECT_EQ(text("priceTo"), "");
}

TEST_F(GTMDataLayerTest, AdvertKeysTakeIdDomainAndPriceWithoutCurrency) {
  layer_.updateDataLayerWithAdvertDetail(advert(123, 0, std::nullopt));
  EXPECT_EQ(text("listingId"), "123");
  // A price of 0 is written as empty, not "0".
  EXPECT_EQ(text("price"), "") << "a price of 0 is not a price";
  EXPECT_EQ(text("externalDomain"), "");

  layer_.updateDataLayerWithAdvertDetail(advert(124, 1250, "https://www.kivano.ch/de/124"));
  EXPECT_EQ(text("listingId"), "124");
  EXPECT_EQ(text("externalDomain"), "kivano");
  EXPECT_EQ(text("price").find("CHF"), std::string::npos);
  // The price 1250 is checked for "250" only, so thousands grouping may vary; no currency is
  // added.
  EXPECT_NE(text("price").find("250"), std::string::npos) << text("price");

  layer_.updateDataLayerWithAdvertDetail(nullptr);
  EXPECT_EQ(text("listingId"), "");
  EXPECT_EQ(text("listingType"), "");
}

TEST_F(GTMDataLayerTest, AdTimesAreWholeMillisecondsAndWholeSeconds) {
  struct Case {
    double load, view;
    const char* loadText;
    const char* viewText;
  } cases[] = {{1.25, 3.9, "1250", "3"}, {0.29, 0.99, "290", "0"}, {0, 61.5, "0", "61"}};
  for (const auto& c : cases) {
    layer_.updateAdLoadTime(c.load);
    layer_.updateAdViewTime(c.view);
    EXPECT_EQ(text("adLoadTime_ms"), c.loadText) << c.load;
    EXPECT_EQ(text("adViewTime_s"), c.viewText) << c.view;
  }
  // True empties viewMode, while false gave "List" in the refresh test; updateAdType(true)
  // likewise empties adType.
  layer_.updateViewMode(true);
  EXPECT_EQ(text("viewMode"), "");
  layer_.updateAdType(true);
  EXPECT_EQ(text("adType"), "");
}

}  // namespace
}  // namespace app
