/*
 * Exercises the record-level forms of the advert helpers on advert records built in memory over
 * the master data: product, picture, seller and state lookups on an advert detail, attribute
 * values read through the master data in the app's language, the partner host and address text,
 * and the round trip from an advert into an insertion-form search and back into the attributes its
 * save sends. The fixture's picture and value builders make the pictures and attribute values.
 * Several tests reuse one advert, changing it between checks to look at each state in turn.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/AdvertManagerHelper.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "tests/velmo/models/masterdata/MasterDataTestFixture.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

using velmo::VLAdvertDetail;
using velmo::VLAdvertDetailAttribute;
using velmo::VLPicture;

// Advert records made in memory over the built master data.
class AdvertRecordHelpersTest : public MasterDataTest {
 protected:
  // Only the size and the path vary; every id and the sort order are 0.
  static VLPicture::Ptr picture(std::int32_t size, std::optional<std::string> path) {
    return VLPicture::create(VLPicture::Fields{.size = size, .pictureId = 0, .sortOrder = 0, .filePath = std::move(path),
                                               .advertDetailId = 0});
  }
  // Builds an attribute value from an attribute id, an entry id, a number and an optional text;
  // the advert it belongs to is left unset.
  static VLAdvertDetailAttribute::Ptr value(std::int32_t attributeId, std::int32_t entryId, double number,
                                            std::optional<std::string> text = std::nullopt) {
    auto attribute = VLAdvertDetailAttribute::create();
    attribute->setAttributeId(attributeId);
    attribute->setAttributeEntryId(entryId);
    attribute->setInputNumber(number);
    attribute->setInputText(std::move(text));
    return attribute;
  }
};

TEST_F(AdvertRecordHelpersTest, ProductsPicturesAndSeller) {
  auto advert = VLAdvertDetail::create();
  advert->setProductIds(std::vector<std::int32_t>{19, 30});
  EXPECT_TRUE(AdvertDetailHelper::isPremiumAdvertDetail(advert));
  EXPECT_TRUE(AdvertDetailHelper::isPrestigeAdvertDetail(advert));
  EXPECT_EQ(AdvertDetailHelper::listingTypeAdvertDetail(advert), "Prestige");
  // Without product ids an advert is Express, while a null advert gives an empty string instead.
  advert->setProductIds(std::nullopt);
  EXPECT_FALSE(AdvertDetailHelper::isHighlightAdvertDetail(advert));
  EXPECT_EQ(AdvertDetailHelper::listingTypeAdvertDetail(advert), "Express");
  EXPECT_EQ(AdvertDetailHelper::listingTypeAdvertDetail(nullptr), "");

  advert->setThumbnail("thumb.jpg");
  // The third picture has no path and appears in neither list below, so pictures without a path
  // are skipped.
  advert->setPictures({picture(4, "s1.jpg"), picture(4, "s2.jpg"), picture(4, std::nullopt)});
  EXPECT_EQ(AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, 2),
            (std::vector<std::string>{"s1.jpg", "s2.jpg"}));
  // No picture has size 5, so the advert's thumbnail is used.
  EXPECT_EQ(AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, 5), std::vector<std::string>{"thumb.jpg"});
  EXPECT_EQ(AdvertManagerHelper::imagesLinkFromPictures(advert->pictures()),
            (std::vector<std::string>{"s1.jpg", "s2.jpg"}));

  auto seller = velmo::VLUser::create();
  velmo::VLUser::Fields sellerFields;
  sellerFields.language = "fr";
  seller->setFields(sellerFields);
  // The seller is changed after it is attached and the advert's answer changes with it, so the
  // advert reads the seller it holds each time it is asked.
  advert->replaceHeldObjects(seller, nullptr, std::nullopt, std::nullopt);
  EXPECT_TRUE(AdvertDetailHelper::sellerLanguageTextForAdvertDetail(advert).has_value());
  sellerFields.language = "de";
  seller->setFields(sellerFields);
  EXPECT_EQ(AdvertDetailHelper::sellerLanguageTextForAdvertDetail(advert), std::nullopt);

  advert->setState(10);
  EXPECT_EQ(AdvertDetailHelper::advertStateName(advert), "AKTIV");
}

TEST_F(AdvertRecordHelpersTest, AttributeValuesOfAnAdvert) {
  // Yes/no by number (0 and 1), an entry (3002), a year (2015.7) and a text.
  const std::vector<VLAdvertDetailAttribute::Ptr> values{value(37, 0, 0), value(37, 0, 1), value(30, 3002, 0),
                                                         value(82, 0, 2015.7), value(40, 0, 0, "Muster AG")};
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(values[0]), "Nein");
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(values[1]), "Ja");
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(values[2]), "BMW");
  // Only the leading "2015" is checked, leaving the unit open.
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(values[3])->rfind("2015", 0), 0u);
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(values[4]), "Muster AG");
  // The lookup returns the very pointer from the list, and nullptr when no value has that
  // attribute id.
  EXPECT_EQ(AdvertDetailHelper::advertDetailAttributeById(velmo::AttributeId(30), values), values[2]);
  EXPECT_EQ(AdvertDetailHelper::advertDetailAttributeById(velmo::AttributeId(31), values), nullptr);
}

// A yes/no value comes from the back-end as the attribute's one entry, without a number: it reads as
// that entry in the app's language, never as "no".
TEST_F(AdvertRecordHelpersTest, AYesStoredAsItsEntryReadsAsTheEntry) {
  const auto yes = value(37, 3701, 0);
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(yes), "Ja");
  // Language 3 is set for one read, then language 1 is set back for whatever runs after it on the
  // fixture.
  setLanguage(3);
  EXPECT_EQ(AdvertDetailHelper::valueOfAdvertDetailAttribute(yes), "Oui");
  setLanguage(1);
}

TEST_F(AdvertRecordHelpersTest, PartnerHostAndAddress) {
  auto advert = VLAdvertDetail::create();
  advert->setCategoryId(113);
  // Category 113 maps to a partner host; a null advert gives an empty string.
  EXPECT_EQ(CategoryHelper::getBaseURLFromAdvert(advert), "auto.example.test");
  EXPECT_EQ(CategoryHelper::getBaseURLFromAdvert(nullptr), "");

  auto address = velmo::VLAddress::create();
  auto fields = address->fields();
  fields.zip = "8001";
  fields.city = "Z\xC3\xBCrich";
  address->setFields(fields);
  EXPECT_EQ(AdvertManagerHelper::addressToString(address), "8001 Z\xC3\xBCrich");
  // A null address gives nullopt, not an empty text.
  EXPECT_EQ(AdvertManagerHelper::addressToString(std::shared_ptr<velmo::VLAddress>()), std::nullopt);
}

TEST_F(AdvertRecordHelpersTest, InsertionFormRoundTripThroughASearchInMemory) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7001);
  advert->setCategoryId(4101);
  advert->setType(1);
  advert->setAttributes({value(30, 3002, 0), value(28, 0, 3.5), value(40, 0, 0, "Muster AG")});
  // The search takes the advert's category but not its id: its own id stays 0.
  auto search = SearchHelper::searchParameterFromAdvertDetail(advert);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->id(), 0);
  EXPECT_EQ(search->categoryId(), 4101);

  // Writing the search back rebuilds the advert's attributes: an entry value drops its number, a
  // plain number keeps it, text attribute 40 gains entry 77, an attribute 208 with entry 1 appears
  // that the advert never held, and each one points at advert 7001.
  SearchHelper::setAdvertDetailAttributesFrom(search, advert);
  std::vector<std::tuple<std::int32_t, std::int32_t, std::optional<double>, std::optional<std::string>>> got;
  for (const auto& attribute : advert->attributes()) {
    got.emplace_back(attribute->attributeId(), attribute->attributeEntryId(), attribute->inputNumber(),
                     attribute->inputText());
    EXPECT_EQ(attribute->advertDetailId(), 7001);
  }
  const decltype(got) expected{{30, 3002, std::nullopt, std::nullopt},
                               {208, 1, std::nullopt, std::nullopt},
                               {28, 0, 3.5, std::nullopt},
                               {40, 77, std::nullopt, "Muster AG"}};
  EXPECT_EQ(got, expected);

  // Entry 3301 belongs to attribute 33; an unknown entry still gives a value, with attribute id 0.
  auto value = SearchHelper::advertDetailAttributeFromAttributeId(velmo::EntryId(3301));
  EXPECT_EQ(value->attributeId(), 33);
  EXPECT_EQ(value->attributeEntryId(), 3301);
  EXPECT_EQ(SearchHelper::advertDetailAttributeFromAttributeId(velmo::EntryId(424242))->attributeId(), 0);
}

// An advert handed to the insertion form comes back from its search with every value it held, of every
// type, in the form the save sends: the entries of a multiple choice, a colour by its entry, a date.
TEST_F(AdvertRecordHelpersTest, EveryTypeOfValueComesBackFromTheInsertionSearch) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7002);
  advert->setCategoryId(113);
  advert->setType(1);
  auto date = value(36, 0, 0);
  date->setInputDate(kit::DVDate(std::chrono::sys_days(std::chrono::year(2027) / 3 / 1)));
  // Attribute 32 holds two entries, 34 a text naming its own entry, 35 and 28 numbers, and 36 a
  // date.
  advert->setAttributes({value(30, 3001, 0), value(32, 3202, 0), value(32, 3201, 0), value(33, 3302, 0),
                         value(40, 0, 0, "Muster AG"), value(34, 3401, 0, "3401"), value(35, 0, 45000),
                         value(28, 0, 3.5), date, value(37, 3701, 0), value(38, 3802, 0),
                         value(39, 3902, 0)});
  auto search = SearchHelper::searchParameterFromAdvertDetail(advert);
  SearchHelper::setAdvertDetailAttributesFrom(search, advert);
  // In the request, the two entries of 32 are joined by a comma in the order held, 3.5 is written
  // with six decimals while 45000 is written as a whole number, the date becomes midnight in ISO
  // form, and 208 is added with "1".
  EXPECT_EQ(VLAdvertDetailAttribute::requestAttributes(advert->attributes()),
            (nlohmann::json{{"208", "1"},
                            {"30", "3001"},
                            {"32", "3202,3201"},
                            {"33", "3302"},
                            {"40", "Muster AG"},
                            {"34", "3401"},
                            {"35", "45000"},
                            {"28", "3.500000"},
                            {"36", "2027-03-01T00:00:00"},
                            {"37", "3701"},
                            {"38", "3802"},
                            {"39", "3902"}}));

  // A colour given by a text naming its entry is that entry; a text naming none has no place in a search.
  advert->setAttributes({value(34, 0, 0, "3402")});
  SearchHelper::setAdvertDetailAttributesFrom(SearchHelper::searchParameterFromAdvertDetail(advert), advert);
  // The text "3402" is taken as that entry, whereas "Blau" names no entry and is dropped, leaving
  // only 208.
  EXPECT_EQ(VLAdvertDetailAttribute::requestAttributes(advert->attributes()),
            (nlohmann::json{{"208", "1"}, {"34", "3402"}}));
  advert->setAttributes({value(34, 0, 0, "Blau")});
  SearchHelper::setAdvertDetailAttributesFrom(SearchHelper::searchParameterFromAdvertDetail(advert), advert);
  EXPECT_EQ(VLAdvertDetailAttribute::requestAttributes(advert->attributes()), (nlohmann::json{{"208", "1"}}));
}

TEST_F(AdvertRecordHelpersTest, SenderWithoutAClientIsTheStoredValue) {
  // Without a client no sender name is known, and a saved e-mail address is read back as it was
  // stored.
  EXPECT_EQ(Helper::senderName(), std::nullopt);
  Helper::saveSenderEmail("a@example.test");
  EXPECT_EQ(Helper::senderEmail(), "a@example.test");
}

}  // namespace
}  // namespace app
