/*
 * Builds and wires the app's third-party service clients, and holds the process-wide current
 * instance. The constructor fills every client the options leave null with a local implementation
 * that shares one ping sender. It then hands the tag manager, sender, attribution and analytics
 * clients to a TrackerManager, and the sharing client and rate prompt report their events back to
 * that tracker. launch() starts the clients in sequence, and openUrl() routes incoming URLs to
 * campaign tracking and A/B testing. current() and setCurrent() guard the shared instance with a
 * mutex.
 */
#include "app/services/Services.h"

#include <chrono>
#include <mutex>

#include "app/services/GTMDataLayer.h"
#include "app/services/HttpPingSender.h"
#include "app/services/LocalAdBannerClient.h"
#include "app/services/LocalCrashReporter.h"
#include "app/services/LocalLaunchServices.h"
#include "app/services/LocalRatePrompt.h"
#include "app/services/LocalUserTestRecorder.h"
#include "kit/logging/DVLogger.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/UrlOpener.h"
#include "app/services/LocalTagManager.h"
#include "app/services/PingAnalyticsClient.h"
#include "app/services/PingAttributionClient.h"
#include "app/services/SharedImageLoader.h"
#include "app/services/SharingClient.h"
#include "app/services/TagManager.h"
#include "app/services/TrackerManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/settings/DVSettings.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"

namespace app {
namespace {

// Both statics are function-local, so they are built on first use whatever the order of static
// initialization across files.
std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Services>& currentServices() {
  static std::shared_ptr<Services> services;
  return services;
}

}  // namespace

Services::Services(Options options) : options_(std::move(options)) {
  // An injected sender is used as is. Only a sender built here is also kept in httpPingSender_, so
  // releasePings() does nothing when the options supplied one.
  if (!options_.pingSender) {
    httpPingSender_ = std::make_shared<HttpPingSender>(platform::http::HttpSession::shared(),
                                                       options_.configuration.connectTo, options_.holdPings);
    options_.pingSender = httpPingSender_;
  }
  dataLayer_ = std::make_shared<GTMDataLayer>(options_.isPad, options_.appShortVersion);
  const auto& c = options_.configuration;
  if (!options_.tagManager) {
    // Without a data directory the path stays empty; the crash reports, sharing outbox and
    // recordings below follow the same rule.
    const auto queueFile = options_.dataDir.empty() ? std::filesystem::path() : options_.dataDir / "TagManagerHits.json";
    options_.tagManager = LocalTagManager::create(c.tagManager, options_.pingSender, queueFile, options_.fileWrites);
  }
  if (!options_.attribution) {
    options_.attribution = std::make_shared<PingAttributionClient>(c.attribution, options_.pingSender);
  }
  if (!options_.analytics) options_.analytics = std::make_shared<PingAnalyticsClient>(c.analytics, options_.pingSender);
  TrackerManager::Dependencies dependencies;
  dependencies.configuration = c;
  dependencies.isPad = options_.isPad;
  dependencies.dataLayer = dataLayer_;
  dependencies.tagManager = options_.tagManager;
  dependencies.pingSender = options_.pingSender;
  dependencies.attribution = options_.attribution;
  dependencies.analytics = options_.analytics;
  dependencies.clock = platform::MainQueue::shared().clock();
  // Language, base URL and live flag are read through lambdas at each use rather than copied now,
  // so later changes to localization or settings reach the tracker.
  dependencies.language = [] { return kit::DVLocalization::sharedLocalization().appLanguageIsoString(); };
  dependencies.backendBaseUrl = [] { return kit::DVSettings::baseURL(); };
  dependencies.netMetrixLive = [] { return kit::DVSettings::isNetMetrixLive(); };
  tracker_ = std::make_shared<TrackerManager>(std::move(dependencies));

  SharingClient::Dependencies sharing;
  sharing.availability = c.sharing;
  if (!options_.dataDir.empty()) sharing.outboxDir = options_.dataDir / "outbox";
  sharing.text = [](const std::string& key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); };
  // The sharing and rating callbacks hold the tracker weakly. They don't keep it alive, and once
  // it is gone their events are dropped silently.
  std::weak_ptr<TrackerManager> tracker = tracker_;
  sharing.track = [tracker](const std::string& category, const std::string& action) {
    if (auto t = tracker.lock()) t->trackEvent(category, action);
  };
  sharing.loadImage = [](const std::string& url, std::function<void(std::optional<std::string>)> done) {
    loadImageAsPng(url, 3, std::move(done));
  };
  sharing_ = std::make_shared<SharingClient>(std::move(sharing));

  const auto& sender = options_.pingSender;
  if (!options_.abTesting) options_.abTesting = std::make_shared<LocalABTestingClient>(c.abTesting, sender);
  if (!options_.conversion) options_.conversion = std::make_shared<LocalConversionTracker>(c.conversion, sender);
  if (!options_.appEvents) options_.appEvents = std::make_shared<LocalAppEventsClient>(c.appEvents, sender);
  if (!options_.updateChecker) options_.updateChecker = std::make_shared<LocalUpdateChecker>(c.updateCheck, sender);
  if (!options_.adBannerClient) options_.adBannerClient = std::make_shared<LocalAdBannerClient>(sender);
  if (!options_.crashReporter) {
    const auto reports = options_.dataDir.empty() ? std::filesystem::path() : options_.dataDir / "CrashReports";
    options_.crashReporter =
        std::make_shared<LocalCrashReporter>(c.crashReporting, sender, reports, options_.appShortVersion);
  }

  LocalRatePrompt::Dependencies rating;
  rating.configuration = c.rating;
  rating.appVersion = options_.appShortVersion;
  // Wall-clock time in seconds since the system clock's epoch, with fractions kept.
  rating.now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  rating.track = [tracker](const std::string& category, const std::string& action) {
    if (auto t = tracker.lock()) t->trackEvent(category, action);
  };
  rating.openUrl = [](const std::string& url) { return ui::UrlOpener::shared().openURL(url); };
  // Without a cancel button the alert numbers its buttons from 0, as the prompt's answers are numbered.
  rating.showAlert = [](const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                        std::function<void(int)> answered) {
    auto alert = std::make_shared<ui::AlertView>(title, message, "", buttons);
    alert->setAccessibilityIdentifier("RatePromptAlert");
    alert->onClicked = [answered = std::move(answered)](ui::AlertView&, int index) { answered(index); };
    alert->show();
  };
  ratePrompt_ = std::make_shared<LocalRatePrompt>(std::move(rating));

  LocalUserTestRecorder::Dependencies recording;
  recording.limits = c.recorder;
  if (!options_.dataDir.empty()) recording.folder = options_.dataDir / "UserTests";
  recording.clock = platform::MainQueue::shared().clock();
  recorder_ = std::make_shared<LocalUserTestRecorder>(std::move(recording));
}

// Does nothing when the options supplied their own ping sender.
void Services::releasePings() {
  if (httpPingSender_) httpPingSender_->release();
}

Services::~Services() = default;

// Relies on the constructor having filled every client pointer, since each is dereferenced without
// a check. Keys and tokens come from the configuration and are passed on even when empty.
void Services::launch(const std::optional<std::string>& launchUrl) {
  const auto& c = options_.configuration;
  options_.abTesting->startWithAPIToken(c.abTesting.key, launchUrl);
  // Only the app token is set; the other AttributionConfig fields keep their defaults.
  options_.attribution->appDidLaunch({.appToken = c.attribution.appToken});
  recorder_->setupWithAppToken(c.userTest.key);
  // The shortcut is enabled on every launch, yet without a user-test key the recorder still
  // ignores it.
  recorder_->setShakeToRecord(true);
  options_.conversion->reportWithConversionID(c.conversion.key,
                                              options_.isPad ? c.conversionLabelPad : c.conversionLabelPhone, "0", false);
  options_.crashReporter->postPendingReports();
  options_.crashReporter->install();
  // The result is only logged, and an empty optional logs nothing.
  options_.updateChecker->checkForUpdate(options_.appShortVersion, [](std::optional<std::string> newer) {
    if (newer) platform::log("An update is available: " + *newer);
  });
}

bool Services::openUrl(const std::string& url) {
  const auto& c = options_.configuration;
  // Example: the app-events key "123" gives the marker "fb123". An empty key gives no marker, so
  // no URL can match it.
  const std::string facebookMarker = c.appEvents.key.empty() ? std::string() : "fb" + c.appEvents.key;
  const std::string abMarker = LocalABTestingClient::markerOfToken(c.abTesting.key);
  const bool marked = (!facebookMarker.empty() && url.find(facebookMarker) != std::string::npos) ||
                      (!abMarker.empty() && url.find(abMarker) != std::string::npos);
  // A URL carrying either marker is not read as a campaign, and neither is an empty one. Every
  // URL, marked or not, still goes to the A/B client, and its answer is returned.
  if (!url.empty() && !marked) tracker_->setupGoogleCampaign(url);
  return options_.abTesting->handleUrl(url);
}

std::shared_ptr<Services> Services::current() {
  // Returns a copy of the pointer taken under the lock, so the caller keeps the instance alive
  // even if setCurrent() replaces it meanwhile.
  std::lock_guard lock(currentMutex());
  return currentServices();
}

void Services::setCurrent(std::shared_ptr<Services> services) {
  std::lock_guard lock(currentMutex());
  // If nothing else holds the previous instance, it is destroyed here while the lock is held.
  currentServices() = std::move(services);
}

}  // namespace app
