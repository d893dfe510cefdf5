#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

// The outside services the launch starts, each as the small interface the shell calls. Local
// implementations talk to the configured hosts (the stand-in when the app runs against it); the fakes in
// fakes/ record the calls.

// A/B testing: started once with the URL that launched the app; takes the URLs that carry its marker.
class ABTestingClient {
 public:
  virtual ~ABTestingClient() = default;
  virtual void start(const std::optional<std::string>& launchUrl) = 0;
  virtual bool handleUrl(const std::string& url) = 0;
};

// The conversion ping of the install; a ping that is not repeatable is sent at most once per install.
class ConversionTracker {
 public:
  virtual ~ConversionTracker() = default;
  virtual void reportConversion(const std::string& label, const std::string& value, bool repeatable) = 0;
};

// App events: the app became active.
class AppEventsClient {
 public:
  virtual ~AppEventsClient() = default;
  virtual void activateApp() = 0;
};

// Update check: answers (on the main queue) the newer version that is available, or null.
class UpdateChecker {
 public:
  virtual ~UpdateChecker() = default;
  virtual void checkForUpdate(const std::string& currentVersion,
                              std::function<void(std::optional<std::string> newerVersion)> completion) = 0;
};

}  // namespace app
