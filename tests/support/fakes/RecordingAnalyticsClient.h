#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/services/AnalyticsClient.h"

namespace app {

// Unit-test fake: every hit with its tracker name.
class RecordingAnalyticsClient final : public AnalyticsClient {
 public:
  struct Hit {
    std::string trackerName;
    std::map<std::string, std::string> fields;
  };
  void send(const std::string& trackerName, const std::map<std::string, std::string>& fields) override {
    hits.push_back({trackerName, fields});
  }
  std::vector<Hit> hits;
};

}  // namespace app
