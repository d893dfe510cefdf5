/*
 * Sends small launch-time pings for A/B testing, conversions, app events and update checks, each
 * through the shared PingSender and built from a keyed configuration of endpoint host and key.
 * Each sending path first checks usable(), so a missing sender, host or key sends nothing. The
 * JSON posts go through jsonPost, while the conversion and update requests are requests to a URL
 * that carries the percent-escaped key. Replies that change state or reach a caller are posted to
 * the main queue.
 */
#include "app/services/LocalLaunchServices.h"

#include <nlohmann/json.hpp>

#include "app/services/PingSender.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/SafeJson.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpClient.h"

namespace app {
namespace {

using platform::http::HttpClient;
using platform::http::HttpRequest;

// Shared gate: a client without a sender, an endpoint host or a key is treated as unconfigured and
// sends nothing.
bool usable(const ServiceConfiguration::Keyed& c, const std::shared_ptr<PingSender>& sender) {
  return sender && !c.endpoint.host.empty() && !c.key.empty();
}

// Builds a POST of the compact JSON body to the endpoint's path with a 20-second time-out; callers
// add their own headers on top.
HttpRequest jsonPost(const ServiceConfiguration::Keyed& c, const std::string& path, const nlohmann::json& body) {
  HttpRequest request;
  request.method = "POST";
  request.url = c.endpoint.url(path);
  request.headers["Content-Type"] = "application/json; charset=utf-8";
  request.body = platform::dumpJson(body);
  request.timeoutInterval = 20;
  return request;
}

}  // namespace

LocalABTestingClient::LocalABTestingClient(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

// Takes the text after the last '~', so "abc~123" gives "optly123"; no '~', or a '~' at the very
// end, gives an empty marker.
std::string LocalABTestingClient::markerOfToken(const std::string& token) {
  const auto tilde = token.rfind('~');
  if (tilde == std::string::npos || tilde + 1 >= token.size()) return {};
  return "optly" + token.substr(tilde + 1);
}

void LocalABTestingClient::post(const std::string& path, const std::string& url) {
  if (!usable(configuration_, sender_)) return;
  const std::string marker = markerOfToken(configuration_.key);
  // The project sent is the marker less its five-letter prefix, so "123" for the token above, and
  // empty when the token has no project number.
  auto request = jsonPost(configuration_, path, {{"project", marker.empty() ? "" : marker.substr(5)}, {"url", url}});
  request.headers["X-Api-Token"] = configuration_.key;
  sender_->send(std::move(request));
}

void LocalABTestingClient::startWithAPIToken(const std::string&, const std::optional<std::string>& launchUrl) {
  post("/ab/start", launchUrl.value_or(""));
}

bool LocalABTestingClient::handleUrl(const std::string& url) {
  const std::string marker = markerOfToken(configuration_.key);
  // Only a URL containing the marker is taken; with an empty marker no URL is, and false leaves
  // the URL unhandled here.
  if (marker.empty() || url.find(marker) == std::string::npos) return false;
  post("/ab/preview", url);
  return true;
}

LocalConversionTracker::LocalConversionTracker(ServiceConfiguration::Keyed configuration,
                                               std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

void LocalConversionTracker::reportWithConversionID(const std::string&, const std::string& label,
                                                    const std::string& value, bool repeatable) {
  if (!usable(configuration_, sender_) || label.empty()) return;
  // One flag per key and label, so a non-repeatable label is reported once per key.
  const std::string doneKey = "ConversionReported." + configuration_.key + "." + label;
  // A non-repeatable ping already marked done is not sent again.
  if (!repeatable && platform::UserDefaults::standard().boolForKey(doneKey)) return;
  HttpRequest request;
  request.url = configuration_.endpoint.url("/conversion/" + HttpClient::percentEscape(configuration_.key) +
                                            "/?label=" + HttpClient::percentEscape(label) +
                                            "&value=" + HttpClient::percentEscape(value));
  request.timeoutInterval = 20;
  // The flag is set only after a 2xx reply without error, and on the main queue; a failed ping
  // leaves it unset, so a later call sends it again.
  sender_->send(std::move(request), [doneKey, repeatable](const platform::http::HttpResponse& response) {
    if (repeatable || response.error || response.status / 100 != 2) return;
    platform::MainQueue::shared().post([doneKey] {
      auto& defaults = platform::UserDefaults::standard();
      defaults.setBool(doneKey, true);
      defaults.synchronizeSoon();
    });
  });
}

LocalAppEventsClient::LocalAppEventsClient(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

void LocalAppEventsClient::activateApp() {
  if (!usable(configuration_, sender_)) return;
  sender_->send(jsonPost(configuration_, "/app-events", {{"event", "activate_app"}, {"appId", configuration_.key}}));
}

LocalUpdateChecker::LocalUpdateChecker(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

int LocalUpdateChecker::compareVersions(const std::string& a, const std::string& b) {
  // Each piece counts only its leading digits, so "2b" is 2 and an empty piece is 0. Each piece is
  // capped at 1e9 so that a long run of digits cannot overflow.
  auto parts = [](const std::string& v) {
    std::vector<long> numbers;
    std::size_t start = 0;
    // The <= lets a trailing dot yield a final 0 piece ("1." gives [1, 0]), and an empty string
    // gives [0].
    while (start <= v.size()) {
      const auto dot = v.find('.', start);
      const std::string piece = v.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      long n = 0;
      for (const char c : piece) {
        if (c < '0' || c > '9') break;
        n = std::min(n * 10 + (c - '0'), 1000000000L);
      }
      numbers.push_back(n);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return numbers;
  };
  const auto x = parts(a), y = parts(b);
  // Missing pieces count as 0, so "1.0" equals "1"; "3.10" against "3.9" compares 10 with 9 and
  // returns 1.
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

void LocalUpdateChecker::startManager() {
  // A disabled manager skips the check entirely; an enabled one only logs a newer version.
  if (disabled_) return;
  checkForUpdate(platform::BundleInfo::shortVersion(), [](std::optional<std::string> newer) {
    if (newer) platform::log("An update is available: " + *newer);
  });
}

void LocalUpdateChecker::checkForUpdate(const std::string& currentVersion,
                                        std::function<void(std::optional<std::string>)> completion) {
  // Every outcome, the unconfigured one included, reaches the completion on the main queue, never
  // synchronously.
  auto answer = [completion](std::optional<std::string> version) {
    platform::MainQueue::shared().post([completion, version] {
      if (completion) completion(version);
    });
  };
  if (!usable(configuration_, sender_)) return answer(std::nullopt);
  HttpRequest request;
  request.url = configuration_.endpoint.url("/apps/" + HttpClient::percentEscape(configuration_.key) + "/latest");
  request.timeoutInterval = 20;
  request.repeatable = true;  // a read
  sender_->send(std::move(request), [currentVersion, answer](const platform::http::HttpResponse& response) {
    const auto json = platform::parseJson(response.body);
    // Any error, a status other than 200, or a reply without a string "version" counts as no
    // update.
    if (response.error || response.status != 200 || !json.is_object() || !json.contains("version") ||
        !json["version"].is_string()) {
      return answer(std::nullopt);
    }
    const std::string latest = json["version"];
    // Only a strictly newer version is reported; an equal or older one gives nullopt.
    answer(compareVersions(latest, currentVersion) > 0 ? std::optional<std::string>(latest) : std::nullopt);
  });
}

}  // namespace app
