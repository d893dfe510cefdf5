#pragma once

#include <memory>

#include "app/services/AnalyticsClient.h"
#include "app/services/ServiceConfiguration.h"

namespace app {

class PingSender;

// Each hit as one GET "/collect" to the configured analytics host with the property id as "tid";
// nothing without host or property id.
class PingAnalyticsClient final : public AnalyticsClient {
 public:
  PingAnalyticsClient(ServiceConfiguration::Analytics configuration, std::shared_ptr<PingSender> sender);
  void send(const std::string& trackerName, const std::map<std::string, std::string>& fields) override;

 private:
  const ServiceConfiguration::Analytics configuration_;
  const std::shared_ptr<PingSender> sender_;
};

}  // namespace app
