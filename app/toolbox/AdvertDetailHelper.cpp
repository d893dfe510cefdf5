#include "app/toolbox/AdvertDetailHelper.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/toolbox/Helper.h"
#include "kit/localization/DVLocalization.h"

namespace app {
namespace {

bool containsAny(const std::vector<std::int32_t>& productIds, const std::vector<std::int32_t>& list) {
  return std::any_of(productIds.begin(), productIds.end(),
                     [&](std::int32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); });
}

std::string localized(std::string_view key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

std::vector<std::int32_t> AdvertDetailHelper::premiumIds() {
  std::vector<std::int32_t> ids{19, 21, 13, 16, 17, 11, 7, 8, 1, 5, 24, 26, 28};
  for (std::int32_t id = 29; id <= 83; id += 2) ids.push_back(id);
  return ids;
}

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
  if (advertType < 0 || advertType >= static_cast<std::int32_t>(std::size(kKeys))) {
    return localized("apps.adverttype.undefined");
  }
  return localized(kKeys[advertType]);
}

std::vector<std::string> AdvertDetailHelper::chooseSuitableImages(const PicturePaths& pictures,
                                                                  std::int32_t pictureSize) {
  const std::vector<std::string>* bySize[] = {&pictures.original, &pictures.large, &pictures.medium, &pictures.small,
                                              &pictures.tiny};
  const std::int32_t first = pictureSize >= 1 && pictureSize <= 4 ? pictureSize - 1 : 4;
  for (std::int32_t i = first; i < 5; ++i) {
    if (!bySize[i]->empty()) return *bySize[i];
  }
  if (pictures.thumbnail) return {*pictures.thumbnail};
  return {};
}

std::optional<std::string> AdvertDetailHelper::valueOfAdvertDetailAttribute(const AttributeValue& value) {
  switch (value.attributeType) {
    case 4:
      return value.inputText;
    case 6:
    case 7: {
      const bool hasUnit = !Helper::isEmptyText(value.unit);
      std::optional<std::string> text;
      if (Helper::isYearAttribute(value.attributeId)) {
        text = std::to_string(static_cast<long long>(std::trunc(value.inputNumber)));
      } else if (hasUnit && upper(*value.unit) == "CHF") {
        return Helper::formattedPrice(value.inputNumber);
      } else {
        text = Helper::formattedNumber(value.inputNumber, value.attributeType);
      }
      if (text && hasUnit) *text += " " + *value.unit;
      return text;
    }
    case 8:
      return Helper::stringFromDate(value.inputDate);
    case 9:
      return localized(value.inputNumber != 0 ? "apps.action.yes" : "apps.action.no");
    default:
      return value.entryName;
  }
}

std::optional<std::string> AdvertDetailHelper::sellerLanguageText(const std::optional<std::string>& sellerLanguage) {
  if (Helper::isEmptyText(sellerLanguage)) return std::nullopt;
  const auto appLanguage = kit::DVLocalization::sharedLocalization().appLanguageIsoString();
  if (appLanguage && *appLanguage == *sellerLanguage) return std::nullopt;
  // The key is built by joining; the code never reaches a format.
  return localized("apps.sellerlanguage." + *sellerLanguage);
}

std::optional<std::string> AdvertDetailHelper::advertStateName(std::int32_t state) {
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

}  // namespace app
