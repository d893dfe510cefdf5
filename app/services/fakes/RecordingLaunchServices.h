/*
 * Test doubles for the services the launch talks to. Tests set the answer fields first, run the
 * code under test, then compare the recorded lines or counters; both completions here are called
 * synchronously inside the call.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/CrashReporter.h"
#include "app/services/LaunchServices.h"

namespace app {

// Unit-test fakes of the launch services: each keeps its calls as lines.
class RecordingABTestingClient final : public ABTestingClient {
 public:
  // An absent launch URL still records "start " with a trailing space, so a call without a URL
  // shows up as a line of its own.
  void start(const std::optional<std::string>& launchUrl) override { calls.push_back("start " + launchUrl.value_or("")); }
  bool handleUrl(const std::string& url) override {
    calls.push_back("url " + url);
    // The answer comes from `takesUrls`, which is false unless the test sets it, so by default the
    // URL counts as not handled.
    return takesUrls;
  }
  bool takesUrls = false;
  std::vector<std::string> calls;
};

class RecordingConversionTracker final : public ConversionTracker {
 public:
  void reportConversion(const std::string& label, const std::string& value, bool repeatable) override {
    // For example, ("label", "0", false) records "label 0 once".
    calls.push_back(label + " " + value + (repeatable ? " repeatable" : " once"));
  }
  std::vector<std::string> calls;
};

class RecordingAppEventsClient final : public AppEventsClient {
 public:
  void activateApp() override { ++activations; }
  int activations = 0;
};

class RecordingUpdateChecker final : public UpdateChecker {
 public:
  void checkForUpdate(const std::string& currentVersion,
                      std::function<void(std::optional<std::string>)> completion) override {
    checked.push_back(currentVersion);
    // Answers with `newerVersion` as the test set it; left empty, it reports no newer version.
    if (completion) completion(newerVersion);
  }
  std::optional<std::string> newerVersion;
  std::vector<std::string> checked;
};

class RecordingCrashReporter final : public CrashReporter {
 public:
  void install() override { ++installs; }
  void postPendingReports(std::function<void(int)> completion) override {
    ++posts;
    // Always reports zero posted reports, before returning.
    if (completion) completion(0);
  }
  int installs = 0, posts = 0;
};

}  // namespace app
