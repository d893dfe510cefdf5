/*
 * Builds one measurement account's tracking URL and user agent once, at construction, and
 * throttles pings by remembering when the last one was tested.
 */
#include "app/services/NetmetrixConfig.h"

#include "platform/http/HttpClient.h"

namespace app {

NetmetrixConfig::NetmetrixConfig(const std::string& appId, const std::string& offerId,
                                 const std::string& twoCharIsoLanguage, bool isPad,
                                 const ServiceConfiguration::NetMetrix& service, bool live) {
  using platform::http::HttpClient;
  const std::string device = isPad ? "tablet" : "phone";
  userAgentString_ = isPad ? "Mozilla/5.0 (iOS-tablet; U; CPU iPad OS like Mac OS X)"
                           : "Mozilla/5.0 (iOS-phone; U; CPU iPhone OS like Mac OS X)";
  const std::string productPath = offerId == "kivano" ? "" : "/kivano";
  trackingUrl_ = service.scheme + "://" + offerId + "." + (live ? service.domain : service.testDomain) +
                 "/cgi-bin/ivw/CP/apps/" + HttpClient::percentEscape(appId) + "/ios/" + device + productPath + "/" +
                 HttpClient::percentEscape(twoCharIsoLanguage);
}

bool NetmetrixConfig::isValidRequest(double now) {
  // A hair of tolerance: times are sums of binary fractions, and 0.05 s after must count as 0.05 s.
  const bool valid = !currentDate_ || now - *currentDate_ >= kMinimumInterval - 1e-9;
  // Stamped even when rejected: pings 0.03 s apart keep failing, since each is measured from the
  // one before it and not from the last accepted one.
  currentDate_ = now;
  return valid;
}

}  // namespace app
