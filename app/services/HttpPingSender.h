#pragma once

#include <string>

#include "app/services/PingSender.h"

namespace platform::http {
class HttpSession;
}

namespace app {

// Sends each request through the HTTP session, bypassing any cache, routed to `connectTo` when set
// (the URL and Host header stay the request's own).
class HttpPingSender final : public PingSender {
 public:
  HttpPingSender(platform::http::HttpSession& session, std::string connectTo);
  void send(platform::http::HttpRequest request, Completion completion = {}) override;

 private:
  platform::http::HttpSession& session_;
  const std::string connectTo_;
};

}  // namespace app
