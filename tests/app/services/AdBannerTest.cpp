#include "app/services/AdtechBanner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/GTMDataLayer.h"
#include "app/services/LocalAdBannerClient.h"
#include "tests/support/fakes/RecordingAdBannerClient.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/velmo/models/search/SearchTestFixture.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

// Starts from the test configuration's ad settings; callers add screen size and scale when a test
// needs them.
ATAdtechManager::Environment environment(bool testAds, const std::string& language) {
  ATAdtechManager::Environment e;
  e.ads = servicestest::testConfiguration().ads;
  e.showTestAds = testAds;
  e.language = language;
  return e;
}

// Test mode adds ".test" after "app", and the language ends the alias. Placement 5, given by
// number, expects the same alias as AdPlacementList. This overload takes no category, so the user
// keys stay empty.
TEST(ATAdtechManagerTest, AliasNamesPlacementTestModeAndLanguage) {
  struct Case {
    AdPlacement placement;
    bool testAds;
    const char* language;
    const char* alias;
  } cases[] = {
      {AdPlacementDetailFooter, true, "it", "kivano.iphone.app.test.detail.footer.it"},
      {AdPlacementList, false, "fr", "kivano.iphone.app.list.inlist.fr"},
      {static_cast<AdPlacement>(5), false, "de", "kivano.iphone.app.list.inlist.de"},
  };
  for (const auto& c : cases) {
    const auto configuration = ATAdtechManager::adtechAdConfigurationInPlacement(c.placement, environment(c.testAds, c.language));
    EXPECT_EQ(configuration.alias, c.alias);
    EXPECT_EQ(configuration.networkId, 123);
    EXPECT_EQ(configuration.subNetworkId, 1);
    EXPECT_TRUE(configuration.userKeys.empty());
  }
}

class AdUserKeysTest : public SearchDatabaseTest {};

// Screen keys are in pixels, points times scale: 375×2 = 750 and 667×2 = 1334. The category keys
// hold the path from the top level down: 16, 410, 4101. A null category leaves level 01 empty and
// yields five keys.
TEST_F(AdUserKeysTest, UserKeysCarryPixelsAndTheCategoryPath) {
  auto e = environment(false, "de");
  e.screenWidth = 375;
  e.screenHeight = 667;
  e.screenScale = 2;
  const auto deep = ATAdtechManager::adtechAdConfigurationInPlacement(AdPlacementList, velmo::VLCategory::getById(4101), e);
  EXPECT_EQ(deep.userKeys.at("screen_width"), std::vector<std::string>{"750"});
  EXPECT_EQ(deep.userKeys.at("screen_height"), std::vector<std::string>{"1334"});
  EXPECT_EQ(deep.userKeys.at("kivanocatlvl01"), std::vector<std::string>{"16"});
  EXPECT_EQ(deep.userKeys.at("kivanocatlvl02"), std::vector<std::string>{"410"});
  EXPECT_EQ(deep.userKeys.at("kivanocatlvl03"), std::vector<std::string>{"4101"});
  const auto none = ATAdtechManager::adtechAdConfigurationInPlacement(AdPlacementList, nullptr, e);
  EXPECT_EQ(none.userKeys.at("kivanocatlvl01"), std::vector<std::string>{""});
  EXPECT_EQ(none.userKeys.size(), 5u);
}

class AdtechBannerTest : public ::testing::Test {
 protected:
  // Every dependency records into the fixture. Tracking is stored as "category/action", opened
  // URLs are kept (openUrl always reports success), and the delegate's fetch results and resizes
  // go into heard_ as strings. The banner starts 10 points down with zero height.
  std::shared_ptr<AdtechBanner> banner(double width) {
    AdtechBanner::Dependencies d;
    d.client = client_;
    d.environment = [] { return environment(false, "de"); };
    d.clock = clock_;
    d.dataLayer = dataLayer_;
    d.track = [this](const std::string& category, const std::string& action) { events_.push_back(category + "/" + action); };
    d.openUrl = [this](const std::string& url) {
      opened_.push_back(url);
      return true;
    };
    auto b = std::make_shared<AdtechBanner>(std::move(d), AdtechBanner::Frame{0, 10, width, 0});
    delegate_->didFetchAd = [this](bool success) { heard_.push_back(success ? "ad" : "failed"); };
    delegate_->resizeAdtechBannerViewToSize = [this](double w, double h) {
      heard_.push_back("size " + std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
    };
    b->setDelegate(delegate_);
    return b;
  }
  // By default a 320×50 creative whose landing page is an https URL.
  static AdCreative ad(double width = 320, double height = 50, std::string landing = "https://www.kivano.example.test/promo") {
    return {"http://ads.example.test/ads/creative/1.jpg", width, height, std::move(landing)};
  }

  std::shared_ptr<RecordingAdBannerClient> client_ = std::make_shared<RecordingAdBannerClient>();
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(0);
  std::shared_ptr<GTMDataLayer> dataLayer_ = std::make_shared<GTMDataLayer>(false, "3.4");
  std::shared_ptr<AdtechBannerDelegate> delegate_ = std::make_shared<AdtechBannerDelegate>();
  std::vector<std::string> heard_, events_, opened_;
};

TEST_F(AdtechBannerTest, AnAdIsCentredInItsSlot) {
  client_->outcomes.push_back(ad(320, 50));
  auto b = banner(375);
  b->setRootViewController(AdPlacementList, nullptr);
  // (375 − 320) / 2 = 27.5, rounded up to 28. The frame takes the creative's height, while the
  // resize reports the full slot width.
  EXPECT_EQ(b->bannerFrame().x, 28) << "the ceiling of 27.5";
  EXPECT_EQ(b->bannerFrame().width, 320);
  EXPECT_EQ(b->frame().height, 50);
  EXPECT_EQ(heard_, (std::vector<std::string>{"ad", "size 375x50"}));
  EXPECT_EQ(events_, std::vector<std::string>{"app_Interaction_PI-List/Ad_Displayed"});
  EXPECT_EQ(client_->requests.at(0).alias, "kivano.iphone.app.list.inlist.de");
}

TEST_F(AdtechBannerTest, AFailureThenASuccessShowsTheAd) {
  auto b = banner(320);
  client_->outcomes.push_back(std::nullopt);
  b->setRootViewController(AdPlacementDetailFooter, nullptr);
  // A failed load tells the delegate and leaves no ad.
  EXPECT_EQ(heard_, std::vector<std::string>{"failed"});
  EXPECT_FALSE(b->ad());

  client_->outcomes.push_back(ad());
  b->setRootViewController(AdPlacementDetailFooter, nullptr);
  EXPECT_EQ(heard_, (std::vector<std::string>{"failed", "ad", "size 320x50"})) << "the owner hears the next load";
  ASSERT_TRUE(b->ad());
  // The retry count is back at zero after a success.
  EXPECT_EQ(b->retryTimes(), 0);
  EXPECT_TRUE(b->isAttached());
  EXPECT_EQ(events_, std::vector<std::string>{"app_Interaction_PI-Detail/Ad_Displayed"});

  // Failures of separate loads never add up to hiding the banner for good.
  for (int i = 0; i < 3; ++i) {
    client_->outcomes.push_back(std::nullopt);
    b->setRootViewController(AdPlacementDetailFooter, nullptr);
  }
  client_->outcomes.push_back(ad());
  b->setRootViewController(AdPlacementDetailFooter, nullptr);
  EXPECT_TRUE(b->ad());
  EXPECT_EQ(heard_.back(), "size 320x50");
}

TEST_F(AdtechBannerTest, OnlyWebLandingPagesOpenAndViewTimesReachTheDataLayer) {
  // Landing pages with javascript:, file:, about: and an app scheme are never opened.
  for (const char* landing : {"javascript:alert(1)", "file:///etc/passwd", "about:blank", "kivano://x"}) {
    client_->outcomes.push_back(ad(320, 50, landing));
    auto b = banner(320);
    b->setRootViewController(AdPlacementList, nullptr);
    b->openAd();
    EXPECT_TRUE(opened_.empty()) << landing;
  }
  // Cleared so that only the last banner's tracking is compared below.
  events_.clear();
  client_->outcomes.push_back(ad());
  clock_->set(10);
  auto b = banner(320);
  b->setRootViewController(AdPlacementList, nullptr);
  clock_->set(11.25);
  // adLoadTimeElapsed still reads 0 after 1.25 seconds on the clock.
  EXPECT_EQ(b->adLoadTimeElapsed(), 0);
  b->shouldSuspendForAd();
  clock_->set(14.9);
  b->shouldResumeForAd();
  // After the resume the data layer holds 14.9 − 11.25 = 3.65 seconds, written as the whole
  // seconds "3".
  EXPECT_EQ(dataLayer_->dataLayer().at("adViewTime_s"), "3");
  b->openAd();
  EXPECT_EQ(opened_, std::vector<std::string>{"https://www.kivano.example.test/promo"});
  EXPECT_EQ(events_, (std::vector<std::string>{"app_Interaction_PI-List/Ad_Displayed", "app_Interaction_PI-List/Open_Ad",
                                               "app_Interaction_PI-List/Open_Ad"}));
}

class LocalAdBannerClientTest : public servicestest::StandinPingTest {};

TEST_F(LocalAdBannerClientTest, AsksTheStandinForAnAdOrGetsNoFill) {
  LocalAdBannerClient client(sender_);
  auto configuration = ATAdtechManager::adtechAdConfigurationInPlacement(AdPlacementList, environment(true, "it"));
  configuration.userKeys["kivanocatlvl01"] = {"16"};
  std::vector<std::pair<std::optional<AdCreative>, bool>> answers;
  auto record = [&answers](std::optional<AdCreative> ad, bool failed) { answers.emplace_back(std::move(ad), failed); };
  client.fetchAd(configuration, record);
  // Runs the main queue until the callback has been heard, giving up after the patience time.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return answers.size() == 1; }, testsupport::kPatienceSeconds));
  ASSERT_TRUE(answers[0].first);
  EXPECT_EQ(answers[0].first->width, 320);
  EXPECT_EQ(answers[0].first->height, 50);
  const auto request = servicestest::findPing(server_->pings(), "ads.example.test", "/ads/request");
  ASSERT_TRUE(request);
  // The query carries network, subnetwork and alias, then each user key prefixed with "kv_".
  EXPECT_EQ(request->query, "network=123&subnetwork=1&alias=kivano.iphone.app.test.list.inlist.it&kv_kivanocatlvl01=16");

  configuration.alias = "kivano.iphone.app.nofill.it";
  client.fetchAd(configuration, record);
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return answers.size() == 2; }, testsupport::kPatienceSeconds));
  EXPECT_FALSE(answers[1].first);
  EXPECT_FALSE(answers[1].second) << "no fill is no failure";
}

}  // namespace
}  // namespace app
