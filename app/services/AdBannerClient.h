#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/services/ATAdtechManager.h"

namespace app {

// One ad as the ad server delivered it.
struct AdCreative {
  std::string imageUrl;
  double width = 0;   // points
  double height = 0;
  std::string landingUrl;
};

// The banner-advertising client: asks the ad server for one ad. The completion runs on the main queue
// with the ad, or null for no fill or a failure (`failed` tells the two apart).
class AdBannerClient {
 public:
  using Completion = std::function<void(std::optional<AdCreative> ad, bool failed)>;
  virtual ~AdBannerClient() = default;
  virtual void setLoggingLevel(int level) = 0;
  virtual void fetchAd(const AdConfiguration& configuration, Completion completion) = 0;
};

}  // namespace app
