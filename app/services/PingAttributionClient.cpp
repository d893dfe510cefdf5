/*
 * Posts attribution sessions and events as form-encoded requests through the shared ping sender.
 * Both go through send(), which drops the request when the sender, the host or the app token is
 * missing.
 */
#include "app/services/PingAttributionClient.h"

#include "app/services/PingSender.h"
#include "platform/http/HttpClient.h"

namespace app {

using platform::http::HttpClient;

PingAttributionClient::PingAttributionClient(ServiceConfiguration::Attribution configuration,
                                             std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

// The launch config is ignored, so a session body holds just the app token.
void PingAttributionClient::appDidLaunch(const AttributionConfig&) { send("/session", ""); }

void PingAttributionClient::trackEvent(const std::string& eventToken) {
  if (eventToken.empty()) return;
  send("/event", "&event_token=" + HttpClient::percentEscape(eventToken));
}

void PingAttributionClient::send(const std::string& path, const std::string& query) {
  if (!sender_ || configuration_.endpoint.host.empty() || configuration_.appToken.empty()) return;
  platform::http::HttpRequest request;
  request.method = "POST";
  request.url = configuration_.endpoint.url(path);
  request.headers["Content-Type"] = "application/x-www-form-urlencoded";
  // The app token travels in the body, not in the URL that proxies and logs keep.
  request.body = "app_token=" + HttpClient::percentEscape(configuration_.appToken) + query;
  request.timeoutInterval = 10;
  sender_->send(std::move(request));
}

}  // namespace app
