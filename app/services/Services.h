#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/services/ServiceConfiguration.h"

namespace platform {
class SerialQueue;
}

namespace app {

class ABTestingClient;
class AdBannerClient;
class AnalyticsClient;
class AppEventsClient;
class ConversionTracker;
class CrashReporter;
class LocalRatePrompt;
class UpdateChecker;
class LocalUserTestRecorder;
class AttributionClient;
class GTMDataLayer;
class PingSender;
class SharingClient;
class HttpPingSender;
class TagManager;
class TrackerManager;

// The root of the shell's services for one process: configuration, the data layer, the ping sender
// and the service clients built on them. Made by the shell's start-up (tests make one per test); the
// classic shared accessors (GTMDataLayer::sharedDataLayer, TrackerManager::sharedTracker, ...) are
// shims over the installed one. Main thread.
class Services {
 public:
  struct Options {
    ServiceConfiguration configuration;
    bool isPad = false;
    std::string appShortVersion;
    std::filesystem::path dataDir;              // queued hits, outbox, crash reports
    // Where the queued hits' file is written (the program's background queue); null: at once, on the
    // main thread.
    platform::SerialQueue* fileWrites = nullptr;
    std::shared_ptr<PingSender> pingSender;     // null: HTTP through the shared session
    // With the HTTP sender above: pings wait for releasePings() (the program sends the launch's pings
    // once its first frame is drawn).
    bool holdPings = false;
    // Null: the local implementations over the ping sender and the data folder.
    std::shared_ptr<TagManager> tagManager;
    std::shared_ptr<AttributionClient> attribution;
    std::shared_ptr<AnalyticsClient> analytics;
    std::shared_ptr<ABTestingClient> abTesting;
    std::shared_ptr<ConversionTracker> conversion;
    std::shared_ptr<AppEventsClient> appEvents;
    std::shared_ptr<UpdateChecker> updateChecker;
    std::shared_ptr<CrashReporter> crashReporter;
    std::shared_ptr<AdBannerClient> adBannerClient;
  };

  explicit Services(Options options);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Sends the pings held since the start (Options::holdPings) and every later one at once.
  void releasePings();

  static std::shared_ptr<Services> current();
  static void setCurrent(std::shared_ptr<Services> services);

  const ServiceConfiguration& configuration() const { return options_.configuration; }
  bool isPad() const { return options_.isPad; }
  const std::filesystem::path& dataDir() const { return options_.dataDir; }
  const std::shared_ptr<GTMDataLayer>& dataLayer() const { return dataLayer_; }
  const std::shared_ptr<PingSender>& pingSender() const { return options_.pingSender; }
  const std::shared_ptr<TagManager>& tagManager() const { return options_.tagManager; }
  const std::shared_ptr<AttributionClient>& attribution() const { return options_.attribution; }
  const std::shared_ptr<TrackerManager>& tracker() const { return tracker_; }
  const std::shared_ptr<SharingClient>& sharing() const { return sharing_; }
  const std::shared_ptr<ABTestingClient>& abTesting() const { return options_.abTesting; }
  const std::shared_ptr<ConversionTracker>& conversion() const { return options_.conversion; }
  const std::shared_ptr<AppEventsClient>& appEvents() const { return options_.appEvents; }
  const std::shared_ptr<CrashReporter>& crashReporter() const { return options_.crashReporter; }
  const std::shared_ptr<UpdateChecker>& updateChecker() const { return options_.updateChecker; }
  const std::shared_ptr<AdBannerClient>& adBannerClient() const { return options_.adBannerClient; }
  const std::shared_ptr<LocalRatePrompt>& ratePrompt() const { return ratePrompt_; }
  const std::shared_ptr<LocalUserTestRecorder>& userTestRecorder() const { return recorder_; }

  // The launch's outside services, in the launch's order: A/B testing with the launch URL, the
  // attribution session, the user-test recorder's token, the conversion ping (not repeatable), the
  // crash reports of an earlier run posted and the handler installed, the update check.
  void launch(const std::optional<std::string>& launchUrl);
  // A URL handed to the app: the campaign hit unless it carries the Facebook or A/B-testing marker;
  // true when the A/B-testing client took it.
  bool openUrl(const std::string& url);

 private:
  Options options_;
  std::shared_ptr<HttpPingSender> httpPingSender_;  // when the services made their own sender
  std::shared_ptr<GTMDataLayer> dataLayer_;
  std::shared_ptr<TrackerManager> tracker_;
  std::shared_ptr<SharingClient> sharing_;
  std::shared_ptr<LocalRatePrompt> ratePrompt_;
  std::shared_ptr<LocalUserTestRecorder> recorder_;
};

}  // namespace app
