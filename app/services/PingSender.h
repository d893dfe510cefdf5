#pragma once

#include <functional>

#include "platform/http/HttpTypes.h"

namespace app {

// Sends the services' fire-and-forget requests (audience pings, pixel, attribution events, reports).
// Safe from any thread; the completion (optional) runs on the network thread.
class PingSender {
 public:
  using Completion = std::function<void(const platform::http::HttpResponse&)>;
  virtual ~PingSender() = default;
  virtual void send(platform::http::HttpRequest request, Completion completion = {}) = 0;
};

}  // namespace app
