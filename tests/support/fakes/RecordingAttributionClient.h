/*
 * Records each attribution call as one line in a CallLog, so a test can check launch, URL and
 * event calls in order against other fakes that share the same log.
 */
#pragma once

#include <memory>
#include <string>

#include "app/services/AttributionClient.h"
#include "tests/support/fakes/CallLog.h"

namespace app {

// Unit-test fake: "attribution.appDidLaunch TOKEN ENVIRONMENT LEVEL", "attribution.appWillOpenUrl URL",
// "attribution.trackEvent TOKEN".
class RecordingAttributionClient final : public AttributionClient {
 public:
  explicit RecordingAttributionClient(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void appDidLaunch(const AttributionConfig& c) override {
    // The log level is written as its decimal number; token abc, environment sandbox and level 3
    // give "attribution.appDidLaunch abc sandbox 3".
    log->add("attribution.appDidLaunch " + c.appToken + " " + c.environment + " " + std::to_string(c.logLevel));
  }
  void appWillOpenUrl(const std::string& url) override { log->add("attribution.appWillOpenUrl " + url); }
  void trackEvent(const std::string& eventToken) override { log->add("attribution.trackEvent " + eventToken); }
  std::shared_ptr<CallLog> log;
};

}  // namespace app
