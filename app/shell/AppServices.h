#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace app {

// What the app was opened with.
struct LaunchOptions {
  std::optional<std::string> url;  // the URL that launched the app
};

// The outside services the application delegate configures and calls, each behind a small interface so
// that the launch is the same whatever stands behind them (the local services, or recording fakes in
// tests). Every call happens on the main thread unless its comment says otherwise.

class ABTestingClient {
 public:
  virtual ~ABTestingClient() = default;
  virtual void startWithAPIToken(const std::string& token, const LaunchOptions& options) = 0;
  // True when the service took the URL.
  virtual bool handleOpenURL(const std::string& url) = 0;
};

struct AttributionConfig {
  std::string appToken;
  std::string environment;  // "sandbox" or "production"
  int logLevel = 3;
};

class AttributionClient {
 public:
  virtual ~AttributionClient() = default;
  virtual void appDidLaunch(const AttributionConfig& config) = 0;
  virtual void appWillOpenUrl(const std::string& url) = 0;
};

class RatePrompt {
 public:
  virtual ~RatePrompt() = default;
  virtual void setAppStoreID(const std::string& id) = 0;
  virtual void setDebug(bool debug) = 0;
  // Counts a launch or a use; the prompt may then appear.
  virtual void appLaunched(bool canPromptForRating) = 0;
  virtual void appEnteredForeground(bool canPromptForRating) = 0;
};

class UrlCache {
 public:
  virtual ~UrlCache() = default;
  virtual void configure(std::size_t memoryCapacity, std::size_t diskCapacity) = 0;
  virtual void removeAllCachedResponses() = 0;
};

class UserTestRecorder {
 public:
  virtual ~UserTestRecorder() = default;
  virtual void setupWithAppToken(const std::string& token) = 0;
  virtual void setShakeToRecord(bool enabled) = 0;
};

class ConversionPing {
 public:
  virtual ~ConversionPing() = default;
  virtual void reportWithConversionID(const std::string& conversionId, const std::string& label,
                                      const std::string& value, bool repeatable) = 0;
};

class AdBannerClient {
 public:
  virtual ~AdBannerClient() = default;
  virtual void setLoggingLevel(int level) = 0;
};

// Update checks; its crash capture stays off (another client reports crashes). It is never handed a
// device identifier.
class UpdateCheckClient {
 public:
  virtual ~UpdateCheckClient() = default;
  virtual void configureWithIdentifier(const std::string& appId) = 0;
  virtual void setUpdateManagerDisabled(bool disabled) = 0;
  virtual void setCrashManagerStatus(int status) = 0;
  virtual void startManager() = 0;
};

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  virtual void startWithAPIKey(const std::string& key) = 0;
};

class AppEventsClient {
 public:
  virtual ~AppEventsClient() = default;
  virtual void setDefaultAppID(const std::string& appId) = 0;
  virtual void activateApp() = 0;
};

// Time to finish work after the app left the foreground. The expiration handler runs on the main thread.
class BackgroundTasks {
 public:
  using TaskId = std::int64_t;
  static constexpr TaskId kInvalidTask = 0;
  virtual ~BackgroundTasks() = default;
  // kInvalidTask when the system refuses.
  virtual TaskId begin(std::function<void()> expirationHandler) = 0;
  virtual void end(TaskId task) = 0;
};

// The tracking calls of the shell (the tracker manager and its tag manager).
class ShellTracker {
 public:
  // A tag-manager dispatch's outcome: 1 when hits were sent.
  using DispatchHandler = std::function<void(int result)>;
  static constexpr int kDispatchGood = 1;

  virtual ~ShellTracker() = default;
  // Opens the tag-manager container; once available the tracker calls onContainerAvailable.
  virtual void googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                                      std::function<void()> onContainerAvailable) = 0;
  // The tracker's configuration has a tag-manager configuration.
  virtual bool hasTagManager() const = 0;
  // May call the handler on another thread.
  virtual void dispatch(DispatchHandler handler) = 0;
  virtual bool handlePreviewURL(const std::string& url) = 0;
  virtual void trackGoogleEvent(const std::string& category, const std::string& action,
                                const std::map<std::string, std::string>& parameters) = 0;
  virtual void setupGoogleCampaign(const std::string& url) = 0;
  // Screens: their tracking identity into the tag-manager data layer, and the screen-view event.
  virtual void putParametersIntoDataLayer(const std::map<std::string, std::string>& parameters) = 0;
  virtual void trackScreenView() = 0;
};

struct AppServices {
  std::shared_ptr<ABTestingClient> abTesting;
  std::shared_ptr<AttributionClient> attribution;
  std::shared_ptr<RatePrompt> ratePrompt;
  std::shared_ptr<UrlCache> urlCache;
  std::shared_ptr<UserTestRecorder> userTestRecorder;
  std::shared_ptr<ConversionPing> conversionPing;
  std::shared_ptr<AdBannerClient> adBanner;
  std::shared_ptr<UpdateCheckClient> updateCheck;
  std::shared_ptr<CrashReporter> crashReporter;
  std::shared_ptr<AppEventsClient> appEvents;
  std::shared_ptr<BackgroundTasks> backgroundTasks;
  std::shared_ptr<ShellTracker> tracker;
};

}  // namespace app
