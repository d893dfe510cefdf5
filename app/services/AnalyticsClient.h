#pragma once

#include <map>
#include <string>

namespace app {

// The analytics service: one hit of named fields ("t", "cd", "cs", "cm", ...) for a tracker.
class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void send(const std::string& trackerName, const std::map<std::string, std::string>& fields) = 0;
};

}  // namespace app
