/*
 * Routes the app's tracking to several services. Tag-manager events and screen views are pushed
 * into an opened container, together with copies of the data layer. Audience pings are throttled
 * by the default configuration, and attribution events, the campaign hit of an opened URL and the
 * listing pixel go out as well. All methods share config_: enableGoogleTagManager must have
 * created the tag-manager configuration, and its container must be open, before any event or
 * screen view reaches the client. Until then they are dropped, not queued.
 */
#include "app/services/TrackerManager.h"

#include <nlohmann/json.hpp>

#include "app/services/AnalyticsClient.h"
#include "app/services/AnalyticsTrackerLog.h"
#include "app/services/AttributionClient.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/NetmetrixConfig.h"
#include "app/services/PingSender.h"
#include "app/services/Services.h"
#include "app/services/TagManager.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "kit/logging/DVLogger.h"
#include "kit/logging/HTTPLog.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpClient.h"

namespace app {
namespace {

using platform::http::HttpClient;

// Serves as both the app id and the offer id of the default audience configuration.
constexpr const char* kDefaultId = "kivano";

// Turns '+' into a space and "%XX" into a byte when two hex digits follow; any other '%' stays
// literal. For example, "a%2Fb+c" becomes "a/b c" and "%zz" stays "%zz".
std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Host and decoded query pairs of an absolute URL.
struct UrlParts {
  std::string host;
  std::map<std::string, std::string> query;
};

UrlParts partsOf(const std::string& url) {
  UrlParts parts;
  const auto scheme = url.find("://");
  std::size_t rest = 0;
  if (scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Drops user information up to the last '@', so an '@' inside it can't leak into the host.
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // With a ']' present the authority is kept whole, so a bracketed address keeps its colons and
    // any port.
    if (const auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']') == std::string::npos) {
      authority.resize(colon);
    }
    parts.host = authority;
    rest = end == std::string::npos ? url.size() : end;
  }
  auto question = url.find('?', rest);
  if (question == std::string::npos) return parts;
  const auto hash = url.find('#', question);
  const std::string query = url.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
  // Uses "<=" so the pair after a trailing '&' is also visited; empty pairs are skipped.
  for (std::size_t start = 0; start <= query.size();) {
    auto amp = query.find('&', start);
    if (amp == std::string::npos) amp = query.size();
    const std::string pair = query.substr(start, amp - start);
    const auto eq = pair.find('=');
    if (!pair.empty()) {
      const std::string key = percentDecode(pair.substr(0, eq));
      // The first occurrence of a key wins, and a key without '=' maps to an empty value.
      if (!parts.query.count(key)) parts.query[key] = eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
    }
    start = amp + 1;
  }
  return parts;
}

}  // namespace

std::string URIStringByAppendingPathAndQuery(const std::string& base, const std::string& query) {
  if (query.size() >= 2 && query[0] != '?') return base + "?" + query;
  return base + query;
}

TrackerManager::TrackerManager(Dependencies dependencies) : d_(std::move(dependencies)) { setupDefaultConfig(); }

void TrackerManager::setupDefaultConfig() {
  // The default audience account keeps the language of its creation.
  config_.netMetrixConfig = nullptr;
  // With no language function, or no language chosen, the default audience configuration stays
  // null.
  if (const auto language = d_.language ? d_.language() : std::nullopt) {
    config_.netMetrixConfig = makeNetmetrixConfig(kDefaultId, kDefaultId);
  }
}

TrackerManager::~TrackerManager() = default;

std::shared_ptr<TrackerManager> TrackerManager::sharedTracker() {
  const auto services = Services::current();
  return services ? services->tracker() : nullptr;
}

const std::vector<std::string>& TrackerManager::dataLayerParameters() { return GTMDataLayer::keys(); }

std::shared_ptr<NetmetrixConfig> TrackerManager::makeNetmetrixConfig(const std::string& appId,
                                                                      const std::string& offerId) const {
  // Without these functions, the language is empty and pings go to the non-live domain.
  const std::string language = d_.language ? d_.language().value_or("") : std::string();
  const bool live = d_.netMetrixLive && d_.netMetrixLive();
  return std::make_shared<NetmetrixConfig>(appId, offerId, language, d_.isPad, d_.configuration.netMetrix, live);
}

void TrackerManager::googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                                            std::function<void()> notifier) {
  // Does nothing while the services aren't set up.
  if (auto tracker = sharedTracker()) tracker->enableGoogleTagManager(enable, previewURL, std::move(notifier));
}

void TrackerManager::enableGoogleTagManager(bool enable, const std::optional<std::string>& previewURL,
                                            std::function<void()> notifier) {
  // Only the first enabling call creates the configuration; the notifier of any later call is
  // dropped without running.
  if (!enable || config_.googleTagManagerConfig) return;
  config_.googleTagManagerConfig = GoogleTagManagerConfig::create(
      d_.configuration.tagManager.containerId, previewURL, std::move(notifier), d_.tagManager, d_.dataLayer,
      d_.configuration.tagManager.dispatchInterval);
}

bool TrackerManager::hasContainer() const {
  const auto& gtm = config_.googleTagManagerConfig;
  // All three must exist; pushAndLog dereferences the tag manager without checking.
  return gtm && gtm->container() && gtm->tagManager();
}

void TrackerManager::pushAndLog(const nlohmann::json& update, bool isEvent) {
  auto& tagManager = *config_.googleTagManagerConfig->tagManager();
  tagManager.push(update);
  kit::LogTracking("GTM", "{}", AnalyticsTrackerLog::debugTAGManager(tagManager, update, isEvent));
}

void TrackerManager::trackScreenView() {
  if (!hasContainer()) return;
  // Logged as a non-event even though the push carries an "event" key.
  pushAndLog(nlohmann::json{{"event", "screenView"}}, false);
}

void TrackerManager::trackEvent(const std::string& category, const std::optional<std::string>& action,
                                const std::optional<Parameters>& parameters) {
  if (!hasContainer()) return;
  // Category "search" with action "submit" gives "search-submit". Parameters are merged
  // afterwards, so a parameter named "event" replaces that name.
  nlohmann::json update = {{"event", action ? category + "-" + *action : category}};
  if (parameters) {
    for (const auto& [key, value] : *parameters) update[key] = value;
  }
  pushAndLog(update, true);
}

void TrackerManager::trackGoogleEvent(const std::string& category, const std::optional<std::string>& action,
                                      const std::optional<Parameters>& parameters, const SearchPtr& search,
                                      const AdvertPtr& advert) {
  // The data layer is refreshed even without an open container, in which case trackEvent then
  // drops the event.
  if (const auto& gtm = config_.googleTagManagerConfig; gtm && gtm->gtmDataLayer()) {
    gtm->gtmDataLayer()->gtm_PutParametersIntoDataLayersWithSearchParameters(search, advert);
    gtmPutParametersIntoDataLayers(gtm->gtmDataLayer()->dataLayer());
  }
  trackEvent(category, action, parameters);
}

void TrackerManager::gtmPutParametersIntoDataLayers(const nlohmann::json& dictionary) {
  const auto& gtm = config_.googleTagManagerConfig;
  if (!gtm || !dictionary.is_object()) return;
  // A snapshot: the dictionary may be the data layer itself, written back below.
  const nlohmann::json snapshot = dictionary;
  // Each key is pushed on its own. Null values still reach the tag manager but are not written
  // back into the data layer.
  for (const auto& [key, value] : snapshot.items()) {
    if (gtm->tagManager()) gtm->tagManager()->push(nlohmann::json{{key, value}});
    if (!value.is_null() && gtm->gtmDataLayer()) gtm->gtmDataLayer()->setValue(key, value);
  }
}

void TrackerManager::dispatch() {
  // Without a tag-manager configuration there is nothing of ours to send.
  if (const auto& gtm = config_.googleTagManagerConfig; gtm && gtm->tagManager()) gtm->tagManager()->dispatch();
}

void TrackerManager::trackNetMetrixVisit() { trackNetMetrix(nullptr); }

void TrackerManager::trackNetMetrixWithCategory(const std::shared_ptr<velmo::VLCategory>& category) {
  // A root type of 0 sends the default visit ping. A root with no configured partner sends no ping
  // at all.
  const std::int32_t root = CategoryHelper::getTypeOfRootCategoryOfCategory(category);
  if (root == 0) {
    trackNetMetrixVisit();
    return;
  }
  const auto partner = d_.configuration.netMetrix.partners.find(root);
  if (partner == d_.configuration.netMetrix.partners.end()) return;
  trackNetMetrixWithAppId(partner->second.appId, partner->second.offerId);
}

void TrackerManager::trackNetMetrixWithAppId(const std::string& appId, const std::string& offerId) {
  trackNetMetrix(makeNetmetrixConfig(appId, offerId));
}

void TrackerManager::trackNetMetrix(std::shared_ptr<NetmetrixConfig> config) {
  // A null configuration rebuilds and stores the default one, picking up the language and live
  // switch in force now.
  if (!config) {
    config_.netMetrixConfig = makeNetmetrixConfig(kDefaultId, kDefaultId);
    config = config_.netMetrixConfig;
  }
  // The default account's throttle stands for every account.
  if (!config_.netMetrixConfig || !d_.clock || !config_.netMetrixConfig->isValidRequest(d_.clock->now())) return;
  // Also skipped when there is no sender or no measurement domain is configured.
  if (!d_.pingSender || d_.configuration.netMetrix.domain.empty()) return;
  platform::http::HttpRequest request;
  request.url = config->trackingUrl();
  request.timeoutInterval = 10;
  request.headers["User-Agent"] = config->userAgentString();
  d_.pingSender->send(std::move(request));
}

void TrackerManager::adjustTrackEvent(const std::string& eventToken) {
  if (d_.attribution) d_.attribution->trackEvent(eventToken);
}

std::string TrackerManager::attributionToken(const std::string& eventName) const {
  const auto& tokens = d_.configuration.attribution.eventTokens;
  const auto it = tokens.find(eventName);
  // An unknown event name gives an empty token.
  return it == tokens.end() ? std::string() : it->second;
}

void TrackerManager::setupGoogleCampaign(const std::string& url) {
  if (!d_.analytics) return;
  const UrlParts parts = partsOf(url);
  std::map<std::string, std::string> fields;
  // Maps each campaign query parameter to the short field name the analytics hit carries.
  static const std::pair<const char*, const char*> kCampaign[] = {
      {"utm_source", "cs"}, {"utm_medium", "cm"}, {"utm_campaign", "cn"}, {"utm_term", "ck"},
      {"utm_content", "cc"}, {"gclid", "gclid"}};
  for (const auto& [parameter, field] : kCampaign) {
    // Empty values are skipped, as if the parameter were absent.
    if (const auto it = parts.query.find(parameter); it != parts.query.end() && !it->second.empty()) {
      fields[field] = it->second;
    }
  }
  if (!fields.count("cs") && !parts.host.empty()) {
    fields["cm"] = "referrer";
    fields["cs"] = parts.host;
  }
  fields["cd"] = "screen name";
  fields["t"] = "screenview";
  d_.analytics->send("tracker", fields);
}

void TrackerManager::trackPixelWithChannel(std::int32_t channel, const std::string& currentLanguage,
                                           const std::optional<std::string>& vehicleId) {
  // A blank id would report a listing that does not exist.
  if (Helper::isEmptyText(vehicleId) || !d_.pingSender || d_.configuration.pixel.liveHost.empty()) return;
  const std::string baseUrl = d_.backendBaseUrl ? d_.backendBaseUrl() : std::string();
  // A back-end URL containing "stage" sends the pixel to the "int-" variant of the live host, for
  // example "int-pixel.example".
  const std::string host =
      (baseUrl.find("stage") != std::string::npos ? "int-" : "") + d_.configuration.pixel.liveHost;
  // Both values are encoded: an id holding "&" or "=" must not add parameters of its own.
  const std::string query = "dom=3&chn=" + std::to_string(channel) + "&vw=4&lng=" +
                            HttpClient::percentEscape(currentLanguage) +
                            "&qs=vehid%3D" + HttpClient::percentEscape(*vehicleId);
  platform::http::HttpRequest request;
  // The query is long and never begins with '?', so the URL is always
  // "<scheme>://<host>/track?dom=3&...". Inside the qs value, "%3D" is an encoded '=', making it
  // "vehid=<id>".
  request.url = URIStringByAppendingPathAndQuery(d_.configuration.pixel.scheme + "://" + host + "/track", query);
  request.timeoutInterval = 20;
  // The request is captured by value so that the log can show it after the response, together with
  // the error description when there is one.
  d_.pingSender->send(request, [request](const platform::http::HttpResponse& response) {
    const auto error = response.error ? std::optional<std::string>(response.error->localizedDescription)
                                      : std::nullopt;
    kit::LogPixelTracking("Pixel Tracking", "{}", kit::HTTPLog::debugRequest(request, &response, error));
  });
}

}  // namespace app
