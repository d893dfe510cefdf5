/*
 * Base fixture for shell tests. SetUp empties the main queue, sets the preferred language to de-CH
 * and writes configuration() as JSON into a temporary folder. makeDelegate picks the device, binds
 * a test driver to the shared window, and builds an AppDelegate from that file and a fresh data
 * folder; its trace hook also calls onStep. launch then runs the launch and lets the driver
 * settle. TearDown undoes this in reverse: it dismisses what is on screen, drops the delegate,
 * drains and empties the queue, and resets the current configuration.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/services/SharingClient.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ScreenEnvironment.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "tests/support/fakes/RecordingServices.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"

namespace shelltest {

// A fresh data folder and configuration, the window of the wanted device, recording services, and a
// delegate whose launch steps land in the same call log as the services' calls ("step:<name>").
class ShellTest : public ::testing::Test {
 protected:
  // Both constants are used only inside configuration(), as the appEvents key and the abTesting
  // key.
  static constexpr const char* kFacebookAppId = "100000000000001";
  static constexpr const char* kAbTestingToken = "Vb3XqLr8NwTz5KcYp1HmSd7GfJa2Ue6P~5580713642";

  void SetUp() override {
    // Work queued by an earlier test must not run in this one.
    platform::MainQueue::shared().clear();
    // Tests that need another language, such as es-ES, set it again before launching.
    platform::DeviceInfo::setPreferredLanguages({"de-CH"});
    configFile_ = config_.path() / "config.json";
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before makeDelegate loads it.
    std::ofstream(configFile_) << configuration().dump(2);
  }

  void TearDown() override {
    // Alerts and popups are removed while the delegate and window still exist.
    dismissEverything();
    delegate_.reset();
    // Runs whatever the dismissals or the delegate's destruction queued, before the queue is
    // emptied for the next test.
    platform::MainQueue::shared().runPending();
    platform::MainQueue::shared().clear();
    // The delegate's start-up can install a process-wide configuration, so the next test starts
    // without it.
    kit::DVConfiguration::resetCurrent();
  }

  static nlohmann::json configuration() {
    return {{"apiKey", "test-key"},
            {"sharedSecret", "test-secret"},
            {"liveBaseUrl", "https://api.kivano.example.test/v1/"},
            {"testBaseUrl", "https://api-test.kivano.example.test/v1/"},
            {"apiVersion", "1.0"},
            {"services",
             {{"abTesting", {{"key", kAbTestingToken}}},
              {"attribution", {{"appToken", "m8wz2hrt5vbe"}, {"environment", "production"}, {"logLevel", 3}}},
              {"rating", {{"appStoreId", "100000001"}}},
              {"userTest", {{"key", "Rk2mTnW8zxCbJq5Ly"}}},
              {"conversion",
               {{"key", "1000000001"}, {"labelPad", "PadLabel0000000000A"}, {"labelPhone", "PhoneLabel000000000"}}},
              {"updateCheck", {{"key", "8d1e4b7a02f95c3e6a1d0b8f47c2e95a"}}},
              {"crashReporting", {{"key", "5e0b7d19a4c38f62e07b1d94c5a28f3e6b0d7c41"}}},
              {"appEvents", {{"key", kFacebookAppId}}}}}};
  }

  // The delegate for a device, not launched yet.
  app::AppDelegate& makeDelegate(const ui::Device& device = ui::Device::phone(), app::RootScreens screens = {}) {
    // The device is set first because the window is read from the shared application afterwards.
    ui::Application::shared()->setDevice(device);
    window_ = &ui::Application::shared()->window();
    driver_ = std::make_unique<ui::testing::Driver>(*window_);
    app::AppDelegate::Environment env;
    env.window = window_;
    env.services = recorder_.services;
    // The configuration file written in SetUp must load, since the result is dereferenced.
    env.configuration = *app::LaunchConfiguration::load(configFile_);
    env.startUp.dataDir = data_.path().string();
    env.startUp.configFile = configFile_.string();
    // Points start-up at a loopback address instead of the live or test URLs in the configuration.
    env.startUp.baseUrl = "http://127.0.0.1:9/v1/";
    env.screens = std::move(screens);
    env.sharing = std::make_shared<app::SharingClient>(app::SharingClient::Dependencies{});
    // The log pointer is copied into the lambda, while onStep is read through this on each call,
    // so onStep can be set after makeDelegate.
    auto log = recorder_.log;
    env.trace = [log, this](const std::string& step) {
      log->add("step:" + step);
      if (onStep) onStep(step);
    };
    // Assigning destroys any earlier delegate.
    delegate_ = std::make_unique<app::AppDelegate>(std::move(env));
    return *delegate_;
  }

  app::AppDelegate& launch(const ui::Device& device = ui::Device::phone(), app::RootScreens screens = {}) {
    auto& delegate = makeDelegate(device, std::move(screens));
    // EXPECT rather than ASSERT: a failed launch is recorded but the driver still runs and the
    // delegate is returned.
    EXPECT_TRUE(delegate.didFinishLaunchingWithOptions({}));
    driver_->runUntilIdle();
    return delegate;
  }

  void dismissEverything() {
    if (!window_) return;
    while (auto* alert = window_->visibleAlertView()) {
      // Handlers are cleared first, so dismissing runs no test or app callbacks.
      alert->onClicked = nullptr;
      alert->onDismissed = nullptr;
      // The loop ends only when no alert is visible, so each dismissal without animation must
      // remove its alert at once.
      alert->dismissWithClickedButtonIndex(-1, false);
    }
    while (window_->popupPresenter().count() > 0) window_->popupPresenter().dismissTop(ui::PopupAnimation::Fade);
    // Lets dismissal work settle before the root controller is dropped.
    if (driver_) driver_->advance(1);
    window_->setRootViewController(nullptr);
  }

  // The launched delegate's screen environment.
  const app::ScreenEnvironmentPtr& env() const { return delegate_->screenEnvironment(); }

  const std::vector<std::string>& calls() const { return recorder_.log->calls; }
  // Comparing two results checks the order of launch steps and service calls in the one log.
  long indexOf(const std::string& prefix) const { return recorder_.log->indexOf(prefix); }

  // Its path becomes the delegate's data folder.
  testsupport::ScopedDataDir data_;
  // The delegate's start-up installs its databases, client and member into this context.
  testsupport::FreshContext context_;
  // Holds config.json, written in SetUp.
  testsupport::TempDir config_;
  std::filesystem::path configFile_;
  app::RecordingServices recorder_;
  // Not owned; the shared application's window, null until makeDelegate, which dismissEverything
  // relies on.
  ui::Window* window_ = nullptr;
  std::unique_ptr<ui::testing::Driver> driver_;
  std::unique_ptr<app::AppDelegate> delegate_;
  // Receives each launch step name without the "step:" prefix, after it is logged.
  std::function<void(const std::string&)> onStep;
};

}  // namespace shelltest
