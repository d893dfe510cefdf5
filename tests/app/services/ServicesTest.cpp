#include "app/services/Services.h"

#include <gtest/gtest.h>

#include "app/services/TrackerManager.h"
#include "tests/support/fakes/RecordingLaunchServices.h"
#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace app {
namespace {

class ServicesTest : public servicestest::StandinPingTest {
 protected:
  // Each call builds a fresh Services that shares the fixture's data directory, sender and crash
  // reporter, so pings and crash calls from every instance land in the same recorders.
  std::shared_ptr<Services> services() {
    Services::Options options;
    options.configuration = servicestest::testConfiguration();
    options.appShortVersion = "3.4";
    options.dataDir = dataDir_.path();
    options.pingSender = sender_;
    options.crashReporter = crash_;
    return std::make_shared<Services>(std::move(options));
  }
  testsupport::ScopedDataDir dataDir_;
  std::shared_ptr<RecordingCrashReporter> crash_ = std::make_shared<RecordingCrashReporter>();
};

TEST_F(ServicesTest, LaunchStartsTheOutsideServicesAgainstTheirHosts) {
  auto s = services();
  s->launch(std::string("kivano://start"));
  // Four pings, one for each host checked below; waitForPings also drains transfers still in
  // flight before returning.
  const auto pings = waitForPings(4);
  EXPECT_TRUE(servicestest::findPing(pings, "abtest.example.test", "/ab/start"));
  EXPECT_TRUE(servicestest::findPing(pings, "attribution.example.test", "/session"));
  const auto conversion = servicestest::findPing(pings, "conversion.example.test");
  ASSERT_TRUE(conversion);
  // The conversion ping uses the configuration's labelPhone rather than labelPad, with a value of
  // 0.
  EXPECT_EQ(conversion->query, "label=PhoneLabel123456789&value=0");
  EXPECT_TRUE(servicestest::findPing(pings, "updates.example.test", "/apps/app-1/latest"));
  // One launch posts pending crash reports exactly once and installs the reporter exactly once.
  EXPECT_EQ(crash_->log->countOf("crashReporter.postPendingReports"), 1);
  EXPECT_EQ(crash_->log->countOf("crashReporter.install"), 1);
}

TEST_F(ServicesTest, OpenedUrlsReachTheCampaignHitUnlessAServiceMarksThem) {
  auto s = services();
  // A campaign link is not claimed and returns false, and so is the fb-prefixed scheme built from
  // the appEvents key. The optly scheme, whose digits match the part after "~" in the abTesting
  // key, is claimed and returns true.
  EXPECT_FALSE(s->openUrl("kivano://open?utm_source=newsletter"));
  EXPECT_FALSE(s->openUrl("fb123456789012345://authorize"));
  EXPECT_TRUE(s->openUrl("optly5580713642://preview"));
  const auto pings = waitForPings(2);
  int campaigns = 0;
  // Of the two pings waited for, exactly one is a campaign hit on /collect.
  for (const auto& ping : pings) campaigns += ping.path == "/collect" ? 1 : 0;
  EXPECT_EQ(campaigns, 1);
  const auto hit = servicestest::findPing(pings, "analytics.example.test", "/collect");
  ASSERT_TRUE(hit);
  // The utm_source value appears as the cs field, and tid carries the configured analytics
  // propertyId.
  EXPECT_NE(hit->query.find("cs=newsletter"), std::string::npos) << hit->query;
  EXPECT_NE(hit->query.find("tid=UA-123456-01"), std::string::npos);
}

}  // namespace
}  // namespace app
