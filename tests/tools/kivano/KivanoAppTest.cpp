#include <gmock/gmock.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/shell/AppDelegate.h"
#include "platform/DeviceInfo.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "tools/kivano/Options.h"
#include "tools/kivano/KivanoApp.h"
#include "tools/standin/BackendStandin.h"

namespace {

TEST(KivanoOptions, ParsesTheDeviceScaleAndPaths) {
  std::string error;
  auto o = kivano::parseOptions({"--device", "pad", "--scale", "2", "--data-dir", "/tmp/x", "--base-url",
                                 "http://127.0.0.1:8080/", "--language", "fr", "--screenshot", "a.png", "--config", "c.json"},
                                nullptr, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->device.isPad());
  EXPECT_EQ(o->device.scale, 2);
  EXPECT_EQ(o->device.screenSize, (ui::Size{1024, 768})) << "metrics do not change with the scale";
  EXPECT_EQ(o->dataDir, "/tmp/x");
  EXPECT_EQ(o->baseUrl, "http://127.0.0.1:8080/");
  EXPECT_EQ(o->language, "fr");
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_EQ(o->configFile, "c.json");

  // With no words, the second argument alone picks the device, here the pad.
  auto fromEnv = kivano::parseOptions({}, "pad", error);
  ASSERT_TRUE(fromEnv);
  EXPECT_TRUE(fromEnv->device.isPad());
}

TEST(KivanoOptions, ParsesTheUnattendedJobs) {
  std::string error;
  auto o = kivano::parseOptions({"--script", "-", "--script-timeout", "2.5", "--no-animations", "--standin-log", "r.jsonl"},
                                nullptr, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->script, "-");
  EXPECT_EQ(o->scriptTimeoutSeconds, 2.5);
  EXPECT_TRUE(o->noAnimations);
  EXPECT_EQ(o->standinLog, "r.jsonl");
  auto tour = kivano::parseOptions({"--tour", "build/tour"}, nullptr, error);
  ASSERT_TRUE(tour) << error;
  EXPECT_EQ(tour->tour, "build/tour");
  EXPECT_EQ(kivano::parseOptions({}, nullptr, error)->scriptTimeoutSeconds, 20) << "the default bound of a wait";
}

TEST(KivanoOptions, RefusesBadInput) {
  const std::vector<std::vector<std::string>> bad = {
      {"--device", "watch"}, {"--scale", "0"}, {"--scale", "two"}, {"--screenshot"}, {"--fullscreen"},
      {"--script-timeout", "0"}, {"--script-timeout", "soon"}, {"--script", "a", "--tour", "d"},
      {"--screenshot", "a.png", "--script", "-"}, {"--standin-log", "r", "--base-url", "http://127.0.0.1:1/v1/"}};
  for (const auto& args : bad) {
    std::string error;
    // args[0] names the failing case in the message.
    EXPECT_FALSE(kivano::parseOptions(args, nullptr, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// The program's launch: the stand-in on 127.0.0.1, the shell in the window, the data initialised.
class KivanoLaunch : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoLaunch, StartsIntoTheShellAgainstTheStandIn) {
  testsupport::ScopedDataDir data;
  // The launch's start-up installs its databases, client and member into this context.
  testsupport::FreshContext context;
  platform::DeviceInfo::setPreferredLanguages({"de-CH"});
  auto device = *ui::Device::named(GetParam());
  // Emptying the shared main queue first means only this launch's work runs when the driver pumps
  // it.
  platform::MainQueue::shared().clear();
  ui::Application::shared()->setDevice(device);
  auto& window = ui::Application::shared()->window();
  ui::testing::Driver driver(window);
  kivano::Options options;
  options.device = device;
  options.dataDir = data.path().string();
  {
    kivano::KivanoApp app(options);
    std::string error;
    ASSERT_TRUE(app.launch(window, error)) << error;
    // Drains the queued start-up work, then advances the driver by 1 so deferred work also runs
    // before the checks.
    driver.runUntilIdle();
    driver.advance(1);
    EXPECT_EQ(app.baseUrl().rfind("http://127.0.0.1:", 0), 0u) << app.baseUrl();
    ASSERT_NE(app.delegate(), nullptr);
    EXPECT_TRUE(app.delegate()->isDataInitialised());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("preferredBaseUrl"), app.baseUrl());
    auto* split = dynamic_cast<ui::SplitViewController*>(window.rootViewController());
    ASSERT_NE(split, nullptr);
    // Only the pad shows a detail controller beside the list; on the phone it is null.
    EXPECT_EQ(split->detailViewController() != nullptr, device.isPad());
    // The snapshot is named per device, for example kivano-start-pad.
    EXPECT_TRUE(std::filesystem::exists(driver.snapshot(std::string("kivano-start-") + GetParam())));
    window.setRootViewController(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoLaunch, ::testing::Values("phone", "pad"));

long countPings(const standin::BackendStandin& standin, const std::string& host, const std::string& pathPrefix) {
  long n = 0;
  // Counts pings whose host matches exactly and whose path starts with the prefix; each comparison
  // adds 0 or 1.
  for (const auto& ping : standin.pings()) n += ping.host == host && ping.path.rfind(pathPrefix, 0) == 0;
  return n;
}

// The program runs the shell on the local services: the launch's conversion ping and the activation's
// app-events request reach the stand-in (routed there under their own hosts), each once.
TEST(KivanoLocalServices, TheLaunchReachesTheStandInsPingRecorderOnce) {
  testsupport::ScopedDataDir data;
  // The launch's start-up installs its databases, client and member into this context.
  testsupport::FreshContext context;
  platform::DeviceInfo::setPreferredLanguages({"de-CH"});
  platform::MainQueue::shared().clear();
  ui::Application::shared()->setDevice(ui::Device::phone());
  auto& window = ui::Application::shared()->window();
  ui::testing::Driver driver(window);
  kivano::Options options;
  options.dataDir = data.path().string();
  {
    kivano::KivanoApp app(options);
    std::string error;
    ASSERT_TRUE(app.launch(window, error)) << error;
    ASSERT_NE(app.services(), nullptr);
    ASSERT_NE(app.standin(), nullptr);
    const auto& standin = *app.standin();
    const auto arrived = [&] {
      return countPings(standin, "conversion.kivano.example.test", "/conversion/") > 0 &&
             countPings(standin, "appevents.kivano.example.test", "/app-events") > 0;
    };
    // The pings arrive asynchronously, so this polls every 20 ms, pumping the main queue, until
    // both are seen or the shared patience runs out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
    while (!arrived() && std::chrono::steady_clock::now() < deadline) {
      driver.runUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more drain lets work queued by the last arrival finish, so a duplicate ping would show
    // up in the exact counts below.
    driver.runUntilIdle();
    // The narrower prefix checks that the one conversion ping carries that path segment, not just
    // any conversion path.
    EXPECT_EQ(countPings(standin, "conversion.kivano.example.test", "/conversion/1000000001/"), 1);
    EXPECT_EQ(countPings(standin, "appevents.kivano.example.test", "/app-events"), 1);

    // A long session's hits are answered, and only the latest few are kept in the app's memory.
    httplib::Client client("127.0.0.1", standin.port());
    const httplib::Headers headers{{"Host", "stats.kivano.example.test"}};
    for (int i = 0; i < 200; ++i) {
      auto hit = client.Get("/track?n=" + std::to_string(i), headers);
      ASSERT_TRUE(hit);
      ASSERT_EQ(hit->status, 200);
    }
    const auto kept = standin.pings();
    // After 200 hits at most 64 pings are kept, and the last kept one is n=199, so the newest are
    // kept in arrival order.
    EXPECT_LE(kept.size(), 64u);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().query, "n=199");
    window.setRootViewController(nullptr);
  }
}

}  // namespace
