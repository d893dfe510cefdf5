#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/services/CrashReporter.h"
#include "app/services/ServiceConfiguration.h"

namespace app {

class PingSender;

// Reports are "crash-<pid>.txt" in `reportsDir` (signal number, app version, time), written by the
// signal handler with async-signal-safe calls only, and posted as JSON to the configured host's
// "/crash/reports" with the app's key in a header.
class LocalCrashReporter final : public CrashReporter {
 public:
  LocalCrashReporter(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender,
                     std::filesystem::path reportsDir, std::string appVersion);
  // The key is the one of the configuration.
  void startWithAPIKey(const std::string& key) override;
  void install() override;
  void postPendingReports(std::function<void(int taken)> completion = {}) override;

 private:
  const ServiceConfiguration::Keyed configuration_;
  const std::shared_ptr<PingSender> sender_;
  const std::filesystem::path reportsDir_;
  const std::string appVersion_;
};

}  // namespace app
