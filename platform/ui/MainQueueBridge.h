#pragma once

#include <memory>

namespace platform {
class MainQueue;
}

namespace ui {

// Joins a platform::MainQueue to Qt's event loop on the GUI thread: a post from any thread writes an eventfd
// (at most once until the next pump); a socket notifier on the GUI thread reads it and runs the tasks that
// are ready, then arms one precise single-shot timer for the next delayed task. No Qt object is touched off
// the GUI thread, and an idle loop costs no CPU. Construct and destroy on the GUI thread.
class MainQueueBridge {
 public:
  explicit MainQueueBridge(platform::MainQueue& queue);
  ~MainQueueBridge();
  MainQueueBridge(const MainQueueBridge&) = delete;
  MainQueueBridge& operator=(const MainQueueBridge&) = delete;

  // Runs the ready tasks now and re-arms the timer (what a wake-up does).
  void pump();
  // How many times the bridge has pumped (tests and benchmarks).
  unsigned long pumps() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
