#include "app/shell/RecordingServices.h"

namespace app {

// rfind with position 0 matches only at the start of a call. Example: with calls
// "tracker.dispatch" and "tracker.trackScreenView", "tracker.track" gives 1. An empty prefix gives
// 0, or -1 on an empty log.
long CallLog::indexOf(const std::string& prefix) const {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
  return -1;
}

long CallLog::countOf(const std::string& prefix) const {
  long n = 0;
  // Uses the same start-of-string test as indexOf.
  for (const auto& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

void RecordingTracker::googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                                              std::function<void()> onContainerAvailable) {
  // A missing preview URL is written as "nil", for example "tracker.googleTagManagerEnable YES
  // nil".
  log->add("tracker.googleTagManagerEnable " + std::string(enable ? "YES" : "NO") + " " + previewURL.value_or("nil"));
  // The callback runs synchronously, inside this call, and only when containerAvailableAtOnce is
  // set.
  if (containerAvailableAtOnce && onContainerAvailable) onContainerAvailable();
}

void RecordingTracker::dispatch(DispatchHandler handler) {
  // Logged before the hold check, so held dispatches still show in the log.
  log->add("tracker.dispatch");
  if (holdDispatches) {
    pendingDispatches.push_back(std::move(handler));
    return;
  }
  int result = 0;
  // Results are taken in order from the front. With dispatchResults {2}, the first dispatch gets 2
  // and each later one gets 0.
  if (!dispatchResults.empty()) {
    result = dispatchResults.front();
    dispatchResults.pop_front();
  }
  if (handler) handler(result);
}

bool RecordingTracker::handlePreviewURL(const std::string& url) {
  log->add("tracker.handlePreviewURL " + url);
  return previewTakes;
}

void RecordingTracker::trackGoogleEvent(const std::string& category, const std::string& action,
                                        const std::map<std::string, std::string>& parameters) {
  std::string call = "tracker.trackGoogleEvent " + category + " " + action;
  // std::map walks its keys in sorted order, so {b=2, a=1} is logged as "a=1 b=2" whatever the
  // insertion order.
  for (const auto& [k, v] : parameters) call += " " + k + "=" + v;
  log->add(call);
}

void RecordingTracker::putParametersIntoDataLayer(const std::map<std::string, std::string>& parameters) {
  std::string call = "tracker.dataLayer";
  for (const auto& [k, v] : parameters) call += " " + k + "=" + v;
  log->add(call);
}

void RecordingTracker::trackScreenView() { log->add("tracker.trackScreenView"); }

void RecordingTracker::setupGoogleCampaign(const std::string& url) { log->add("tracker.setupGoogleCampaign " + url); }

BackgroundTasks::TaskId RecordingBackgroundTasks::begin(std::function<void()> expirationHandler) {
  log->add("backgroundTasks.begin");
  // A refusal is still logged, but no handler is stored and no id is used up.
  if (refuse) return kInvalidTask;
  // Ids count up from next, which starts at 1.
  const TaskId id = next++;
  running[id] = std::move(expirationHandler);
  return id;
}

void RecordingBackgroundTasks::end(TaskId task) {
  log->add("backgroundTasks.end " + std::to_string(task));
  // An unknown id is ignored by the map but is still logged and added to ended.
  running.erase(task);
  ended.push_back(task);
}

void RecordingBackgroundTasks::expire(TaskId task) {
  auto it = running.find(task);
  if (it == running.end()) return;
  // Copied before the call, so a handler that calls end, which erases its own map entry, does not
  // destroy the function while it runs.
  auto handler = it->second;
  if (handler) handler();
}

namespace {

// The log field is filled by make, not by a constructor.
struct Recorder {
  std::shared_ptr<CallLog> log;
  void add(std::string call) const { log->add(std::move(call)); }
};

struct RecordingABTesting : ABTestingClient, Recorder {
  // Shared with RecordingServices::abTestingMarker, so a test that changes that string after
  // construction changes what this client takes.
  std::shared_ptr<std::string> marker;
  void startWithAPIToken(const std::string& token, const LaunchOptions& options) override {
    add("abTesting.start " + token + " " + options.url.value_or("nil"));
  }
  bool handleOpenURL(const std::string& url) override {
    add("abTesting.handleOpenURL " + url);
    // An empty marker makes every URL be rejected.
    return !marker->empty() && url.find(*marker) != std::string::npos;
  }
};

struct RecordingAttribution : AttributionClient, Recorder {
  void appDidLaunch(const AttributionConfig& c) override {
    add("attribution.appDidLaunch " + c.appToken + " " + c.environment + " " + std::to_string(c.logLevel));
  }
  void appWillOpenUrl(const std::string& url) override { add("attribution.appWillOpenUrl " + url); }
};

struct RecordingRatePrompt : RatePrompt, Recorder {
  void setAppStoreID(const std::string& id) override { add("ratePrompt.setAppStoreID " + id); }
  void setDebug(bool debug) override { add(std::string("ratePrompt.setDebug ") + (debug ? "YES" : "NO")); }
  // The flag is ignored: only the call is logged.
  void appLaunched(bool) override { add("ratePrompt.appLaunched"); }
  void appEnteredForeground(bool) override { add("ratePrompt.appEnteredForeground"); }
};

struct RecordingUrlCache : UrlCache, Recorder {
  void configure(std::size_t memory, std::size_t disk) override {
    add("urlCache.configure " + std::to_string(memory) + " " + std::to_string(disk));
  }
  void removeAllCachedResponses() override { add("urlCache.removeAllCachedResponses"); }
};

struct RecordingUserTestRecorder : UserTestRecorder, Recorder {
  void setupWithAppToken(const std::string& token) override { add("userTestRecorder.setup " + token); }
  void setShakeToRecord(bool enabled) override {
    add(std::string("userTestRecorder.setShakeToRecord ") + (enabled ? "YES" : "NO"));
  }
};

struct RecordingConversionPing : ConversionPing, Recorder {
  void reportWithConversionID(const std::string& id, const std::string& label, const std::string& value,
                              bool repeatable) override {
    add("conversionPing.report " + id + " " + label + " " + value + " " + (repeatable ? "YES" : "NO"));
  }
};

struct RecordingAdBanner : AdBannerClient, Recorder {
  void setLoggingLevel(int level) override { add("adBanner.setLoggingLevel " + std::to_string(level)); }
};

struct RecordingUpdateCheck : UpdateCheckClient, Recorder {
  void configureWithIdentifier(const std::string& id) override { add("updateCheck.configure " + id); }
  void setUpdateManagerDisabled(bool disabled) override {
    add(std::string("updateCheck.setUpdateManagerDisabled ") + (disabled ? "YES" : "NO"));
  }
  void setCrashManagerStatus(int status) override { add("updateCheck.setCrashManagerStatus " + std::to_string(status)); }
  void startManager() override { add("updateCheck.startManager"); }
};

struct RecordingCrashReporter : CrashReporter, Recorder {
  void startWithAPIKey(const std::string& key) override { add("crashReporter.start " + key); }
};

struct RecordingAppEvents : AppEventsClient, Recorder {
  void setDefaultAppID(const std::string& id) override { add("appEvents.setDefaultAppID " + id); }
  void activateApp() override { add("appEvents.activateApp"); }
};

// Sets log after default construction, because the recorder structs have no constructor that takes
// it.
template <class T>
std::shared_ptr<T> make(const std::shared_ptr<CallLog>& log) {
  auto t = std::make_shared<T>();
  t->log = log;
  return t;
}

}  // namespace

RecordingServices::RecordingServices() {
  // log was already made by its default member initializer, so every recorder shares the one
  // CallLog.
  tracker = std::make_shared<RecordingTracker>(log);
  backgroundTasks = std::make_shared<RecordingBackgroundTasks>(log);
  auto ab = make<RecordingABTesting>(log);
  ab->marker = abTestingMarker;
  services.abTesting = ab;
  services.attribution = make<RecordingAttribution>(log);
  services.ratePrompt = make<RecordingRatePrompt>(log);
  services.urlCache = make<RecordingUrlCache>(log);
  services.userTestRecorder = make<RecordingUserTestRecorder>(log);
  services.conversionPing = make<RecordingConversionPing>(log);
  services.adBanner = make<RecordingAdBanner>(log);
  services.updateCheck = make<RecordingUpdateCheck>(log);
  services.crashReporter = make<RecordingCrashReporter>(log);
  services.appEvents = make<RecordingAppEvents>(log);
  // The same objects as the typed fields, so steering those fields changes what the app's services
  // do.
  services.backgroundTasks = backgroundTasks;
  services.tracker = tracker;
}

}  // namespace app
