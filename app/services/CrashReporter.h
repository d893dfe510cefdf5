#pragma once

#include <functional>
#include <string>

namespace app {

// Crash reporting: fatal signals leave a small report on disk; the next start posts the reports.
class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // Posts an earlier run's reports, then installs the handler for this run.
  virtual void startWithAPIKey(const std::string& key) = 0;
  // From now on a fatal signal writes a report before the process ends as it would have.
  virtual void install() = 0;
  // Posts every report an earlier run left; each is deleted once the server took it (2xx). The
  // completion runs on the main queue with the number taken.
  virtual void postPendingReports(std::function<void(int taken)> completion = {}) = 0;
};

}  // namespace app
