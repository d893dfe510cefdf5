/*
 * Records ping requests under a mutex and answers each synchronously with the configured status;
 * the completion runs after the lock is released, so it may call requests() or setStatus() without
 * deadlocking.
 */
#include "tests/support/fakes/RecordingPingSender.h"

namespace app {

void RecordingPingSender::send(platform::http::HttpRequest request, Completion completion) {
  platform::http::HttpResponse response;
  {
    std::lock_guard lock(mutex_);
    response.status = status_;
    response.url = request.url;
    requests_.push_back(std::move(request));
  }
  if (completion) completion(response);
}

std::vector<platform::http::HttpRequest> RecordingPingSender::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RecordingPingSender::setStatus(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

}  // namespace app
