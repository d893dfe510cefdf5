#include "app/services/LocalTagManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

class LocalTagManagerTest : public servicestest::StandinPingTest {
 protected:
  void SetUp() override {
    StandinPingTest::SetUp();
    platform::MainQueue::shared().setClock(clock_);
  }
  void TearDown() override {
    StandinPingTest::TearDown();
    platform::MainQueue::shared().setClock(std::make_shared<platform::SteadyClock>());
  }
  std::shared_ptr<LocalTagManager> make() {
    return LocalTagManager::create(servicestest::testConfiguration().tagManager, sender_, queueFile_);
  }
  std::vector<standin::RecordedPing> batches() const {
    std::vector<standin::RecordedPing> found;
    for (const auto& ping : server_->pings()) {
      if (ping.path == "/gtm/collect") found.push_back(ping);
    }
    return found;
  }

  testsupport::ScopedDataDir dataDir_;
  std::filesystem::path queueFile_ = dataDir_.path() / "TagManagerHits.json";
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(0);
};

TEST_F(LocalTagManagerTest, HitsPushedBeforeARestartAreDispatchedAfterIt) {
  {
    auto before = make();
    before->push({{"event", "app_Interaction_PI-Home-View_Home"}});
    before->push({{"screenType", "Standard"}});  // data layer only, no hit
    before->push({{"event", "screenView"}});
    EXPECT_EQ(before->queuedHitCount(), 2u);
  }  // the app ends before the first dispatch
  platform::MainQueue::shared().clear();

  auto after = make();
  EXPECT_EQ(after->queuedHitCount(), 2u);
  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  waitForPings(1);
  const auto sent = batches();
  ASSERT_EQ(sent.size(), 1u) << "one batch";
  EXPECT_EQ(sent[0].host, "tags.example.test");
  EXPECT_EQ(sent[0].method, "POST");
  const auto body = nlohmann::json::parse(sent[0].body);
  ASSERT_EQ(body["hits"].size(), 2u);
  EXPECT_EQ(body["hits"][0]["event"], "app_Interaction_PI-Home-View_Home");
  EXPECT_EQ(body["hits"][1]["event"], "screenView");
  EXPECT_EQ(body["hits"][1]["dataLayer"]["screenType"], "Standard");
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return after->queuedHitCount() == 0; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(make()->queuedHitCount(), 0u) << "the file is emptied once the batch was taken";
}

TEST_F(LocalTagManagerTest, DispatchesEveryIntervalOfTheMainQueuesClock) {
  auto manager = make();
  manager->push({{"event", "a"}});
  clock_->advance(11.9);
  platform::MainQueue::shared().runPending();
  drain();
  EXPECT_TRUE(batches().empty());
  clock_->advance(0.1);
  platform::MainQueue::shared().runPending();
  waitForPings(1);
  EXPECT_EQ(batches().size(), 1u);

  // Nothing queued: the next tick sends nothing.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queuedHitCount() == 0; }, testsupport::kPatienceSeconds));
  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  drain();
  EXPECT_EQ(batches().size(), 1u);
}

TEST_F(LocalTagManagerTest, CompletionSaysWhetherHitsWereSentAndFailuresKeepThem) {
  auto manager = make();
  std::vector<bool> outcomes;
  manager->dispatch([&](bool sent) { outcomes.push_back(sent); });
  EXPECT_EQ(outcomes, std::vector<bool>{false}) << "nothing queued";

  server_->scriptPing("POST", "/gtm/collect", servicestest::once(503));
  manager->push({{"event", "b"}});
  manager->dispatch([&](bool sent) { outcomes.push_back(sent); });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcomes.size() == 2; }, testsupport::kPatienceSeconds));
  EXPECT_FALSE(outcomes[1]);
  EXPECT_EQ(manager->queuedHitCount(), 1u);

  manager->dispatch([&](bool sent) { outcomes.push_back(sent); });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcomes.size() == 3; }, testsupport::kPatienceSeconds));
  EXPECT_TRUE(outcomes[2]);
  EXPECT_EQ(manager->queuedHitCount(), 0u);
}

TEST_F(LocalTagManagerTest, OpensTheContainerFromTheStandinOrFallsBackToTheDefault) {
  auto manager = make();
  std::shared_ptr<TagContainer> opened;
  manager->openContainer("GTM-T3ST42", [&](std::shared_ptr<TagContainer> c) { opened = c; });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return opened != nullptr; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(opened->containerId, "GTM-T3ST42");
  EXPECT_EQ(opened->version, "1");
  const auto ping = servicestest::findPing(server_->pings(), "tags.example.test", "/gtm/container");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->query, "id=GTM-T3ST42");

  opened.reset();
  server_->scriptPing("GET", "/gtm/container", servicestest::once(500));
  manager->openContainer("GTM-T3ST42", [&](std::shared_ptr<TagContainer> c) { opened = c; });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return opened != nullptr; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(opened->version, "default");
}

}  // namespace
}  // namespace app
