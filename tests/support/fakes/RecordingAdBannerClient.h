#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/AdBannerClient.h"
#include "tests/support/fakes/CallLog.h"

namespace app {

// Unit-test fake: keeps each request and answers it at once with the next queued outcome (no fill
// when none is queued); "adBanner.setLoggingLevel N" into the log.
class RecordingAdBannerClient final : public AdBannerClient {
 public:
  explicit RecordingAdBannerClient(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void setLoggingLevel(int level) override { log->add("adBanner.setLoggingLevel " + std::to_string(level)); }
  void fetchAd(const AdConfiguration& configuration, Completion completion) override {
    requests.push_back(configuration);
    std::optional<AdCreative> ad;
    if (!outcomes.empty()) {
      ad = outcomes.front();
      outcomes.pop_front();
    }
    completion(ad, !ad);
  }
  std::shared_ptr<CallLog> log;
  std::deque<std::optional<AdCreative>> outcomes;
  std::vector<AdConfiguration> requests;
};

}  // namespace app
