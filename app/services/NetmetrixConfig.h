#pragma once

#include <optional>
#include <string>

#include "app/services/ServiceConfiguration.h"

namespace app {

// One audience-measurement account: its tracking URL and user agent (fixed when made) and the time of
// the last ping tested against it, for the throttle.
class NetmetrixConfig {
 public:
  static constexpr double kMinimumInterval = 0.05;

  NetmetrixConfig(const std::string& appId, const std::string& offerId, const std::string& twoCharIsoLanguage,
                  bool isPad, const ServiceConfiguration::NetMetrix& service, bool live);

  const std::string& trackingUrl() const { return trackingUrl_; }
  const std::string& userAgentString() const { return userAgentString_; }
  std::optional<double> currentDate() const { return currentDate_; }

  // True for the first ping and for one at least kMinimumInterval seconds after the last one tested;
  // every call stamps `now` as the last one.
  bool isValidRequest(double now);

 private:
  std::string trackingUrl_;
  std::string userAgentString_;
  std::optional<double> currentDate_;
};

}  // namespace app
