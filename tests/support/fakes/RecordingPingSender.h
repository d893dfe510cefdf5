#pragma once

#include <mutex>
#include <vector>

#include "app/services/PingSender.h"

namespace app {

// Unit-test fake: keeps every request and answers each at once with `status` (no network).
class RecordingPingSender final : public PingSender {
 public:
  void send(platform::http::HttpRequest request, Completion completion = {}) override;
  std::vector<platform::http::HttpRequest> requests() const;
  void setStatus(int status);

 private:
  mutable std::mutex mutex_;
  std::vector<platform::http::HttpRequest> requests_;
  int status_ = 200;
};

}  // namespace app
