/*
 * Requests one banner ad through the ping sender and turns the answer into an AdCreative. Every
 * outcome reaches the completion through the main queue as (ad, failed): an ad, no fill (no ad,
 * not failed) or a failure (no ad, failed).
 */
#include "app/services/LocalAdBannerClient.h"

#include <nlohmann/json.hpp>

#include "app/services/PingSender.h"
#include "platform/MainQueue.h"
#include "platform/SafeJson.h"
#include "platform/http/HttpClient.h"

namespace app {
namespace {

// A missing or mistyped key reads as "" or 0, which the checks on the ad then reject.
std::string textOf(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double numberOf(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

using platform::http::HttpClient;

LocalAdBannerClient::LocalAdBannerClient(std::shared_ptr<PingSender> sender) : sender_(std::move(sender)) {}

bool LocalAdBannerClient::isOpenableLandingUrl(const std::string& url) {
  std::string scheme;
  for (const char c : url) {
    if (c == ':') break;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3 &&
         url.compare(scheme.size(), 3, "://") == 0;
}

void LocalAdBannerClient::fetchAd(const AdConfiguration& configuration, Completion completion) {
  // Even the immediate refusal below is posted, so the completion never runs inside fetchAd
  // itself.
  auto answer = [completion](std::optional<AdCreative> ad, bool failed) {
    platform::MainQueue::shared().post([completion, ad = std::move(ad), failed] {
      if (completion) completion(ad, failed);
    });
  };
  if (!sender_ || !configuration.isValid()) return answer(std::nullopt, true);
  std::string query = "network=" + std::to_string(configuration.networkId) +
                      "&subnetwork=" + std::to_string(configuration.subNetworkId) +
                      "&alias=" + HttpClient::percentEscape(configuration.alias);
  for (const auto& [name, values] : configuration.userKeys) {
    // Each value of a key becomes its own pair, with name and value percent-escaped: {"color":
    // ["red", "blue"]} gives "&kv_color=red&kv_color=blue".
    for (const auto& value : values) query += "&kv_" + HttpClient::percentEscape(name) + "=" + HttpClient::percentEscape(value);
  }
  platform::http::HttpRequest request;
  request.url = configuration.server.url("/ads/request?" + query);
  request.timeoutInterval = 10;
  sender_->send(std::move(request), [answer](const platform::http::HttpResponse& response) {
    // A 204 without a transport error is no fill and is answered as not failed, before the body is
    // parsed.
    if (!response.error && response.status == 204) return answer(std::nullopt, false);
    const auto json = platform::parseJson(response.body);
    if (response.error || response.status != 200 || !json.is_object()) return answer(std::nullopt, true);
    AdCreative ad;
    ad.imageUrl = textOf(json, "imageUrl");
    ad.width = numberOf(json, "width");
    ad.height = numberOf(json, "height");
    ad.landingUrl = textOf(json, "landingUrl");
    // An ad needs an image URL and a positive size; the landing URL may be empty.
    if (ad.imageUrl.empty() || ad.width <= 0 || ad.height <= 0) return answer(std::nullopt, true);
    answer(ad, false);
  });
}

}  // namespace app
