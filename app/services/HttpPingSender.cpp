/*
 * Sends pings through one HTTP session, or queues them under a mutex while the sender is held.
 * release clears the flag and sends the queue in arrival order outside the lock.
 */
#include "app/services/HttpPingSender.h"

#include "platform/http/HttpSession.h"

namespace app {

HttpPingSender::HttpPingSender(platform::http::HttpSession& session, std::string connectTo, bool held)
    : session_(session), connectTo_(std::move(connectTo)), held_(held) {}

void HttpPingSender::send(platform::http::HttpRequest request, Completion completion) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is checked and the ping queued under one lock, so a ping that arrives during
    // release either lands in the queue before the swap or is sent directly afterwards.
    if (held_) {
      waiting_.emplace_back(std::move(request), std::move(completion));
      return;
    }
  }
  sendNow(std::move(request), std::move(completion));
}

void HttpPingSender::release() {
  std::vector<std::pair<platform::http::HttpRequest, Completion>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_) return;
    held_ = false;
    // The swap empties the member queue, so the sends can run without holding the lock.
    waiting.swap(waiting_);
  }
  // A ping sent by another thread meanwhile may leave before these: pings carry their own times.
  for (auto& [request, completion] : waiting) sendNow(std::move(request), std::move(completion));
}

void HttpPingSender::sendNow(platform::http::HttpRequest request, Completion completion) {
  // An empty connectTo keeps whatever routing the request already had.
  if (!connectTo_.empty()) request.connectTo = connectTo_;
  request.cachePolicy = platform::http::CachePolicy::ReloadIgnoringLocalCache;
  request.background = true;
  platform::http::HttpSession::Callbacks callbacks;
  // An empty completion is wrapped as well, so the session always gets a callable callback, which
  // then ignores the response.
  callbacks.completion = [completion = std::move(completion)](platform::http::HttpResponse response) {
    if (completion) completion(response);
  };
  session_.send(std::move(request), std::move(callbacks));
}

}  // namespace app
