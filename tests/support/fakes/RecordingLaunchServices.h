/*
 * Provides recording fakes for the A/B-testing, conversion, app-events, update-check and
 * crash-reporting services. Each takes a CallLog at construction, so fakes built with one log
 * record into a single ordered list, while a default-constructed fake gets a log of its own. None
 * does real work: completions run synchronously inside the call, before it returns, with values
 * the test sets in public fields or with fixed ones.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/CrashReporter.h"
#include "app/services/LaunchServices.h"
#include "tests/support/fakes/CallLog.h"

namespace app {

// Unit-test fakes of the launch services: each writes its calls into a log ("service.call args").

// Takes the URLs that contain the marker (none when it is empty).
class RecordingABTestingClient final : public ABTestingClient {
 public:
  explicit RecordingABTestingClient(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void startWithAPIToken(const std::string& token, const std::optional<std::string>& launchUrl) override {
    // An absent launch URL is written as nil, so "abTesting.start T nil" tells a launch without a
    // URL apart from one with a URL.
    log->add("abTesting.start " + token + " " + launchUrl.value_or("nil"));
  }
  bool handleUrl(const std::string& url) override {
    log->add("abTesting.handleOpenURL " + url);
    // The marker is held through a shared pointer, so whoever holds the same pointer can change or
    // empty it after construction; every URL is logged, whether it is taken or not.
    return !marker->empty() && url.find(*marker) != std::string::npos;
  }
  std::shared_ptr<CallLog> log;
  std::shared_ptr<std::string> marker = std::make_shared<std::string>("optly");
};

class RecordingConversionTracker final : public ConversionTracker {
 public:
  explicit RecordingConversionTracker(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void reportWithConversionID(const std::string& id, const std::string& label, const std::string& value,
                              bool repeatable) override {
    // Booleans are logged as YES or NO; repeatable false ends the line with " NO".
    log->add("conversionPing.report " + id + " " + label + " " + value + " " + (repeatable ? "YES" : "NO"));
  }
  std::shared_ptr<CallLog> log;
};

class RecordingAppEventsClient final : public AppEventsClient {
 public:
  explicit RecordingAppEventsClient(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void setDefaultAppID(const std::string& id) override { log->add("appEvents.setDefaultAppID " + id); }
  void activateApp() override { log->add("appEvents.activateApp"); }
  std::shared_ptr<CallLog> log;
};

// A version check answers `newerVersion` at once.
class RecordingUpdateChecker final : public UpdateChecker {
 public:
  explicit RecordingUpdateChecker(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void configureWithIdentifier(const std::string& id) override { log->add("updateCheck.configure " + id); }
  void setUpdateManagerDisabled(bool disabled) override {
    log->add(std::string("updateCheck.setUpdateManagerDisabled ") + (disabled ? "YES" : "NO"));
  }
  void setCrashManagerStatus(int status) override { log->add("updateCheck.setCrashManagerStatus " + std::to_string(status)); }
  void startManager() override { log->add("updateCheck.startManager"); }
  void checkForUpdate(const std::string& currentVersion,
                      std::function<void(std::optional<std::string>)> completion) override {
    log->add("updateCheck.checkForUpdate " + currentVersion);
    // The completion runs before checkForUpdate returns and gets nullopt unless the test set
    // newerVersion; a null completion is skipped, but the call is still logged.
    if (completion) completion(newerVersion);
  }
  std::shared_ptr<CallLog> log;
  std::optional<std::string> newerVersion;
};

// Reports are taken at once: none are pending.
class RecordingCrashReporter final : public CrashReporter {
 public:
  explicit RecordingCrashReporter(std::shared_ptr<CallLog> log = std::make_shared<CallLog>()) : log(std::move(log)) {}
  void startWithAPIKey(const std::string& key) override { log->add("crashReporter.start " + key); }
  void install() override { log->add("crashReporter.install"); }
  void postPendingReports(std::function<void(int)> completion) override {
    log->add("crashReporter.postPendingReports");
    // The count 0 is passed synchronously, after the call is logged.
    if (completion) completion(0);
  }
  std::shared_ptr<CallLog> log;
};

}  // namespace app
