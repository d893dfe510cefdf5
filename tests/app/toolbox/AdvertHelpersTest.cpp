/*
 * Checks the static advert helpers on plain values: which product ids make a listing premium or
 * prestige and its listing-type name, which picture paths suit a requested size, the looked-up
 * texts for advert types, states, seller languages and attribute values, contact-type and address
 * texts, and regex matches reported as UTF-16 ranges. Tests that read texts run on the
 * MasterDataTest fixture; the others need no data. Most tests walk a table of cases in a loop and
 * tag each failure with that case's input.
 */
#include <gtest/gtest.h>

#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "app/toolbox/ArrayExtended.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"

namespace app {
namespace {

TEST(AdvertDetailHelperTest, ProductListsAndListingType) {
  const auto premium = AdvertDetailHelper::premiumIds();
  const auto prestige = AdvertDetailHelper::prestigeIds();
  // Fixing the sizes and the ends of both lists also pins their order, not just their contents.
  EXPECT_EQ(premium.size(), 41u);
  EXPECT_EQ(prestige.size(), 40u);
  EXPECT_EQ(premium.front(), 19);
  EXPECT_EQ(prestige.front(), 84);
  EXPECT_EQ(prestige.back(), 20);
  // Together every id from 1 to 84 but 2, 10 and 18, each once.
  auto top = AdvertDetailHelper::topProductIds();
  // Sorting first makes the comparison ignore order: the result must be exactly the 81 expected
  // ids, so a duplicate, a gap or an extra id fails; 81 is also 41 plus 40, the two list sizes.
  std::sort(top.begin(), top.end());
  std::vector<std::int32_t> expected;
  for (std::int32_t id = 1; id <= 84; ++id) {
    if (id != 2 && id != 10 && id != 18) expected.push_back(id);
  }
  EXPECT_EQ(top, expected);

  const struct {
    std::vector<std::int32_t> products;
    bool premium, prestige;
    std::string listing;
  } cases[] = {{{19, 30}, true, true, "Prestige"}, {{19}, true, false, "Premium"}, {{30}, false, true, "Prestige"},
               {{2, 10, 18}, false, false, "Express"}, {{}, false, false, "Express"}};
  for (const auto& c : cases) {
    EXPECT_EQ(AdvertDetailHelper::isPremium(c.products), c.premium);
    EXPECT_EQ(AdvertDetailHelper::isPrestige(c.products), c.prestige);
    // A highlight is expected to be exactly premium or prestige, never anything else.
    EXPECT_EQ(AdvertDetailHelper::isHighlight(c.products), c.premium || c.prestige);
    EXPECT_EQ(AdvertDetailHelper::listingType(c.products), c.listing);
  }
}

TEST(AdvertDetailHelperTest, PictureSizeFallsBackToSmallerSizesThenTheThumbnail) {
  // onlySmall holds small paths and a thumbnail but no other size, to show the fallback.
  AdvertDetailHelper::PicturePaths onlySmall;
  onlySmall.small = {"s1", "s2"};
  onlySmall.thumbnail = "thumb";
  AdvertDetailHelper::PicturePaths all;
  all.original = {"o"};
  all.large = {"l"};
  all.medium = {"m"};
  all.small = {"s"};
  all.tiny = {"t"};
  const AdvertDetailHelper::PicturePaths nothing;
  const struct {
    const AdvertDetailHelper::PicturePaths* pictures;
    std::int32_t size;
    std::vector<std::string> paths;
  } cases[] = {
      {&onlySmall, 2, {"s1", "s2"}}, {&onlySmall, 5, {"thumb"}}, {&onlySmall, 0, {"thumb"}}, {&onlySmall, 1, {"s1", "s2"}},
      {&all, 1, {"o"}},              {&all, 2, {"l"}},            {&all, 3, {"m"}},           {&all, 4, {"s"}},
      {&all, 5, {"t"}},              {&all, 9, {"t"}},            {&nothing, 1, {}},
  };
  // Sizes 1 to 5 pick original, large, medium, small and tiny; when the picked size is missing, a
  // larger one falls down to the next smaller one that exists (onlySmall at 1 gives the small
  // paths), and a size with nothing at or below it, or 0, gives the thumbnail. Size 9 is treated
  // as tiny, and with no paths and no thumbnail the result is empty.
  for (const auto& c : cases) EXPECT_EQ(AdvertDetailHelper::chooseSuitableImages(*c.pictures, c.size), c.paths) << c.size;
}

class AdvertTextsTest : public MasterDataTest {};

TEST_F(AdvertTextsTest, TypeTitlesStatesAndSellerLanguage) {
  // Two types can share one title: 3 and 4 do, and 11 and -1 land on the same one.
  EXPECT_EQ(AdvertDetailHelper::getAdvertTypeTitle(3), AdvertDetailHelper::getAdvertTypeTitle(4));
  EXPECT_EQ(AdvertDetailHelper::getAdvertTypeTitle(11), AdvertDetailHelper::getAdvertTypeTitle(-1));
  EXPECT_NE(AdvertDetailHelper::getAdvertTypeTitle(1), AdvertDetailHelper::getAdvertTypeTitle(2));
  // The title must come from the master data's texts, not be the raw key handed back.
  EXPECT_NE(AdvertDetailHelper::getAdvertTypeTitle(1), "apps.adverttype.sell") << "looked up";

  // The states' fixed keys ("#AKTIV", "#INAkTIV") read as their German texts.
  EXPECT_EQ(AdvertDetailHelper::advertStateName(10), "AKTIV");
  EXPECT_EQ(AdvertDetailHelper::advertStateName(2), "INAKTIV");
  // State 0 has no name, so the result is nullopt and not an empty text.
  EXPECT_EQ(AdvertDetailHelper::advertStateName(0), std::nullopt);

  // The app's own language gives no seller-language text, and a blank code gives none either.
  EXPECT_EQ(AdvertDetailHelper::sellerLanguageText("de"), std::nullopt) << "the app speaks German";
  EXPECT_EQ(AdvertDetailHelper::sellerLanguageText(" "), std::nullopt);
  const auto french = AdvertDetailHelper::sellerLanguageText("fr");
  ASSERT_TRUE(french);
  // A known code is looked up; the raw key coming back would mean the lookup failed.
  EXPECT_NE(*french, "apps.sellerlanguage.fr");
  // A code that would be a format directive is only part of a key.
  EXPECT_EQ(AdvertDetailHelper::sellerLanguageText("%s%n"), "apps.sellerlanguage.%s%n");
}

TEST_F(AdvertTextsTest, AttributeValueTexts) {
  using Value = AdvertDetailHelper::AttributeValue;
  const auto date = kit::DVDateOf(std::chrono::system_clock::now());
  const struct {
    const char* name;
    Value value;
    std::optional<std::string> text;
  } cases[] = {
      {"text", Value{.attributeId = 40, .attributeType = 4, .inputText = "Muster AG"}, "Muster AG"},
      {"year", Value{.attributeId = 82, .attributeType = 6, .unit = "Jahr", .inputNumber = 2015.7}, "2015 Jahr"},
      {"year without unit", Value{.attributeId = 4, .attributeType = 6, .inputNumber = 2015.7}, "2015"},
      {"price unit", Value{.attributeId = 90, .attributeType = 7, .unit = "chf", .inputNumber = 1250}, std::nullopt},
      {"zero with unit", Value{.attributeId = 29, .attributeType = 6, .unit = "m2", .inputNumber = 0}, std::nullopt},
      {"number with unit", Value{.attributeId = 29, .attributeType = 6, .unit = "m2", .inputNumber = 85.6}, "85 m2"},
      {"yes", Value{.attributeId = 37, .attributeType = 9, .inputNumber = 1}, "Ja"},
      {"no", Value{.attributeId = 37, .attributeType = 9, .inputNumber = 0}, "Nein"},
      {"entry", Value{.attributeId = 30, .attributeType = 1, .entryName = "BMW"}, "BMW"},
      {"no entry", Value{.attributeId = 30, .attributeType = 1}, std::nullopt},
      {"no date", Value{.attributeId = 36, .attributeType = 8}, std::nullopt},
      // No number is no value: never a year 0, a price of 0 or a "no" nobody gave.
      {"year without a number", Value{.attributeId = 4, .attributeType = 6}, std::nullopt},
      {"price unit without a number", Value{.attributeId = 90, .attributeType = 7, .unit = "CHF"}, std::nullopt},
      {"no number with unit", Value{.attributeId = 29, .attributeType = 6, .unit = "m2"}, std::nullopt},
      {"number held as a text", Value{.attributeId = 29, .attributeType = 6, .unit = "m2", .inputText = "achtzig"},
       std::nullopt},
      {"yes/no with neither entry nor number", Value{.attributeId = 37, .attributeType = 9}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = AdvertDetailHelper::valueOfAdvertDetailAttribute(c.value);
    // The price case checks only that the text starts with "CHF " and holds no lower-case unit, so
    // the number's exact form is left open.
    if (std::string(c.name) == "price unit") {
      ASSERT_TRUE(text);
      EXPECT_EQ(text->rfind("CHF ", 0), 0u);
      EXPECT_EQ(text->find("chf"), std::string::npos) << "no second unit";
      continue;
    }
    EXPECT_EQ(text, c.text);
  }
  // A date value renders as ten characters.
  const auto dated = AdvertDetailHelper::valueOfAdvertDetailAttribute(Value{.attributeType = 8, .inputDate = date});
  ASSERT_TRUE(dated);
  EXPECT_EQ(dated->size(), 10u);
}

TEST(AdvertManagerHelperTest, ContactAndAddressTexts) {
  // Contact types 1 and 3 map to fixed keys; 4 maps to none.
  EXPECT_EQ(AdvertManagerHelper::contactTextFromContactType(1), "#Form");
  EXPECT_EQ(AdvertManagerHelper::contactTextFromContactType(3), "#Form & Phone");
  EXPECT_EQ(AdvertManagerHelper::contactTextFromContactType(4), std::nullopt);
  using T = std::optional<std::string>;
  const struct {
    T street, zip, city, text;
  } cases[] = {
      {"Bahnhofstr. 1", "8001", "Z\xC3\xBCrich", "Bahnhofstr. 1\n8001 Z\xC3\xBCrich"},
      {"Bahnhofstr. 1", "8001", std::nullopt, "Bahnhofstr. 1\n8001"},
      {"Bahnhofstr. 1", std::nullopt, "Z\xC3\xBCrich", "Bahnhofstr. 1\nZ\xC3\xBCrich"},
      {std::nullopt, "8001", "Z\xC3\xBCrich", "8001 Z\xC3\xBCrich"},
      {std::nullopt, "8001", std::nullopt, "8001"},
      {std::nullopt, std::nullopt, "Bern", "Bern"},
      {" ", std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", "", "Bern", "Bern"},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvertManagerHelper::addressToString(c.street, c.zip, c.city), c.text);
}

TEST(AdvertManagerHelperTest, MatchAnswersNotFoundWhenNothingMatches) {
  using Range = AdvertManagerHelper::Range;
  // "Not found" is the location kNotFound with a length of 0.
  const Range none{ArrayExtended::kNotFound, 0};
  const struct {
    std::string text, pattern;
    Range range;
  } cases[] = {
      {"Tel 044 123 45 67", "[0-9]{3}", {4, 3}},
      {"abc", "^a", {0, 1}},
      {"abc", "x", none},
      {"abc", "(", none},  // does not compile
      {"Z\xC3\xBCrich 8001", "[0-9]+", {7, 4}},  // UTF-16 units
      {"\xF0\x9F\x98\x80 x", "x", {3, 1}},      // a character outside the BMP counts twice
  };
  for (const auto& c : cases) EXPECT_EQ(AdvertManagerHelper::matchInString(c.text, c.pattern), c.range) << c.pattern;
}

}  // namespace
}  // namespace app
