#include "app/services/TrackerManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/AnalyticsTrackerLog.h"
#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/NetmetrixConfig.h"
#include "app/services/PingAttributionClient.h"
#include "app/services/fakes/RecordingAnalyticsClient.h"
#include "app/services/fakes/RecordingAttributionClient.h"
#include "app/services/fakes/RecordingPingSender.h"
#include "app/services/fakes/RecordingTagManager.h"
#include "tests/app/services/ServicesTestSupport.h"

namespace app {
namespace {

class TrackerManagerTest : public servicestest::StandinPingTest {
 protected:
  // The language, base URL and live lambdas capture this, so the manager sees field changes made
  // after construction.
  TrackerManager::Dependencies dependencies(std::shared_ptr<PingSender> sender) {
    TrackerManager::Dependencies d;
    d.configuration = servicestest::testConfiguration();
    d.dataLayer = dataLayer_;
    d.tagManager = tagManager_;
    d.pingSender = std::move(sender);
    d.attribution = attribution_;
    d.analytics = analytics_;
    d.clock = clock_;
    d.language = [this] { return language_; };
    d.backendBaseUrl = [this] { return baseUrl_; };
    d.netMetrixLive = [this] { return live_; };
    return d;
  }
  std::unique_ptr<TrackerManager> tracker(std::shared_ptr<PingSender> sender) {
    return std::make_unique<TrackerManager>(dependencies(std::move(sender)));
  }
  std::unique_ptr<TrackerManager> tracker() { return tracker(sender_); }

  std::shared_ptr<GTMDataLayer> dataLayer_ = std::make_shared<GTMDataLayer>(false, "3.4");
  std::shared_ptr<RecordingTagManager> tagManager_ = std::make_shared<RecordingTagManager>();
  std::shared_ptr<RecordingAttributionClient> attribution_ = std::make_shared<RecordingAttributionClient>();
  std::shared_ptr<RecordingAnalyticsClient> analytics_ = std::make_shared<RecordingAnalyticsClient>();
  // The clock only moves when a test advances it, which keeps throttle windows exact.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(100);
  std::optional<std::string> language_ = "de";
  // This base URL selects the live pixel host; the pixel test swaps in a stage URL to get the
  // int-stats host.
  std::string baseUrl_ = "https://api.kivano.example.test/v1/";
  bool live_ = false;
};

TEST_F(TrackerManagerTest, AudiencePingsReachTheMarketplaceAndPartnerAccounts) {
  auto t = tracker();
  // Visit and partner ping are one second apart, well outside the throttle window, so both are
  // sent.
  t->trackNetMetrixVisit();
  clock_->advance(1);
  t->trackNetMetrixWithAppId("autoland", "al");
  const auto pings = waitForPings(2);
  ASSERT_EQ(pings.size(), 2u);
  const auto visit = servicestest::findPing(pings, "kivano.audience-test.example.test");
  ASSERT_TRUE(visit);
  EXPECT_EQ(visit->method, "GET");
  // With live off, the visit goes to "kivano." on the test domain. The path ends with device type
  // and language, and the partner ping below prefixes its offerId as host and adds kivano before
  // the language.
  EXPECT_EQ(visit->path, "/cgi-bin/ivw/CP/apps/kivano/ios/phone/de");
  EXPECT_EQ(visit->header("User-Agent"), "Mozilla/5.0 (iOS-phone; U; CPU iPhone OS like Mac OS X)");
  const auto partner = servicestest::findPing(pings, "al.audience-test.example.test");
  ASSERT_TRUE(partner);
  EXPECT_EQ(partner->path, "/cgi-bin/ivw/CP/apps/autoland/ios/phone/kivano/de");

  // A tablet on the live domain.
  auto d = dependencies(sender_);
  d.isPad = true;
  live_ = true;
  // Built directly rather than through the manager, this config uses the live domain, the tablet
  // path segment and the iPad user agent.
  NetmetrixConfig pad("kivano", "kivano", "fr", true, d.configuration.netMetrix, true);
  EXPECT_EQ(pad.trackingUrl(), "http://kivano.audience.example.test/cgi-bin/ivw/CP/apps/kivano/ios/tablet/fr");
  EXPECT_EQ(pad.userAgentString(), "Mozilla/5.0 (iOS-tablet; U; CPU iPad OS like Mac OS X)");
}

// Clock trace: first ping at 100.00 is sent. The ping at 100.02 falls 0.02 s after it, inside the
// 0.05 s window, and is dropped. The ping at 100.07 is sent, even though it goes to a third
// account.
TEST_F(TrackerManagerTest, OneAudiencePingLeavesPerTwentiethOfASecondAcrossAccounts) {
  auto t = tracker();
  t->trackNetMetrixVisit();                 // sent
  clock_->advance(0.02);
  t->trackNetMetrixWithAppId("autoland", "al");  // inside the window of the first: dropped
  clock_->advance(0.05);
  t->trackNetMetrixWithAppId("homeland", "hl");  // 0.05 s after the dropped one: sent
  const auto pings = waitForPings(2);
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_TRUE(servicestest::findPing(pings, "kivano.audience-test.example.test"));
  EXPECT_TRUE(servicestest::findPing(pings, "hl.audience-test.example.test"));
}

TEST_F(TrackerManagerTest, CategoryPingsAreDroppedUntilTheDefaultAccountExists) {
  // Without a language no default audience account exists, so the partner ping is dropped rather
  // than queued.
  language_ = std::nullopt;
  auto recorder = std::make_shared<RecordingPingSender>();
  auto t = tracker(recorder);
  EXPECT_FALSE(t->config().netMetrixConfig);
  t->trackNetMetrixWithAppId("autoland", "al");
  EXPECT_TRUE(recorder->requests().empty());
  language_ = "it";
  // Once a language is available, the visit creates the default account and sends at once with
  // "it" in the path.
  t->trackNetMetrixVisit();
  ASSERT_EQ(recorder->requests().size(), 1u);
  EXPECT_EQ(recorder->requests()[0].url, "http://kivano.audience-test.example.test/cgi-bin/ivw/CP/apps/kivano/ios/phone/it");
}

TEST_F(TrackerManagerTest, ANewDefaultConfigurationFollowsTheLiveSwitchAndKeepsTheTagManager) {
  auto t = tracker();
  // The container is only stored after the main queue runs, so runPending is needed before
  // config() holds a tag-manager config.
  t->enableGoogleTagManager(true, std::nullopt, nullptr);
  tagManager_->makeContainerAvailable();
  platform::MainQueue::shared().runPending();
  const auto tags = t->config().googleTagManagerConfig;
  ASSERT_TRUE(tags);
  EXPECT_EQ(t->config().netMetrixConfig->trackingUrl(),
            "http://kivano.audience-test.example.test/cgi-bin/ivw/CP/apps/kivano/ios/phone/de");
  live_ = true;
  // Rebuilding the default config switches the audience domain to live while keeping the very same
  // tag-manager config object.
  t->setupDefaultConfig();
  EXPECT_EQ(t->config().netMetrixConfig->trackingUrl(),
            "http://kivano.audience.example.test/cgi-bin/ivw/CP/apps/kivano/ios/phone/de");
  EXPECT_EQ(t->config().googleTagManagerConfig, tags);
  t->trackEvent("app_Interaction_PI-Home", "View_Home");
  EXPECT_FALSE(tagManager_->pushes.empty()) << "events still reach the tag manager";
  language_ = std::nullopt;
  // Losing the language removes the audience account again.
  t->setupDefaultConfig();
  EXPECT_FALSE(t->config().netMetrixConfig);
}

TEST_F(TrackerManagerTest, ListingPixelReachesTheStandinWithEncodedValues) {
  auto t = tracker();
  t->trackPixelWithChannel(2, "de", "123");
  baseUrl_ = "https://api-stage.kivano.example.test/v1/";
  t->trackPixelWithChannel(5, "fr", "12&x=1");
  const auto pings = waitForPings(2);
  ASSERT_EQ(pings.size(), 2u);
  const auto live = servicestest::findPing(pings, "stats.example.test", "/track");
  ASSERT_TRUE(live);
  // The query always holds dom=3 and vw=4, plus channel and language, and "vehid=<id>" URL-encoded
  // as qs.
  EXPECT_EQ(live->query, "dom=3&chn=2&vw=4&lng=de&qs=vehid%3D123");
  const auto stage = servicestest::findPing(pings, "int-stats.example.test", "/track");
  ASSERT_TRUE(stage);
  // Here & and = in the id are percent-encoded, so they stay inside qs.
  EXPECT_EQ(stage->query, "dom=3&chn=5&vw=4&lng=fr&qs=vehid%3D12%26x%3D1") << "the id adds no parameter";
}

TEST_F(TrackerManagerTest, ListingPixelIsSkippedForABlankVehicleId) {
  auto recorder = std::make_shared<RecordingPingSender>();
  auto t = tracker(recorder);
  // Absent, empty and whitespace-only ids are all skipped without any request.
  for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>(""),
                                               std::optional<std::string>("  ")}) {
    t->trackPixelWithChannel(2, "de", id);
  }
  EXPECT_TRUE(recorder->requests().empty());
}

TEST_F(TrackerManagerTest, URIStringPutsAQuestionMarkOnlyBeforeARealQuery) {
  struct Case {
    const char* query;
    const char* expected;
  } cases[] = {{"a=1", "http://h/t?a=1"}, {"?a=1", "http://h/t?a=1"}, {"a", "http://h/ta"}, {"", "http://h/t"}};
  for (const auto& c : cases) EXPECT_EQ(URIStringByAppendingPathAndQuery("http://h/t", c.query), c.expected) << c.query;
}

// Walks the three states: with no configuration everything is dropped. With configuration but no
// container, data-layer copies are pushed while events are dropped. With a container, events and
// screen views are pushed.
TEST_F(TrackerManagerTest, TagManagerChannelMovesThroughItsThreeStates) {
  auto t = tracker();
  // No configuration: everything is dropped, copies too.
  t->trackEvent("app_Interaction_PI-Home", "View_Home");
  t->gtmPutParametersIntoDataLayers({{"screenType", "Standard"}});
  t->dispatch();
  EXPECT_TRUE(tagManager_->pushes.empty());
  EXPECT_EQ(tagManager_->dispatches, 0);

  int started = 0;
  t->enableGoogleTagManager(true, std::nullopt, [&started] { ++started; });
  t->enableGoogleTagManager(true, "http://preview", nullptr);  // kept: made once
  EXPECT_EQ(tagManager_->openedContainerId, "GTM-T3ST42");
  // The first call's container id and dispatch interval from the configuration are used, and the
  // preview URL of the second call never arrives.
  EXPECT_EQ(tagManager_->dispatchInterval, 12);
  EXPECT_TRUE(tagManager_->previewUrl.empty());
  t->dispatch();
  EXPECT_EQ(tagManager_->dispatches, 1) << "the background dispatch once configured";

  // Configuration without container: copies reach the client, events and screen views are dropped.
  t->trackGoogleEvent("app_Search_KPI", "Keyword_Home", std::nullopt, nullptr, nullptr);
  t->trackScreenView();
  // Each of the 34 data-layer keys is pushed as its own copy; the event itself is not pushed.
  ASSERT_EQ(tagManager_->pushes.size(), 34u) << "one push per data-layer key, no event";
  EXPECT_EQ(tagManager_->get("internalSearchType"), "Standard");

  tagManager_->pushes.clear();
  tagManager_->makeContainerAvailable();
  EXPECT_EQ(started, 0) << "the container is stored on the main queue";
  platform::MainQueue::shared().runPending();
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(t->config().googleTagManagerConfig->container());

  t->trackEvent("app_Interaction_PI-Home", "View_Home");
  t->trackEvent("app_Share_PI", std::nullopt);
  t->trackEvent("app_List_KPI", "Page_Empty", TrackerManager::Parameters{{"numberOfHits", "0"}, {"event", "x"}});
  t->trackEvent("app_Interaction_PI-List", "", TrackerManager::Parameters{});
  t->trackScreenView();
  // Event names join category and action with "-". A missing action gives the category alone, and
  // an empty one leaves the trailing "-". An "event" parameter replaces the generated name and
  // other parameters join the push.
  const std::vector<std::string> expected = {
      R"({"event":"app_Interaction_PI-Home-View_Home"})", R"({"event":"app_Share_PI"})",
      R"({"event":"x","numberOfHits":"0"})", R"({"event":"app_Interaction_PI-List-"})", R"({"event":"screenView"})"};
  EXPECT_EQ(tagManager_->pushes, expected);
}

TEST_F(TrackerManagerTest, DebugTextNumbersThePushAndTheDataLayerWithoutTheMemberId) {
  tagManager_->push({{"userId", "4711"}, {"activeLanguage", "de"}});
  const std::string text =
      AnalyticsTrackerLog::debugTAGManager(*tagManager_, {{"event", "a-b"}, {"userId", "4711"}}, true);
  // The header appears only when the flag is true. Entries are numbered with two digits, event
  // info comes first, and data-layer keys without a value print "(null)".
  EXPECT_EQ(text.rfind("\n> Google Tag Manager Configurations\n\n* Event Info:\n   01. event: a-b", 0), 0u) << text;
  EXPECT_NE(text.find("\n\n* Data Layer:\n   01. activeLanguage: de\n   02. englishScreenName: (null)"),
            std::string::npos) << text;
  EXPECT_NE(text.find("   34. appType: "), std::string::npos);
  EXPECT_EQ(text.find("4711"), std::string::npos) << "the member's id stays out of the log";
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  const std::string screen = AnalyticsTrackerLog::debugTAGManager(*tagManager_, {{"event", "screenView"}}, false);
  // With the flag false, only the event info is printed, without header or data layer.
  EXPECT_EQ(screen, "\n\n* Event Info:\n   01. event: screenView\n\n");
}

// utm_source and utm_medium become cs and cm. Without them an http(s) URL's host is the source
// with medium "referrer", and a URL without a host sets neither. A hit is still sent each time on
// "tracker" with cd "screen name".
TEST_F(TrackerManagerTest, CampaignHitTakesTheUrlsSourceOrItsHostAsReferrer) {
  auto t = tracker();
  struct Case {
    const char* url;
    const char* source;  // "" for none
    const char* medium;
  } cases[] = {
      {"kivano://open?utm_source=newsletter&utm_medium=email&utm_campaign=spring%20sale", "newsletter", "email"},
      {"https://partner.example.test/x?y=1", "partner.example.test", "referrer"},
      {"kivano:open", "", ""},
  };
  for (const auto& c : cases) {
    analytics_->hits.clear();
    t->setupGoogleCampaign(c.url);
    ASSERT_EQ(analytics_->hits.size(), 1u) << c.url;
    const auto& fields = analytics_->hits[0].fields;
    EXPECT_EQ(analytics_->hits[0].trackerName, "tracker");
    EXPECT_EQ(fields.count("cs") ? fields.at("cs") : "", c.source) << c.url;
    EXPECT_EQ(fields.count("cm") ? fields.at("cm") : "", c.medium) << c.url;
    EXPECT_EQ(fields.at("cd"), "screen name");
  }
}

TEST_F(TrackerManagerTest, AttributionEventsUseConfiguredTokensAndReachTheStandin) {
  auto t = tracker();
  // Tokens come from the configuration's eventTokens; an unknown name gives an empty string.
  EXPECT_EQ(t->attributionToken("search"), "k7wpzu");
  EXPECT_EQ(t->attributionToken("unknown"), "");
  t->adjustTrackEvent(t->attributionToken("advertDetailView"));
  EXPECT_EQ(attribution_->calls, std::vector<std::string>{"p4vh8c"});

  PingAttributionClient client(servicestest::testConfiguration().attribution, sender_);
  client.trackSession();
  client.trackEvent("k7wpzu");
  const auto pings = waitForPings(2);
  ASSERT_EQ(pings.size(), 2u);
  const auto session = servicestest::findPing(pings, "attribution.example.test", "/session");
  ASSERT_TRUE(session);
  EXPECT_EQ(session->body, "app_token=app-token-1");
  const auto event = servicestest::findPing(pings, "attribution.example.test", "/event");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->body, "app_token=app-token-1&event_token=k7wpzu");
  EXPECT_TRUE(event->query.empty()) << "no token in the URL";
}

}  // namespace
}  // namespace app
