#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/services/ServiceConfiguration.h"
#include "app/services/TrackerConfig.h"

namespace platform {
class Clock;
}
namespace velmo {
class VLAdvertDetail;
class VLCategory;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class AnalyticsClient;
class AttributionClient;
class GTMDataLayer;
class NetmetrixConfig;
class PingSender;
class TagManager;

// The base text followed by the query, with "?" between them when the query has two characters or
// more and does not begin with "?".
std::string URIStringByAppendingPathAndQuery(const std::string& base, const std::string& query);

// The one door through which screens report what the user does: the tag manager (events and screen
// views with the data layer), audience pings, attribution events, the campaign hit of opened URLs and
// the listing pixel. Main thread; the pings leave on the network thread.
class TrackerManager {
 public:
  using Parameters = std::map<std::string, std::string>;
  using SearchPtr = std::shared_ptr<velmo::VLSearchParameters>;
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  struct Dependencies {
    ServiceConfiguration configuration;
    bool isPad = false;
    std::shared_ptr<GTMDataLayer> dataLayer;
    std::shared_ptr<TagManager> tagManager;
    std::shared_ptr<PingSender> pingSender;
    std::shared_ptr<AttributionClient> attribution;
    std::shared_ptr<AnalyticsClient> analytics;
    std::shared_ptr<platform::Clock> clock;  // the audience-ping throttle's time
    // The app's language now ("de"...; null when none is chosen), the back-end base URL, and whether
    // audience pings go to the live measurement domain.
    std::function<std::optional<std::string>()> language;
    std::function<std::string()> backendBaseUrl;
    std::function<bool()> netMetrixLive;
  };

  // Runs setupDefaultConfig.
  explicit TrackerManager(Dependencies dependencies);
  ~TrackerManager();
  TrackerManager(const TrackerManager&) = delete;
  TrackerManager& operator=(const TrackerManager&) = delete;

  // The tracker of the running services (null before they are set up).
  static std::shared_ptr<TrackerManager> sharedTracker();
  static const std::vector<std::string>& dataLayerParameters();

  TrackerConfig& config() { return config_; }
  void setupWithConfig(TrackerConfig config) { config_ = std::move(config); }
  // A new audience configuration with the language and live switch in force now (none while no
  // language is chosen). The tag-manager configuration stays: dropping it would silence every event
  // until the next start.
  void setupDefaultConfig();
  // The data layer the events carry (screens set their view mode in it); null when the services have none.
  GTMDataLayer* dataLayer() const { return d_.dataLayer.get(); }

  // The shared tracker's enableGoogleTagManager.
  static void googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                                     std::function<void()> notifier);
  // Creates the tag-manager configuration once (when enabled and none exists); `notifier` runs on the
  // main queue when the container is there.
  void enableGoogleTagManager(bool enable, const std::optional<std::string>& previewURL,
                              std::function<void()> notifier);

  void trackScreenView();
  // Event "category-action" ("category" for no action) with the parameters merged in.
  void trackEvent(const std::string& category, const std::optional<std::string>& action,
                  const std::optional<Parameters>& parameters = std::nullopt);
  // Refreshes the data layer from search and advert, copies it to the client, then tracks the event.
  void trackGoogleEvent(const std::string& category, const std::optional<std::string>& action,
                        const std::optional<Parameters>& parameters, const SearchPtr& search, const AdvertPtr& advert);
  void gtmPutParametersIntoDataLayers(const nlohmann::json& dictionary);
  // Sends the client's queued hits (the shell calls it when the app goes to the background).
  void dispatch();

  void trackNetMetrixVisit();
  void trackNetMetrixWithCategory(const std::shared_ptr<velmo::VLCategory>& category);
  void trackNetMetrixWithAppId(const std::string& appId, const std::string& offerId);
  // One audience ping; null sends with a rebuilt default configuration. One throttle window covers
  // every configuration.
  void trackNetMetrix(std::shared_ptr<NetmetrixConfig> config);

  void adjustTrackEvent(const std::string& eventToken);
  // The configured token of an attribution event ("search", "advertDetailView", "phoneContact",
  // "emailToSeller", "createAccount", "postAdvert"); empty when not configured.
  std::string attributionToken(const std::string& eventName) const;

  // The campaign hit for a URL that opened the app.
  void setupGoogleCampaign(const std::string& url);

  // The listing pixel for a vehicle advert; skipped for a blank vehicle id.
  void trackPixelWithChannel(std::int32_t channel, const std::string& currentLanguage,
                             const std::optional<std::string>& vehicleId);

 private:
  std::shared_ptr<NetmetrixConfig> makeNetmetrixConfig(const std::string& appId, const std::string& offerId) const;
  bool hasContainer() const;
  void pushAndLog(const nlohmann::json& update, bool isEvent);

  Dependencies d_;
  TrackerConfig config_;
};

}  // namespace app
