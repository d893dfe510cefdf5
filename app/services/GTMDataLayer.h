#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmo {
class VLAdvertDetail;
class VLMember;
class VLSearchParameters;
}  // namespace velmo

namespace app {

// The app's own copy of the tag manager's data layer: 34 named values describing screen, search,
// advert, member, ad timings and device. Every value is a text except "internalSearchResults" (a
// number). Copied into the tag-manager client by TrackerManager before each event with a refresh.
// Main thread.
class GTMDataLayer {
 public:
  using SearchPtr = std::shared_ptr<velmo::VLSearchParameters>;
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  // The device values are fixed here; every other key starts as the empty text.
  GTMDataLayer(bool isPad, const std::string& appShortVersion);
  ~GTMDataLayer();
  GTMDataLayer(const GTMDataLayer&) = delete;
  GTMDataLayer& operator=(const GTMDataLayer&) = delete;

  // The instance of the running services (null before they are set up).
  static std::shared_ptr<GTMDataLayer> sharedDataLayer();
  // The 34 key names in their fixed order (the order of the tracking log).
  static const std::vector<std::string>& keys();

  const nlohmann::json& dataLayer() const;
  // Stores one value (screens publish their screen keys this way through TrackerManager).
  void setValue(const std::string& key, const nlohmann::json& value);

  void updateActiveLanguage();
  void updateActiveLanguage(const std::string& isoLanguage);
  // From the current member of the running context; the overload takes the member to read.
  void updateMember();
  void updateMember(const std::shared_ptr<velmo::VLMember>& member);
  void updateAdLoadTime(double seconds);
  void updateAdViewTime(double seconds);
  // false sets "List", true clears it.
  void updateViewMode(bool clear);
  void updateAdType(bool clear);
  void updateListingIdWithAdvertDetail(const AdvertPtr& advert);
  void updateDataLayerWithAdvertDetail(const AdvertPtr& advert);
  void updateCategoryFromSearchParameters(const SearchPtr& search);
  // The refresh before an event: category levels, search term, count and type, price range, place,
  // then the advert keys.
  void gtm_PutParametersIntoDataLayersWithSearchParameters(const SearchPtr& search, const AdvertPtr& advert);

 private:
  std::unique_ptr<nlohmann::json> dataLayer_;
};

}  // namespace app
