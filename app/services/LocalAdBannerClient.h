#pragma once

#include <memory>

#include "app/services/AdBannerClient.h"

namespace app {

class PingSender;

// GET "/ads/request" on the ad server with network, sub-network, alias and the user keys ("kv_" + name)
// as query; 200 with {"imageUrl", "width", "height", "landingUrl"} is an ad, 204 is no fill.
class LocalAdBannerClient final : public AdBannerClient {
 public:
  explicit LocalAdBannerClient(std::shared_ptr<PingSender> sender);
  // It has no logging of its own to tune.
  void setLoggingLevel(int) override {}
  void fetchAd(const AdConfiguration& configuration, Completion completion) override;
  // Only http and https landing pages are opened.
  static bool isOpenableLandingUrl(const std::string& url);

 private:
  const std::shared_ptr<PingSender> sender_;
};

}  // namespace app
