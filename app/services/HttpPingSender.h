#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/services/PingSender.h"

namespace platform::http {
class HttpSession;
}

namespace app {

// Sends each request through the HTTP session as a background transfer (nothing on screen waits for a
// ping), bypassing any cache, routed to `connectTo` when set (the URL and Host header stay the
// request's own). A sender made held keeps its pings, in order, until release(): the program sends the
// launch's pings once its first frame is drawn, so that they do not compete with it.
class HttpPingSender final : public PingSender {
 public:
  HttpPingSender(platform::http::HttpSession& session, std::string connectTo, bool held = false);
  void send(platform::http::HttpRequest request, Completion completion = {}) override;
  // Sends what was held and every later ping at once. Any thread; a second call does nothing.
  void release();

 private:
  void sendNow(platform::http::HttpRequest request, Completion completion);

  platform::http::HttpSession& session_;
  const std::string connectTo_;
  std::mutex mutex_;
  bool held_;
  std::vector<std::pair<platform::http::HttpRequest, Completion>> waiting_;
};

}  // namespace app
