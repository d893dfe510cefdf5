#pragma once

#include <string>

namespace app {

// How the launch starts the attribution session.
struct AttributionConfig {
  std::string appToken;
  std::string environment = "production";  // "sandbox" only for a test deployment
  int logLevel = 3;                         // 1 verbose ... 6 assert
};

// The attribution service: the launch's session, the URLs that open the app and the app's events, each
// named by its token. Main thread.
class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  // Starts the session of this launch.
  virtual void appDidLaunch(const AttributionConfig& config) = 0;
  virtual void appWillOpenUrl(const std::string& url) = 0;
  virtual void trackEvent(const std::string& eventToken) = 0;
};

}  // namespace app
