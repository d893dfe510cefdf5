#pragma once

#include <functional>
#include <map>
#include <memory>

#include "app/services/BackgroundTasks.h"

namespace app {

// Background time on the main queue: each task gets the same allowance from its beginning; when it runs
// out before the task ends, the task's expiration handler runs on the main queue (and the task ends).
// Main thread.
class LocalBackgroundTasks final : public BackgroundTasks {
 public:
  // The time the platform grants an app that left the foreground.
  static constexpr double kDefaultAllowanceSeconds = 180;

  explicit LocalBackgroundTasks(double allowanceSeconds = kDefaultAllowanceSeconds);
  TaskId begin(std::function<void()> expirationHandler) override;
  void end(TaskId task) override;
  // Tasks begun and neither ended nor expired.
  std::size_t runningCount() const { return state_->running.size(); }

 private:
  struct State {
    TaskId next = 1;
    std::map<TaskId, std::function<void()>> running;
  };
  const double allowance_;
  // Shared with the deadlines on the main queue, which may outlive this object.
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace app
