#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppServices.h"

namespace app {

// One list of calls shared by all recording services, in the order they were made ("service.call args").
struct CallLog {
  std::vector<std::string> calls;
  void add(std::string call) { calls.push_back(std::move(call)); }
  // Position of the first call that starts with the prefix, or -1.
  long indexOf(const std::string& prefix) const;
  bool contains(const std::string& prefix) const { return indexOf(prefix) >= 0; }
  long countOf(const std::string& prefix) const;
};

// Services that only record what they are asked (tests, and the app until the local services are in).
// Behaviour a test needs to steer is in the public fields of the tracker and the background tasks.
struct RecordingTracker : ShellTracker {
  explicit RecordingTracker(std::shared_ptr<CallLog> log) : log(std::move(log)) {}
  void googleTagManagerEnable(bool enable, const std::optional<std::string>& previewURL,
                              std::function<void()> onContainerAvailable) override;
  bool hasTagManager() const override { return tagManager; }
  void dispatch(DispatchHandler handler) override;
  bool handlePreviewURL(const std::string& url) override;
  void trackGoogleEvent(const std::string& category, const std::string& action,
                        const std::map<std::string, std::string>& parameters) override;
  void setupGoogleCampaign(const std::string& url) override;
  void putParametersIntoDataLayer(const std::map<std::string, std::string>& parameters) override;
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
  explicit RecordingBackgroundTasks(std::shared_ptr<CallLog> log) : log(std::move(log)) {}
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

// All services as recorders writing to one log; the tracker and background tasks are also returned typed.
struct RecordingServices {
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<RecordingTracker> tracker;
  std::shared_ptr<RecordingBackgroundTasks> backgroundTasks;
  AppServices services;
  // The A/B-testing client takes URLs that contain this text.
  std::shared_ptr<std::string> abTestingMarker = std::make_shared<std::string>("optly");

  RecordingServices();
};

}  // namespace app
