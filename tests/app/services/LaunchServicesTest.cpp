#include "app/services/LocalLaunchServices.h"

#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "app/services/HttpPingSender.h"
#include "app/services/LocalRatePrompt.h"
#include "app/services/LocalUserTestRecorder.h"
#include "platform/UserDefaults.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

// Builds a plain-http endpoint with the given host and key; the tests find each ping again by that
// host.
ServiceConfiguration::Keyed keyed(const std::string& host, const std::string& key) {
  ServiceConfiguration::Keyed k;
  k.endpoint.scheme = "http";
  k.endpoint.host = host;
  k.key = key;
  return k;
}

class LaunchServicesTest : public servicestest::StandinPingTest {
 protected:
  testsupport::ScopedDataDir dataDir_;
};

// The program holds the launch's pings until its first frame: none leaves before release(), all leave
// after it, as background transfers a settled screen does not wait for.
TEST_F(LaunchServicesTest, AHeldSenderKeepsItsPingsUntilReleased) {
  HttpPingSender sender(platform::http::HttpSession::shared(), "127.0.0.1:" + std::to_string(server_->port()),
                        /*held=*/true);
  std::atomic<int> answered{0};
  auto ping = [&](const std::string& host) {
    platform::http::HttpRequest request;
    request.url = "http://" + host + "/launch";
    request.headers["Connection"] = "close";
    sender.send(std::move(request), [&answered](const platform::http::HttpResponse& r) {
      if (r.status == 200) ++answered;
    });
  };
  ping("attribution.example.test");
  ping("conversion.example.test");
  // What the two calls queued has run: a transfer handed to the session would count from then until its
  // completion returned, and one already done would have reached the server.
  bool marked = false;
  // The main queue runs posts in order, so once this marker has run, whatever the two sends queued
  // before it has run too.
  platform::MainQueue::shared().post([&marked] { marked = true; });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&marked] { return marked; }, testsupport::kPatienceSeconds));
  EXPECT_TRUE(server_->pings().empty());
  // Nothing reached the session, so the held requests wait inside the sender itself.
  EXPECT_EQ(platform::http::HttpSession::shared().activeCount(), 0u) << "held, not queued in the session";

  sender.release();
  // Released pings are background transfers, so none counts as foreground.
  EXPECT_EQ(platform::http::HttpSession::shared().foregroundCount(), 0u) << "pings are background transfers";
  ping("updates.example.test");  // after the release a ping leaves at once
  sender.release();              // a second release changes nothing
  const auto pings = waitForPings(3);
  ASSERT_EQ(pings.size(), 3u);
  for (const char* host : {"attribution.example.test", "conversion.example.test", "updates.example.test"})
    EXPECT_TRUE(servicestest::findPing(pings, host, "/launch")) << host;
  EXPECT_EQ(answered.load(), 3);
}

TEST_F(LaunchServicesTest, ABTestingStartsOnceAndTakesOnlyItsMarkedUrls) {
  const std::string token = "Vb3XqLr8NwTz5KcYp1HmSd7GfJa2Ue6P~5580713642";
  // The expected marker is "optly" followed by the number after the token's tilde; a token without
  // such a part gives an empty marker.
  EXPECT_EQ(LocalABTestingClient::markerOfToken(token), "optly5580713642");
  EXPECT_EQ(LocalABTestingClient::markerOfToken("no-project"), "");
  LocalABTestingClient client(keyed("abtest.example.test", token), sender_);
  client.startWithAPIToken(token, "kivano://start");
  // Only URLs whose scheme is the token's marker are taken; the app's own scheme is left to
  // others.
  EXPECT_FALSE(client.handleUrl("kivano://open?utm_source=x"));
  EXPECT_TRUE(client.handleUrl("optly5580713642://preview?token=1"));
  const auto pings = waitForPings(2);
  ASSERT_EQ(pings.size(), 2u);
  const auto start = servicestest::findPing(pings, "abtest.example.test", "/ab/start");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->header("X-Api-Token"), token);
  EXPECT_EQ(nlohmann::json::parse(start->body)["url"], "kivano://start");
  // The token travels only in the X-Api-Token header.
  EXPECT_EQ(start->query, "") << "no token in the URL";
  EXPECT_TRUE(servicestest::findPing(pings, "abtest.example.test", "/ab/preview"));
}

TEST_F(LaunchServicesTest, ConversionPingThatIsNotRepeatableLeavesOncePerInstall) {
  LocalConversionTracker tracker(keyed("conversion.example.test", "1234567890"), sender_);
  // Its arguments are the conversion id, the label, the value "0" and repeatable set to false.
  tracker.reportWithConversionID("1234567890", "AbCdEfGhIjKlMnOpQrS", "0", false);
  waitForPings(1);
  // The sent flag is stored under a key of id and label; waiting for it keeps the second call from
  // racing the first one's completion.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil(
      [] { return platform::UserDefaults::standard().boolForKey("ConversionReported.1234567890.AbCdEfGhIjKlMnOpQrS"); },
      10));
  // With the flag set, this call sends nothing, which the single recorded ping below proves.
  tracker.reportWithConversionID("1234567890", "AbCdEfGhIjKlMnOpQrS", "0", false);
  drain();
  const auto pings = server_->pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].path, "/conversion/1234567890/");
  EXPECT_EQ(pings[0].query, "label=AbCdEfGhIjKlMnOpQrS&value=0");
}

TEST_F(LaunchServicesTest, AppEventsAndUpdateCheckTalkToTheirHosts) {
  LocalAppEventsClient events(keyed("appevents.example.test", "123456789012345"), sender_);
  events.activateApp();
  waitForPings(1);
  const auto activation = servicestest::findPing(server_->pings(), "appevents.example.test", "/app-events");
  ASSERT_TRUE(activation);
  EXPECT_EQ(nlohmann::json::parse(activation->body),
            (nlohmann::json{{"event", "activate_app"}, {"appId", "123456789012345"}}));

  LocalUpdateChecker checker(keyed("updates.example.test", "app-1"), sender_);
  standin::ScriptedReply latest;
  latest.body = R"({"version":"3.10"})";
  server_->scriptPing("GET", "/apps/app-1/latest", latest);
  std::vector<std::optional<std::string>> answers;
  for (const char* current : {"3.9", "3.10", "4"}) {
    checker.checkForUpdate(current, [&answers](std::optional<std::string> v) { answers.push_back(v); });
  }
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return answers.size() == 3; }, testsupport::kPatienceSeconds));
  int newer = 0;
  for (const auto& a : answers) newer += a == std::optional<std::string>("3.10") ? 1 : 0;
  // Compared by number per part: 3.10 is newer than 3.9 because 10 > 9, so only the 3.9 check gets
  // "3.10"; "3.0" equals "3".
  EXPECT_EQ(newer, 1) << "only 3.9 is older than 3.10";
  EXPECT_EQ(LocalUpdateChecker::compareVersions("3.10", "3.9"), 1);
  EXPECT_EQ(LocalUpdateChecker::compareVersions("3.0", "3"), 0);
}

class RatePromptTest : public ::testing::Test {
 protected:
  std::unique_ptr<LocalRatePrompt> prompt() {
    LocalRatePrompt::Dependencies d;
    // The prompt needs 3 uses and 2 days, and "remind later" waits 1 day.
    d.configuration.usesUntilPrompt = 3;
    d.configuration.daysUntilPrompt = 2;
    d.configuration.daysBeforeReminding = 1;
    d.configuration.ratingUrl = "https://www.kivano.example.test/rate";
    d.appVersion = "3.4";
    d.defaults = &defaults_;
    // The clock reads now_ through this lambda, so a test moves time just by changing now_.
    d.now = [this] { return now_; };
    d.showAlert = [this](const std::string&, const std::string&, const std::vector<std::string>& buttons,
                         std::function<void(int)> answered) {
      ++alerts_;
      EXPECT_EQ(buttons.size(), 3u);
      // The answer callback is kept so the test can pick a button later by its index.
      answer_ = std::move(answered);
    };
    d.track = [this](const std::string& category, const std::string& action) { events_.push_back(category + "/" + action); };
    d.openUrl = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    return std::make_unique<LocalRatePrompt>(std::move(d));
  }

  testsupport::ScopedDataDir dataDir_;
  platform::UserDefaults defaults_{dataDir_.path() / "defaults.json"};
  double now_ = 1'000'000;
  int alerts_ = 0;
  std::function<void(int)> answer_;
  std::vector<std::string> events_, opened_;
};

TEST_F(RatePromptTest, AsksOnceUsesAndDaysAreReachedAndRecordsEachAnswer) {
  auto p = prompt();
  p->appLaunched(true);
  p->appEnteredForeground(true);
  p->appEnteredForeground(true);
  // The launch and two foregrounds make three uses, but no time has passed since the first launch.
  EXPECT_EQ(alerts_, 0) << "three uses but not yet two days";
  now_ += 2 * 86400;
  p->appEnteredForeground(true);
  ASSERT_EQ(alerts_, 1);
  // The fourth use, two days later, meets both thresholds.
  EXPECT_EQ(defaults_.integerForKey(LocalRatePrompt::kUseCount), 4);

  answer_(LocalRatePrompt::kRemindLater);
  // "Remind later" stores the time of the answer, so the next prompt waits a day from then.
  EXPECT_EQ(defaults_.doubleForKey(LocalRatePrompt::kReminderRequestDate), now_);
  p->appEnteredForeground(true);
  EXPECT_EQ(alerts_, 1) << "reminded only after a day";
  now_ += 86400;
  p->appEnteredForeground(true);
  ASSERT_EQ(alerts_, 2);
  answer_(LocalRatePrompt::kDecline);
  now_ += 30 * 86400;
  p->appEnteredForeground(true);
  EXPECT_EQ(alerts_, 2) << "never again after a no";
  EXPECT_EQ(events_, (std::vector<std::string>{"app_Interaction_PI-Static/Ratenudge_Maybe",
                                               "app_Interaction_PI-Static/Ratenudge_No"}));

  // A new version counts anew; rating opens the page.
  defaults_.setString(LocalRatePrompt::kCurrentVersion, "3.3");
  p->appLaunched(true);
  EXPECT_FALSE(defaults_.boolForKey(LocalRatePrompt::kDeclined));
  // With debug on, the alert comes at this foreground even though the counts have just restarted.
  p->setDebug(true);
  p->appEnteredForeground(true);
  ASSERT_EQ(alerts_, 3);
  answer_(LocalRatePrompt::kRate);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://www.kivano.example.test/rate"});
  EXPECT_EQ(events_.back(), "app_Interaction_PI-Static/Ratenudge_Yes");
  // An index other than the three buttons records nothing and opens nothing.
  answer_(7);
  EXPECT_EQ(events_.size(), 3u) << "another index does nothing";
}

TEST(UserTestRecorderTest, ShortcutRecordsFramesBoundedInCountAndTime) {
  testsupport::ScopedDataDir dataDir;
  auto clock = std::make_shared<platform::ManualClock>(0);
  // The main queue and the recorder share one manual clock, so advancing it both fires the frame
  // timer and ages the recording.
  platform::MainQueue::shared().setClock(clock);
  LocalUserTestRecorder::Dependencies d;
  d.limits.maxFrames = 3;
  d.limits.maxSeconds = 60;
  d.limits.frameInterval = 0.5;
  d.folder = dataDir.path() / "UserTests";
  d.captureFramePng = [] { return std::optional<std::string>("\x89PNG frame"); };
  d.clock = clock;
  auto recorder = std::make_shared<LocalUserTestRecorder>(d);
  recorder->handleShortcut();
  // Without an app token the shortcut does nothing.
  EXPECT_FALSE(recorder->isRecording()) << "no token, no recording";
  recorder->setupWithAppToken("Rk2mTnW8zxCbJq5Ly");
  // The shortcut starts a recording only once shake-to-record is on.
  recorder->setShakeToRecord(true);
  recorder->handleShortcut();
  ASSERT_TRUE(recorder->isRecording());
  // Ten ticks of 0.5 s give 5 s, far past the 3-frame bound, so the count stops the recording.
  for (int i = 0; i < 10; ++i) {
    clock->advance(0.5);
    platform::MainQueue::shared().runPending();
  }
  EXPECT_EQ(recorder->framesSaved(), 3);
  EXPECT_FALSE(recorder->isRecording());
  // Frames are numbered from 1 with five digits, so the third is frame-00003.png and no fourth one
  // exists.
  EXPECT_TRUE(std::filesystem::exists(recorder->currentFolder() / "frame-00003.png"));
  EXPECT_FALSE(std::filesystem::exists(recorder->currentFolder() / "frame-00004.png"));

  // Bounded in time too, and the shortcut stops a running recording.
  auto timed = d;
  timed.limits.maxFrames = 1000;
  timed.limits.maxSeconds = 2;
  auto second = std::make_shared<LocalUserTestRecorder>(timed);
  second->setupWithAppToken("Rk2mTnW8zxCbJq5Ly");
  second->setShakeToRecord(true);
  second->handleShortcut();
  EXPECT_NE(second->currentFolder(), recorder->currentFolder());
  for (int i = 0; i < 20; ++i) {
    clock->advance(0.5);
    platform::MainQueue::shared().runPending();
  }
  // The 2 s bound includes its end, so with 0.5 s between frames the count is 2 / 0.5 + 1 = 5.
  EXPECT_EQ(second->framesSaved(), 5) << "frames at 0, 0.5, 1, 1.5 and 2 s";
  // The recording already ended at its time bound, so this shortcut starts a new one and the next
  // stops it.
  second->handleShortcut();
  EXPECT_TRUE(second->isRecording());
  second->handleShortcut();
  EXPECT_FALSE(second->isRecording());
  // Dropping pending timers and restoring a SteadyClock keeps later tests off this test's manual
  // clock.
  platform::MainQueue::shared().clear();
  platform::MainQueue::shared().setClock(std::make_shared<platform::SteadyClock>());
}

}  // namespace
}  // namespace app
