#include "app/services/LocalBackgroundTasks.h"

#include "platform/MainQueue.h"
#include "platform/ThreadCheck.h"

namespace app {

LocalBackgroundTasks::LocalBackgroundTasks(double allowanceSeconds) : allowance_(allowanceSeconds) {}

BackgroundTasks::TaskId LocalBackgroundTasks::begin(std::function<void()> expirationHandler) {
  KIVANO_ASSERT_MAIN_THREAD();
  const TaskId id = state_->next++;
  state_->running.emplace(id, std::move(expirationHandler));
  std::weak_ptr<State> weak = state_;
  platform::MainQueue::shared().postAfter(allowance_, [weak, id] {
    auto state = weak.lock();
    if (!state) return;
    auto it = state->running.find(id);
    if (it == state->running.end()) return;  // ended in time
    // The task is over once its time is; the handler may still call end() for it, which is then a no-op.
    auto handler = std::move(it->second);
    state->running.erase(it);
    if (handler) handler();
  });
  return id;
}

void LocalBackgroundTasks::end(TaskId task) {
  KIVANO_ASSERT_MAIN_THREAD();
  state_->running.erase(task);
}

}  // namespace app
