#pragma once

#include <memory>
#include <string>

#include "app/services/LaunchServices.h"
#include "app/services/ServiceConfiguration.h"

namespace app {

class PingSender;

// The token is "<32 letters and digits>~<project number>"; the marker of its URLs is "optly" followed
// by the project number. Start: POST "/ab/start"; a marked URL: POST "/ab/preview". The token travels
// in a header.
class LocalABTestingClient final : public ABTestingClient {
 public:
  LocalABTestingClient(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender);
  // The token is the one of the configuration.
  void startWithAPIToken(const std::string& token, const std::optional<std::string>& launchUrl) override;
  bool handleUrl(const std::string& url) override;
  // "optly<project number>", or empty for a token without one.
  static std::string markerOfToken(const std::string& token);

 private:
  void post(const std::string& path, const std::string& url);
  const ServiceConfiguration::Keyed configuration_;
  const std::shared_ptr<PingSender> sender_;
};

// GET "/conversion/<id>/?label=...&value=..."; a ping that is not repeatable is remembered in the user
// defaults once the server took it.
class LocalConversionTracker final : public ConversionTracker {
 public:
  LocalConversionTracker(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender);
  // The id is the one of the configuration.
  void reportWithConversionID(const std::string& conversionId, const std::string& label, const std::string& value,
                              bool repeatable) override;

 private:
  const ServiceConfiguration::Keyed configuration_;
  const std::shared_ptr<PingSender> sender_;
};

// POST "/app-events" with the event "activate_app" and the app id.
class LocalAppEventsClient final : public AppEventsClient {
 public:
  LocalAppEventsClient(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender);
  // The app id is the one of the configuration.
  void setDefaultAppID(const std::string&) override {}
  void activateApp() override;

 private:
  const ServiceConfiguration::Keyed configuration_;
  const std::shared_ptr<PingSender> sender_;
};

// GET "/apps/<key>/latest" answering {"version": "x.y.z"}.
class LocalUpdateChecker final : public UpdateChecker {
 public:
  LocalUpdateChecker(ServiceConfiguration::Keyed configuration, std::shared_ptr<PingSender> sender);
  // The app id is the one of the configuration, and crashes are the crash reporter's.
  void configureWithIdentifier(const std::string&) override {}
  void setUpdateManagerDisabled(bool disabled) override { disabled_ = disabled; }
  void setCrashManagerStatus(int) override {}
  void startManager() override;
  void checkForUpdate(const std::string& currentVersion,
                      std::function<void(std::optional<std::string> newerVersion)> completion) override;
  // Dotted versions compared number by number ("3.10" > "3.9"); missing parts count as 0.
  static int compareVersions(const std::string& a, const std::string& b);

 private:
  const ServiceConfiguration::Keyed configuration_;
  const std::shared_ptr<PingSender> sender_;
  bool disabled_ = false;
};

}  // namespace app
