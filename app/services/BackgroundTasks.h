#pragma once

#include <cstdint>
#include <functional>

namespace app {

// Time to finish work after the app left the foreground: a task runs until it is ended or its time is
// up, when its expiration handler runs (on the main thread). Begin and end on the main thread.
class BackgroundTasks {
 public:
  using TaskId = std::int64_t;
  static constexpr TaskId kInvalidTask = 0;
  virtual ~BackgroundTasks() = default;
  // kInvalidTask when no time is granted.
  virtual TaskId begin(std::function<void()> expirationHandler) = 0;
  // Ends a running task; its expiration handler then never runs. An unknown or ended task is ignored.
  virtual void end(TaskId task) = 0;
};

}  // namespace app
