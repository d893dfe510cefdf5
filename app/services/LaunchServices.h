#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// The outside services the launch starts, each as the small interface the shell calls (main thread).
// The ids and tokens the launch hands in come from the "services" block of the configuration, as do the
// local implementations' own: those talk to the configured hosts (the stand-in when the app runs
// against it). Tests use recording fakes.

// A/B testing: started once with its token and the URL that launched the app; takes the URLs that carry
// its marker.
class ABTestingClient {
 public:
  virtual ~ABTestingClient() = default;
  virtual void startWithAPIToken(const std::string& token, const std::optional<std::string>& launchUrl) = 0;
  virtual bool handleUrl(const std::string& url) = 0;
};

// The conversion ping of the install; a ping that is not repeatable is sent at most once per install.
class ConversionTracker {
 public:
  virtual ~ConversionTracker() = default;
  virtual void reportWithConversionID(const std::string& conversionId, const std::string& label,
                                      const std::string& value, bool repeatable) = 0;
};

// App events: the app became active.
class AppEventsClient {
 public:
  virtual ~AppEventsClient() = default;
  virtual void setDefaultAppID(const std::string& appId) = 0;
  virtual void activateApp() = 0;
};

// Update checks. Its crash capture stays off (the crash reporter has crashes); it is never handed a
// device identifier.
class UpdateChecker {
 public:
  virtual ~UpdateChecker() = default;
  virtual void configureWithIdentifier(const std::string& appId) = 0;
  virtual void setUpdateManagerDisabled(bool disabled) = 0;
  virtual void setCrashManagerStatus(int status) = 0;
  // Checks for a newer version of the running app unless disabled; a newer one is logged.
  virtual void startManager() = 0;
  // Answers (on the main queue) the newer version that is available, or null.
  virtual void checkForUpdate(const std::string& currentVersion,
                              std::function<void(std::optional<std::string> newerVersion)> completion) = 0;
};

}  // namespace app
