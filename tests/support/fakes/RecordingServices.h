#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/BackgroundTasks.h"
#include "app/services/RatePrompt.h"
#include "app/services/Tracker.h"
#include "app/services/UrlCache.h"
#include "app/services/UserTestRecorder.h"
#include "app/shell/AppServices.h"
#include "tests/support/fakes/CallLog.h"
#include "tests/support/fakes/RecordingLaunchServices.h"

namespace app {

// Recording fakes of the services the shell calls. Behaviour a test needs to steer is in the public
// fields of the tracker and the background tasks.
struct RecordingTracker : Tracker {
  explicit RecordingTracker(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void enableGoogleTagManager(bool enable, const std::optional<std::string>& previewURL,
                              std::function<void()> onContainerAvailable) override;
  bool hasTagManager() const override { return tagManager; }
  void dispatch(DispatchHandler handler) override;
  bool handlePreviewURL(const std::string& url) override;
  void trackEvent(const std::string& category, const std::optional<std::string>& action,
                  const std::optional<Parameters>& parameters) override;
  void trackGoogleEvent(const std::string& category, const std::optional<std::string>& action,
                        const std::optional<Parameters>& parameters, const SearchPtr& search,
                        const AdvertPtr& advert) override;
  void setupGoogleCampaign(const std::string& url) override;
  void putParametersIntoDataLayer(const Parameters& parameters) override;
  void trackScreenView() override;

  std::shared_ptr<CallLog> log;
  bool tagManager = true;
  bool previewTakes = false;
  bool containerAvailableAtOnce = true;
  // Results handed to the dispatches in turn (0 once they run out); with holdDispatches the handlers wait
  // in pendingDispatches until a test calls them.
  std::deque<int> dispatchResults;
  bool holdDispatches = false;
  std::vector<DispatchHandler> pendingDispatches;
};

struct RecordingBackgroundTasks : BackgroundTasks {
  explicit RecordingBackgroundTasks(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  TaskId begin(std::function<void()> expirationHandler) override;
  void end(TaskId task) override;
  // Runs the expiration handler of a running task, as the system does when time is up.
  void expire(TaskId task);

  std::shared_ptr<CallLog> log;
  bool refuse = false;
  TaskId next = 1;
  std::map<TaskId, std::function<void()>> running;
  std::vector<TaskId> ended;
};

struct RecordingRatePrompt : RatePrompt {
  explicit RecordingRatePrompt(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void setAppStoreID(const std::string& id) override { log->add("ratePrompt.setAppStoreID " + id); }
  void setDebug(bool debug) override { log->add(std::string("ratePrompt.setDebug ") + (debug ? "YES" : "NO")); }
  void appLaunched(bool) override { log->add("ratePrompt.appLaunched"); }
  void appEnteredForeground(bool) override { log->add("ratePrompt.appEnteredForeground"); }
  std::shared_ptr<CallLog> log;
};

struct RecordingUrlCache : UrlCache {
  explicit RecordingUrlCache(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void configure(std::size_t memory, std::size_t disk) override {
    log->add("urlCache.configure " + std::to_string(memory) + " " + std::to_string(disk));
  }
  void removeAllCachedResponses() override { log->add("urlCache.removeAllCachedResponses"); }
  std::shared_ptr<CallLog> log;
};

struct RecordingUserTestRecorder : UserTestRecorder {
  explicit RecordingUserTestRecorder(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void setupWithAppToken(const std::string& token) override { log->add("userTestRecorder.setup " + token); }
  void setShakeToRecord(bool enabled) override {
    log->add(std::string("userTestRecorder.setShakeToRecord ") + (enabled ? "YES" : "NO"));
  }
  std::shared_ptr<CallLog> log;
};

// All services of the shell as recorders writing to one log; the tracker and the background tasks are
// also at hand typed.
struct RecordingServices {
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<RecordingTracker> tracker;
  std::shared_ptr<RecordingBackgroundTasks> backgroundTasks;
  AppServices services;
  // The A/B-testing client takes URLs that contain this text.
  std::shared_ptr<std::string> abTestingMarker;

  RecordingServices();
};

}  // namespace app
