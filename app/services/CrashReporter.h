#pragma once

#include <functional>

namespace app {

// Crash reporting: fatal signals leave a small report on disk; the next start posts the reports.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // From now on a fatal signal writes a report before the process ends as it would have.
  virtual void install() = 0;
  // Posts every report an earlier run left; each is deleted once the server took it (2xx). The
  // completion runs on the main queue with the number taken.
  virtual void postPendingReports(std::function<void(int taken)> completion = {}) = 0;
};

}  // namespace app
