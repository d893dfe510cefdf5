#pragma once

// A scripted stand-in reply held back until the test lets it go: a request stays "on its way" exactly
// as long as the test needs, and the test learns when the late reply was made, instead of a delay it
// hopes is long enough and a pause it hopes outlasts it.
//
//   testsupport::HeldReply held;
//   standin.script("POST", "searchcounts", held.reply("{\"11\": 3}"));
//   ... wait until the stand-in has the request, leave the screen ...
//   held.release();
//   ASSERT_TRUE(held.waitUntilAnswered());   // then wait until the client side has settled

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/Patience.h"
#include "tools/standin/BackendStandin.h"

namespace testsupport {

class HeldReply {
 public:
  HeldReply() = default;
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  // A reply still held lets go, so that no worker of the stand-in waits on a test that has ended.
  ~HeldReply() { release(); }

  // The script: every request on its route waits (on a worker of the stand-in) until release(), then is
  // answered 200 with `body`.
  standin::ScriptedReply reply(std::string body, std::string contentType = "application/json; charset=utf-8") const {
    standin::ScriptedReply scripted;
    scripted.contentType = std::move(contentType);
    scripted.bodyFor = [state = state_, body = std::move(body)](const std::string&) {
      std::unique_lock lock(state->mutex);
      state->changed.wait_for(lock, std::chrono::duration<double>(kPatienceSeconds), [&] { return state->released; });
      ++state->answered;
      state->changed.notify_all();
      return body;
    };
    return scripted;
  }

  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

  // Until `count` held requests have been answered (their replies made and about to be written).
  bool waitUntilAnswered(int count = 1) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::duration<double>(kPatienceSeconds),
                                    [&] { return state_->answered >= count; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int answered = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testsupport
