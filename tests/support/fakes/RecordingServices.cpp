/*
 * Implements the recording tracker and background-task fakes and assembles RecordingServices,
 * which wires every fake to one CallLog so a test reads a single ordered record of the shell's
 * calls across services. The tracker logs each call and answers from fields the test sets.
 * Background tasks hand out increasing ids and keep each expiration handler until end or expire.
 */
#include "tests/support/fakes/RecordingServices.h"

#include "tests/support/fakes/RecordingAdBannerClient.h"
#include "tests/support/fakes/RecordingAttributionClient.h"

namespace app {
namespace {

// Builds " k=v" pieces in iteration order, so {a:1, b:2} gives " a=1 b=2"; absent parameters give
// an empty string, and the log line then ends at the action.
std::string joined(const std::optional<Tracker::Parameters>& parameters) {
  std::string text;
  if (parameters)
    for (const auto& [k, v] : *parameters) text += " " + k + "=" + v;
  return text;
}

}  // namespace

void RecordingTracker::enableGoogleTagManager(bool enable, const std::optional<std::string>& previewURL,
                                              std::function<void()> onContainerAvailable) {
  log->add("tracker.googleTagManagerEnable " + std::string(enable ? "YES" : "NO") + " " + previewURL.value_or("nil"));
  // The callback runs synchronously only when containerAvailableAtOnce is set; otherwise it is
  // dropped, not stored.
  if (containerAvailableAtOnce && onContainerAvailable) onContainerAvailable();
}

void RecordingTracker::dispatch(DispatchHandler handler) {
  log->add("tracker.dispatch");
  // Held handlers are stored unrun, so the test decides when, and with which result, the dispatch
  // completes.
  if (holdDispatches) {
    pendingDispatches.push_back(std::move(handler));
    return;
  }
  int result = 0;
  // Queued results are used one per dispatch; a queue of {1} gives the first dispatch 1 and every
  // later one 0.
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

void RecordingTracker::trackEvent(const std::string& category, const std::optional<std::string>& action,
                                  const std::optional<Parameters>& parameters) {
  log->add("tracker.trackEvent " + category + " " + action.value_or("nil") + joined(parameters));
}

void RecordingTracker::trackGoogleEvent(const std::string& category, const std::optional<std::string>& action,
                                        const std::optional<Parameters>& parameters, const SearchPtr& search,
                                        const AdvertPtr& advert) {
  std::string call = "tracker.trackGoogleEvent " + category + " " + action.value_or("nil") + joined(parameters);
  // Search and advert are logged only as present or absent; their contents are not recorded.
  if (search) call += " +search";
  if (advert) call += " +advert";
  log->add(call);
}

void RecordingTracker::putParametersIntoDataLayer(const Parameters& parameters) {
  log->add("tracker.dataLayer" + joined(parameters));
}

void RecordingTracker::trackScreenView() { log->add("tracker.trackScreenView"); }

void RecordingTracker::setupGoogleCampaign(const std::string& url) { log->add("tracker.setupGoogleCampaign " + url); }

BackgroundTasks::TaskId RecordingBackgroundTasks::begin(std::function<void()> expirationHandler) {
  log->add("backgroundTasks.begin");
  // A refused begin is still logged, and it returns kInvalidTask without storing the handler or
  // advancing next.
  if (refuse) return kInvalidTask;
  const TaskId id = next++;
  running[id] = std::move(expirationHandler);
  return id;
}

void RecordingBackgroundTasks::end(TaskId task) {
  log->add("backgroundTasks.end " + std::to_string(task));
  running.erase(task);
  // Ids are appended even for unknown or already ended tasks, so a test can see duplicate ends.
  ended.push_back(task);
}

void RecordingBackgroundTasks::expire(TaskId task) {
  auto it = running.find(task);
  if (it == running.end()) return;
  // The handler is copied before it runs, so it stays valid even if it calls end() and erases its
  // own entry.
  auto handler = it->second;
  if (handler) handler();
}

RecordingServices::RecordingServices() {
  tracker = std::make_shared<RecordingTracker>(log);
  backgroundTasks = std::make_shared<RecordingBackgroundTasks>(log);
  auto ab = std::make_shared<RecordingABTestingClient>(log);
  // The marker pointer is shared with the A/B client, so changing *abTestingMarker changes which
  // URLs the client takes.
  abTestingMarker = ab->marker;
  services.abTesting = ab;
  services.attribution = std::make_shared<RecordingAttributionClient>(log);
  services.ratePrompt = std::make_shared<RecordingRatePrompt>(log);
  services.urlCache = std::make_shared<RecordingUrlCache>(log);
  services.userTestRecorder = std::make_shared<RecordingUserTestRecorder>(log);
  services.conversionPing = std::make_shared<RecordingConversionTracker>(log);
  services.adBanner = std::make_shared<RecordingAdBannerClient>(log);
  services.updateCheck = std::make_shared<RecordingUpdateChecker>(log);
  services.crashReporter = std::make_shared<RecordingCrashReporter>(log);
  services.appEvents = std::make_shared<RecordingAppEventsClient>(log);
  services.backgroundTasks = backgroundTasks;
  services.tracker = tracker;
}

}  // namespace app
