/*
 * Keeps the app's copy of the tag-manager data layer as one JSON object behind a unique_ptr,
 * filled at construction so that every name from keys() exists. Each update method overwrites a
 * fixed group of keys from the member, the localization, the search parameters or the advert. The
 * search refresh calls the category and advert updates itself, so one call rewrites the category,
 * search, price, place and advert keys together. Null inputs write empty texts (or "No", "false",
 * 0) instead of removing keys.
 */
#include "app/services/GTMDataLayer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/services/Services.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/ArrayExtended.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace app {
namespace {

constexpr std::int32_t kPriceRangeId = 834;

// A number as a plain number text: whole values without a fraction ("500"), others shortest ("12.5").
std::string numberText(double value) {
  // Whole finite values below 1e15 in magnitude go through long long, so 500.0 becomes "500"
  // rather than to_string's "500.000000", and the bound keeps the cast in range. Anything else,
  // including 12.5 or NaN, takes to_chars's shortest form.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string withoutCurrency(std::string price) {
  // Each search restarts from the beginning after an erase, so every "CHF " anywhere is removed:
  // "CHF 500" becomes "500".
  for (auto at = price.find("CHF "); at != std::string::npos; at = price.find("CHF ")) price.erase(at, 4);
  return price;
}

}  // namespace

// The three device keys are set first; the loop then adds every other key as "" and leaves those
// three alone because they already exist. For a pad with version "5.2", appType ends in
// "_5.2_Tablet".
GTMDataLayer::GTMDataLayer(bool isPad, const std::string& appShortVersion)
    : dataLayer_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
  const std::string device = isPad ? "tablet" : "phone";
  auto& layer = *dataLayer_;
  layer["siteType"] = "app_ios_" + device;
  layer["deviceType"] = device;
  layer["appType"] = "Kivano_iOS_" + appShortVersion + "_" + (isPad ? "Tablet" : "Phone");
  for (const auto& key : keys()) {
    if (!layer.contains(key)) layer[key] = "";
  }
}

GTMDataLayer::~GTMDataLayer() = default;

// Goes through Services::current(), so it returns null while no services run.
std::shared_ptr<GTMDataLayer> GTMDataLayer::sharedDataLayer() {
  const auto services = Services::current();
  return services ? services->dataLayer() : nullptr;
}

// A function-local static built on the first call; its order gives the numbering of the tracking
// log.
const std::vector<std::string>& GTMDataLayer::keys() {
  static const std::vector<std::string> names = {
      "activeLanguage", "englishScreenName", "screenCategory", "screenType", "siteType", "deviceType",
      "adViewTime_s", "adLoadTime_ms", "adType",
      "categoryLevelNameLocal1", "categoryLevelNameGlobal1", "categoryLevelId1",
      "categoryLevelNameLocal2", "categoryLevelNameGlobal2", "categoryLevelId2",
      "categoryLevelNameLocal3", "categoryLevelNameGlobal3", "categoryLevelId3",
      "isTopCategory", "internalSearchTerm", "internalSearchResults", "internalSearchType", "userId",
      "userLoggedIn", "listingId", "externalDomain", "priceFrom", "priceTo", "cityName", "stateName",
      "viewMode", "price", "listingType", "appType"};
  return names;
}

const nlohmann::json& GTMDataLayer::dataLayer() const { return *dataLayer_; }

void GTMDataLayer::setValue(const std::string& key, const nlohmann::json& value) { (*dataLayer_)[key] = value; }

void GTMDataLayer::updateActiveLanguage() {
  // An app language that is absent is stored as the empty text.
  updateActiveLanguage(kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or(""));
}

void GTMDataLayer::updateActiveLanguage(const std::string& isoLanguage) {
  (*dataLayer_)["activeLanguage"] = isoLanguage;
}

void GTMDataLayer::updateMember() {
  const auto context = velmo::VLContext::current();
  updateMember(context ? context->currentMember() : nullptr);
}

void GTMDataLayer::updateMember(const std::shared_ptr<velmo::VLMember>& member) {
  auto& layer = *dataLayer_;
  // A member who is present but not logged in counts as logged out; userId is cleared so no id
  // stays from an earlier member.
  if (member && member->isLoggedIn()) {
    layer["userId"] = std::to_string(member->id());
    layer["userLoggedIn"] = "Yes";
  } else {
    layer["userId"] = "";
    layer["userLoggedIn"] = "No";
  }
}

void GTMDataLayer::updateAdLoadTime(double seconds) {
  // A hair above the product so that 0.29 s reads as 290 ms and not 289.
  const double milliseconds = std::floor(seconds * 1000.0 + 1e-6);
  (*dataLayer_)["adLoadTime_ms"] = std::to_string(static_cast<long long>(milliseconds));
}

// Truncates toward zero: 2.9 s is stored as "2".
void GTMDataLayer::updateAdViewTime(double seconds) {
  (*dataLayer_)["adViewTime_s"] = std::to_string(static_cast<long long>(std::trunc(seconds)));
}

void GTMDataLayer::updateViewMode(bool clear) { (*dataLayer_)["viewMode"] = clear ? "" : "List"; }

void GTMDataLayer::updateAdType(bool clear) { (*dataLayer_)["adType"] = clear ? "" : "adtech"; }

void GTMDataLayer::updateListingIdWithAdvertDetail(const AdvertPtr& advert) {
  (*dataLayer_)["listingId"] = advert ? std::to_string(advert->id()) : std::string();
}

// Sets the listing id through the method above, then the domain, price and listing type. With a
// null advert the first three become "", while listingType is whatever AdvertDetailHelper returns
// for null.
void GTMDataLayer::updateDataLayerWithAdvertDetail(const AdvertPtr& advert) {
  updateListingIdWithAdvertDetail(advert);
  auto& layer = *dataLayer_;
  layer["externalDomain"] = advert ? Helper::domainFromStringUrl(advert->externalUrl()) : std::string();
  // A price at or below 0.001 counts as no price and is stored as ""; any other is formatted and
  // loses its currency prefix.
  layer["price"] = advert && advert->price() > 0.001 ? withoutCurrency(Helper::formattedPrice(advert->price()))
                                                     : std::string();
  layer["listingType"] = AdvertDetailHelper::listingTypeAdvertDetail(advert);
}

void GTMDataLayer::updateCategoryFromSearchParameters(const SearchPtr& search) {
  const auto hierarchy = search ? CategoryHelper::hierarchyOfCategory(search->category())
                                : std::vector<CategoryHelper::CategoryPtr>();
  auto& layer = *dataLayer_;
  // All three levels are always written, and level n reads hierarchy[n-1]. A hierarchy of two
  // entries therefore leaves the level-3 keys as "", and a missing name also writes "".
  for (std::size_t level = 1; level <= 3; ++level) {
    const std::string n = std::to_string(level);
    const auto& category = hierarchy.size() >= level ? hierarchy[level - 1] : nullptr;
    layer["categoryLevelNameLocal" + n] = category ? category->name().value_or("") : std::string();
    layer["categoryLevelNameGlobal" + n] = category ? category->nameDe().value_or("") : std::string();
    layer["categoryLevelId" + n] = category ? std::to_string(category->id()) : std::string();
  }
  // Without a hierarchy the id 0 is looked up, which no category has.
  bool top = false;
  // Only the first entry is checked. It counts as top when indexOfCategoryId finds its id in
  // topCategories(), which shows as an index below the list's size.
  if (!hierarchy.empty() && hierarchy.front()) {
    const auto tops = velmo::VLCategory::topCategories();
    top = CategoryHelper::indexOfCategoryId(velmo::CategoryId(hierarchy.front()->id()), tops) < tops.size();
  }
  layer["isTopCategory"] = top ? "true" : "false";
}

void GTMDataLayer::gtm_PutParametersIntoDataLayersWithSearchParameters(const SearchPtr& search,
                                                                      const AdvertPtr& advert) {
  updateCategoryFromSearchParameters(search);
  auto& layer = *dataLayer_;
  layer["internalSearchTerm"] = search ? search->searchText().value_or("") : std::string();
  // The layer's one numeric value; a negative total is clamped to 0.
  layer["internalSearchResults"] = search ? std::max<std::int32_t>(0, search->totalCount()) : 0;
  layer["internalSearchType"] = "Standard";
  std::optional<velmo::VLAttributeRangeFilter> price;
  if (search) {
    if (const auto filter = search->attributeFilter()) {
      price = SearchHelper::priceDictionaryFromAttributeRanges(filter->attributeRanges());
    }
  }
  // The price keys are filled only when the range found carries kPriceRangeId; otherwise both
  // become "", so an earlier range never survives a refresh. A range from 100 to 500.5 gives "100"
  // and "500.5".
  if (price && price->id == kPriceRangeId) {
    layer["priceFrom"] = numberText(price->from);
    layer["priceTo"] = numberText(price->to);
  } else {
    layer["priceFrom"] = "";
    layer["priceTo"] = "";
  }
  layer["cityName"] = search ? search->searchLocation().value_or("") : std::string();
  layer["stateName"] = search ? search->stateCode().value_or("") : std::string();
  // The advert keys come last, so a null advert clears listingId, externalDomain and price.
  updateDataLayerWithAdvertDetail(advert);
}

}  // namespace app
