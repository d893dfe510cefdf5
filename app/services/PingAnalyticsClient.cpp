/*
 * Encodes each analytics hit as a query string and hands it to the ping sender as a GET with a
 * 10-second timeout.
 */
#include "app/services/PingAnalyticsClient.h"

#include "app/services/PingSender.h"
#include "platform/http/HttpClient.h"

namespace app {

using platform::http::HttpClient;

PingAnalyticsClient::PingAnalyticsClient(ServiceConfiguration::Analytics configuration,
                                         std::shared_ptr<PingSender> sender)
    : configuration_(std::move(configuration)), sender_(std::move(sender)) {}

void PingAnalyticsClient::send(const std::string& trackerName, const std::map<std::string, std::string>& fields) {
  if (!sender_ || configuration_.endpoint.host.empty() || configuration_.propertyId.empty()) return;
  std::string query = "v=1&tid=" + HttpClient::percentEscape(configuration_.propertyId) +
                      "&tn=" + HttpClient::percentEscape(trackerName);
  // Fields follow the map's key order. With property "P", tracker "t" and fields {"ec": "a"} the
  // query is "v=1&tid=P&tn=t&ec=a", with every name and value percent-escaped.
  for (const auto& [name, value] : fields) {
    query += "&" + HttpClient::percentEscape(name) + "=" + HttpClient::percentEscape(value);
  }
  platform::http::HttpRequest request;
  request.url = configuration_.endpoint.url("/collect?" + query);
  request.timeoutInterval = 10;
  sender_->send(std::move(request));
}

}  // namespace app
