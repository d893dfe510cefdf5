#pragma once

#include <string>

namespace app {

// The attribution service: the launch's session and the app's events, each named by its token.
class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  virtual void trackSession() = 0;
  virtual void trackEvent(const std::string& eventToken) = 0;
};

}  // namespace app
