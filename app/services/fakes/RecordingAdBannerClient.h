#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "app/services/AdBannerClient.h"

namespace app {

// Unit-test fake: keeps each request and answers it at once with the next queued outcome (no fill
// when none is queued).
class RecordingAdBannerClient final : public AdBannerClient {
 public:
  void fetchAd(const AdConfiguration& configuration, Completion completion) override {
    requests.push_back(configuration);
    std::optional<AdCreative> ad;
    if (!outcomes.empty()) {
      ad = outcomes.front();
      outcomes.pop_front();
    }
    completion(ad, !ad);
  }
  std::deque<std::optional<AdCreative>> outcomes;
  std::vector<AdConfiguration> requests;
};

}  // namespace app
