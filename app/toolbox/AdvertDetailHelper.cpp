/*
 * Answers the presentation questions of an advert page from its values: which booked products make
 * it premium, prestige or a highlight and what listing type follows, the localized title of an
 * advert type and the name of its state, which picture list to show, the text of one attribute
 * value, and the seller's language note. Each rule has a plain form over ids, paths or an
 * AttributeValue, and an advert-record form. The record form pulls those values out of a
 * VLAdvertDetail or VLAdvertDetailAttribute, treats a null record as no value, and calls the plain
 * form. No state is kept between calls.
 */
#include "app/toolbox/AdvertDetailHelper.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/toolbox/CalendarDate.h"
#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"

namespace app {
namespace {

// True when at least one of the advert's ids also appears in the list; an empty productIds gives
// false.
bool containsAny(const std::vector<std::int32_t>& productIds, const std::vector<std::int32_t>& list) {
  return std::any_of(productIds.begin(), productIds.end(),
                     [&](std::int32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); });
}

// Every key string in this file is handed to the shared localization, and what it returns is what
// is shown.
std::string localized(std::string_view key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// A null advert and an advert without product ids both give an empty list, so each
// is...AdvertDetail check then answers false.
std::vector<std::int32_t> productIdsOf(const AdvertDetailHelper::AdvertPtr& advert) {
  if (!advert) return {};
  return advert->productIds().value_or(std::vector<std::int32_t>{});
}

// Keeps the paths in the list's order and skips null pictures and pictures without a file path, so
// the result can be shorter than the input.
std::vector<std::string> pathsOf(const velmo::VLAdvertDetail::PictureList& pictures) {
  std::vector<std::string> paths;
  for (const auto& picture : pictures) {
    if (!picture) continue;
    if (auto path = picture->filePath()) paths.push_back(std::move(*path));
  }
  return paths;
}

std::string upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values,
  // which it does not accept.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

// Thirteen listed ids followed by the odd ids 29 to 83 (28 more), 41 in all; the list is rebuilt
// on each call.
std::vector<std::int32_t> AdvertDetailHelper::premiumIds() {
  std::vector<std::int32_t> ids{19, 21, 13, 16, 17, 11, 7, 8, 1, 5, 24, 26, 28};
  for (std::int32_t id = 29; id <= 83; id += 2) ids.push_back(id);
  return ids;
}

// The even ids from 84 down to 30 (28 of them) followed by twelve listed ones, 40 in all; none of
// them is also in premiumIds.
std::vector<std::int32_t> AdvertDetailHelper::prestigeIds() {
  std::vector<std::int32_t> ids;
  for (std::int32_t id = 84; id >= 30; id -= 2) ids.push_back(id);
  for (std::int32_t id : {27, 25, 6, 3, 4, 9, 12, 14, 15, 22, 23, 20}) ids.push_back(id);
  return ids;
}

std::vector<std::int32_t> AdvertDetailHelper::topProductIds() {
  auto ids = premiumIds();
  const auto prestige = prestigeIds();
  ids.insert(ids.end(), prestige.begin(), prestige.end());
  return ids;
}

bool AdvertDetailHelper::isPremium(const std::vector<std::int32_t>& productIds) {
  return containsAny(productIds, premiumIds());
}

bool AdvertDetailHelper::isPrestige(const std::vector<std::int32_t>& productIds) {
  return containsAny(productIds, prestigeIds());
}

bool AdvertDetailHelper::isHighlight(const std::vector<std::int32_t>& productIds) {
  return containsAny(productIds, topProductIds());
}

std::string AdvertDetailHelper::listingType(const std::vector<std::int32_t>& productIds) {
  // Prestige is tested first, so a list holding ids of both kinds reads "Prestige"; no matching
  // id, including an empty list, reads "Express".
  if (isPrestige(productIds)) return "Prestige";
  if (isPremium(productIds)) return "Premium";
  return "Express";
}

std::string AdvertDetailHelper::getAdvertTypeTitle(std::int32_t advertType) {
  static constexpr const char* kKeys[] = {"apps.adverttype.unknown",
                                          "apps.adverttype.sell",
                                          "apps.adverttype.buy",
                                          "apps.adverttype.searchforfree",
                                          "apps.adverttype.searchforfree",
                                          "apps.adverttype.exchange",
                                          "apps.adverttype.offerforrent",
                                          "apps.adverttype.searchforrent",
                                          "apps.adverttype.offernegotiation",
                                          "apps.adverttype.offerhighestbidder",
                                          "apps.adverttype.offerhighestnegotiation"};
  // Eleven keys cover types 0 to 10; -1 or 11 fall outside and read the undefined title instead of
  // indexing past the array.
  if (advertType < 0 || advertType >= static_cast<std::int32_t>(std::size(kKeys))) {
    return localized("apps.adverttype.undefined");
  }
  return localized(kKeys[advertType]);
}

std::vector<std::string> AdvertDetailHelper::chooseSuitableImages(const PicturePaths& pictures,
                                                                  std::int32_t pictureSize) {
  const std::vector<std::string>* bySize[] = {&pictures.original, &pictures.large, &pictures.medium, &pictures.small,
                                              &pictures.tiny};
  // Maps the 1-based size to a 0-based index: 1 to 4 start at original to small, anything else (0,
  // 5, negative) starts at tiny. Example: size 2 starts at large and, if that list is empty, tries
  // medium, small and tiny in turn.
  const std::int32_t first = pictureSize >= 1 && pictureSize <= 4 ? pictureSize - 1 : 4;
  for (std::int32_t i = first; i < 5; ++i) {
    if (!bySize[i]->empty()) return *bySize[i];
  }
  // The thumbnail stands in only when every list from the start index on is empty; lists above the
  // start are never looked at, even when filled.
  if (pictures.thumbnail) return {*pictures.thumbnail};
  return {};
}

std::optional<std::string> AdvertDetailHelper::valueOfAdvertDetailAttribute(const AttributeValue& value) {
  switch (value.attributeType) {
    case 4:
      return value.inputText;
    case 6:
    case 7: {
      // No number is no value, neither a year 0 nor a price of 0.
      if (!value.inputNumber) return std::nullopt;
      const double number = *value.inputNumber;
      const bool hasUnit = !Helper::isEmptyText(value.unit);
      std::optional<std::string> text;
      // A year shows as its whole number: 2019.7 becomes "2019", and a unit, if any, still
      // follows.
      if (Helper::isYearAttribute(velmo::AttributeId(value.attributeId))) {
        text = std::to_string(static_cast<long long>(std::trunc(number)));
      } else if (hasUnit && upper(*value.unit) == "CHF") {
        return Helper::formattedPrice(number);
      } else {
        // When this yields no text, no unit is appended and null is returned.
        text = Helper::formattedNumber(number, value.attributeType);
      }
      // Example: 120 with unit "km" gives the formatted number followed by " km".
      if (text && hasUnit) *text += " " + *value.unit;
      return text;
    }
    case 8:
      // The day the value names (its day in GMT, as the form shows it), whatever the machine's time zone.
      if (!value.inputDate) return std::nullopt;
      return CalendarDate::shownText(*value.inputDate);
    case 5:
      // Shown by its entry; a value the back-end holds as a text alone shows that text.
      if (!Helper::isEmptyText(value.entryName)) return value.entryName;
      return value.inputText;
    case 9:
      // A yes is stored as the attribute's one entry (its "Ja"), or by older data as a number.
      if (!Helper::isEmptyText(value.entryName)) return value.entryName;
      // Neither entry nor number: no value, not a "no" nobody gave.
      if (!value.inputNumber) return std::nullopt;
      // Any non-zero number, 1 or -1 alike, reads as yes; exactly 0 reads as no.
      return localized(*value.inputNumber != 0 ? "apps.action.yes" : "apps.action.no");
    default:
      // Types not listed, including 0 when the attribute record is missing, show only the chosen
      // entry's name, which may be null.
      return value.entryName;
  }
}

std::optional<std::string> AdvertDetailHelper::sellerLanguageText(const std::optional<std::string>& sellerLanguage) {
  if (Helper::isEmptyText(sellerLanguage)) return std::nullopt;
  const auto appLanguage = kit::DVLocalization::sharedLocalization().appLanguageIsoString();
  // A seller writing in the app's language needs no note; when the app language is unknown, a set
  // seller language always gives the note.
  if (appLanguage && *appLanguage == *sellerLanguage) return std::nullopt;
  // The key is built by joining; the code never reaches a format.
  return localized("apps.sellerlanguage." + *sellerLanguage);
}

std::optional<std::string> AdvertDetailHelper::advertStateName(std::int32_t state) {
  // Only states 1, 2, 5, 6 and 10 have a name; any other state, 0 included, gives null.
  switch (state) {
    case 1:
      return localized("#ABGELAUFEN");
    case 2:
      return localized("#INAkTIV");
    case 5:
      return localized("#IN PRUFUNG");
    case 6:
      return localized("#ENTWURF");
    case 10:
      return localized("#AKTIV");
    default:
      return std::nullopt;
  }
}

bool AdvertDetailHelper::isPremiumAdvertDetail(const AdvertPtr& advert) { return isPremium(productIdsOf(advert)); }

bool AdvertDetailHelper::isPrestigeAdvertDetail(const AdvertPtr& advert) { return isPrestige(productIdsOf(advert)); }

bool AdvertDetailHelper::isHighlightAdvertDetail(const AdvertPtr& advert) { return isHighlight(productIdsOf(advert)); }

std::string AdvertDetailHelper::listingTypeAdvertDetail(const AdvertPtr& advert) {
  // The null check is what gives "": productIdsOf alone would turn a null advert into an empty
  // list and so into "Express".
  return advert ? listingType(productIdsOf(advert)) : "";
}

std::vector<std::string> AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(const AdvertPtr& advert,
                                                                                 std::int32_t pictureSize) {
  if (!advert) return {};
  PicturePaths paths;
  // Only the sizes the fallback can reach are read.
  const std::int32_t first = pictureSize >= 1 && pictureSize <= 4 ? pictureSize : 5;
  if (first <= 1) paths.original = pathsOf(advert->picturesOriginal());
  if (first <= 2) paths.large = pathsOf(advert->picturesLarge());
  if (first <= 3) paths.medium = pathsOf(advert->picturesMedium());
  if (first <= 4) paths.small = pathsOf(advert->picturesSmall());
  // Tiny and the thumbnail are read for every size, since every search can fall through to them.
  paths.tiny = pathsOf(advert->picturesTiny());
  paths.thumbnail = advert->thumbnail();
  // The unchanged pictureSize is passed on, so the start index there matches first here.
  return chooseSuitableImages(paths, pictureSize);
}

std::optional<std::string> AdvertDetailHelper::sellerLanguageTextForAdvertDetail(const AdvertPtr& advert) {
  if (!advert) return std::nullopt;
  auto seller = advert->user();
  // A missing seller counts as no language and so gives no note.
  return sellerLanguageText(seller ? seller->language() : std::nullopt);
}

std::optional<std::string> AdvertDetailHelper::valueOfAdvertDetailAttribute(const AttributePtr& value) {
  // A value the reply held but that could not be read shows nothing.
  if (!value || value->isUnreadable()) return std::nullopt;
  // Without an attribute record the type stays 0 and the unit empty, so the value falls to the
  // default case and shows only an entry name.
  auto attribute = value->attribute();
  AttributeValue plain;
  plain.attributeId = value->attributeId();
  plain.attributeType = attribute ? attribute->type() : 0;
  plain.unit = attribute ? attribute->unit() : std::nullopt;
  plain.inputText = value->inputText();
  plain.inputNumber = value->inputNumber();
  plain.inputDate = value->inputDate();
  // Entry names are looked up only for selection attributes or an unknown attribute; for any other
  // attribute entryName stays null.
  if (!attribute || attribute->isSelectType()) {
    // Another attribute's entry, or one the catalogue does not hold, names nothing of this attribute.
    auto entry = value->ownEntry();
    plain.entryName = entry ? entry->name() : std::nullopt;
    // Nor is it read as a yes/no's "no".
    if (!entry && value->attributeEntryId() != 0 && !(plain.attributeType == 5 && plain.inputText))
      return std::nullopt;
  }
  return valueOfAdvertDetailAttribute(plain);
}

AdvertDetailHelper::AttributePtr AdvertDetailHelper::advertDetailAttributeById(velmo::AttributeId attributeId,
                                                                               const std::vector<AttributePtr>& values) {
  for (const auto& value : values) {
    // The first value with the id wins, so a duplicate later in the list is never reached; null
    // elements are skipped, and no match gives nullptr.
    if (value && value->attributeId() == attributeId.value()) return value;
  }
  return nullptr;
}

std::optional<std::string> AdvertDetailHelper::advertStateName(const AdvertPtr& advert) {
  return advert ? advertStateName(advert->state()) : std::nullopt;
}

}  // namespace app
