#include "app/services/HttpPingSender.h"

#include "platform/http/HttpSession.h"

namespace app {

HttpPingSender::HttpPingSender(platform::http::HttpSession& session, std::string connectTo)
    : session_(session), connectTo_(std::move(connectTo)) {}

void HttpPingSender::send(platform::http::HttpRequest request, Completion completion) {
  if (!connectTo_.empty()) request.connectTo = connectTo_;
  request.cachePolicy = platform::http::CachePolicy::ReloadIgnoringLocalCache;
  platform::http::HttpSession::Callbacks callbacks;
  callbacks.completion = [completion = std::move(completion)](platform::http::HttpResponse response) {
    if (completion) completion(response);
  };
  session_.send(std::move(request), std::move(callbacks));
}

}  // namespace app
