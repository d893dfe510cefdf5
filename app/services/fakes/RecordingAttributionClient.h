#pragma once

#include <string>
#include <vector>

#include "app/services/AttributionClient.h"

namespace app {

// Unit-test fake: the sessions and event tokens in order ("session" stands for a session).
class RecordingAttributionClient final : public AttributionClient {
 public:
  void trackSession() override { calls.push_back("session"); }
  void trackEvent(const std::string& eventToken) override { calls.push_back(eventToken); }
  std::vector<std::string> calls;
};

}  // namespace app
