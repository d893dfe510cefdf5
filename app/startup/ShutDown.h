#pragma once

#include <functional>

namespace app {

// The end of a run. A program's main makes it right after the objects that its workers' work reaches,
// so that on every way out of main it runs before those objects are destroyed, and nothing of the
// workers runs during static destruction. In order: the network thread stops (transfers in flight are
// dropped without their completions, later ones never start), the reply queue ends after the replies it
// was handed, the background queue after its work, then the program's own workers (`programWorkers`:
// the picture decoder, the picker's work queue, ...), last the database manager's thread. What any of
// them posted to the main queue is never run. Main thread.
class ShutDown {
 public:
  explicit ShutDown(std::function<void()> programWorkers = {});
  ~ShutDown();  // run()
  ShutDown(const ShutDown&) = delete;
  ShutDown& operator=(const ShutDown&) = delete;

  // The end now; a second call (the destructor's) does nothing.
  void run();

 private:
  std::function<void()> programWorkers_;
  bool done_ = false;
};

}  // namespace app
