#pragma once

#include <memory>

#include "app/services/AttributionClient.h"
#include "app/services/ServiceConfiguration.h"

namespace app {

class PingSender;

// One request per session or event to the configured attribution host; nothing when it has no host or
// app token.
class PingAttributionClient final : public AttributionClient {
 public:
  PingAttributionClient(ServiceConfiguration::Attribution configuration, std::shared_ptr<PingSender> sender);
  // The app token is the one of the configuration; environment and log level are the SDK's, not ours.
  void appDidLaunch(const AttributionConfig& config) override;
  // The opened URL's campaign hit is the tracker's; this client has no deep links.
  void appWillOpenUrl(const std::string&) override {}
  void trackEvent(const std::string& eventToken) override;

 private:
  void send(const std::string& path, const std::string& query);
  const ServiceConfiguration::Attribution configuration_;
  const std::shared_ptr<PingSender> sender_;
};

}  // namespace app
