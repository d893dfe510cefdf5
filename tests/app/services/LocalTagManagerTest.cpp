#include "app/services/LocalTagManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/ui/Application.h"

#include "tests/app/services/ServicesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Patience.h"

namespace app {
namespace {

class LocalTagManagerTest : public servicestest::StandinPingTest {
 protected:
  void SetUp() override {
    StandinPingTest::SetUp();
    // The manual clock goes in after the base setup and is replaced by a SteadyClock only after
    // the base teardown, so no other test runs on it.
    platform::MainQueue::shared().setClock(clock_);
  }
  void TearDown() override {
    StandinPingTest::TearDown();
    platform::MainQueue::shared().setClock(std::make_shared<platform::SteadyClock>());
  }
  std::shared_ptr<LocalTagManager> make() {
    // Every manager made here reads and writes the same queue file, so making a second one models
    // a restart.
    return LocalTagManager::create(servicestest::testConfiguration().tagManager, sender_, queueFile_);
  }
  // Keeps only batch posts, leaving out container fetches and other pings.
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
    // A push without "event" only updates the data layer, so three pushes make two hits.
    before->push({{"screenType", "Standard"}});  // data layer only, no hit
    before->push({{"event", "screenView"}});
    EXPECT_EQ(before->queuedHitCount(), 2u);
  }  // the app ends before the first dispatch
  // Drops the timer left by the destroyed manager, so only the new one dispatches.
  platform::MainQueue::shared().clear();

  auto after = make();
  EXPECT_EQ(after->queuedHitCount(), 2u);
  // 12 s is the test configuration's dispatch interval.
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
  // Each hit carries the data layer as it stood when the hit was pushed, here the screenType set
  // just before.
  EXPECT_EQ(body["hits"][1]["dataLayer"]["screenType"], "Standard");
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return after->queuedHitCount() == 0; }, testsupport::kPatienceSeconds));
  // A third manager reads the file anew and finds it empty.
  EXPECT_EQ(make()->queuedHitCount(), 0u) << "the file is emptied once the batch was taken";
}

TEST_F(LocalTagManagerTest, DispatchesEveryIntervalOfTheMainQueuesClock) {
  auto manager = make();
  manager->push({{"event", "a"}});
  // At 11.9 s the interval has not passed; the extra 0.1 s reaches exactly 12 s.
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
  // With nothing queued the completion runs at once with false, before the main queue has run
  // anything.
  EXPECT_EQ(outcomes, std::vector<bool>{false}) << "nothing queued";

  // Only the next batch is refused with 503.
  server_->scriptPing("POST", "/gtm/collect", servicestest::once(503));
  manager->push({{"event", "b"}});
  manager->dispatch([&](bool sent) { outcomes.push_back(sent); });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcomes.size() == 2; }, testsupport::kPatienceSeconds));
  EXPECT_FALSE(outcomes[1]);
  // A failed send keeps its hit in the queue.
  EXPECT_EQ(manager->queuedHitCount(), 1u);

  manager->dispatch([&](bool sent) { outcomes.push_back(sent); });
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return outcomes.size() == 3; }, testsupport::kPatienceSeconds));
  // The script was used up, so the retry is taken and reports true.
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


// A hit as the tracker makes it: the event and the whole data layer, about a kilobyte.
nlohmann::json sizedHit(int n) {
  // "n" lets tests check order after batching; the manager nests each pushed object under "push",
  // where hitsOf readers find it.
  nlohmann::json hit = {{"event", "app_Interaction_PI-Home-View_Home"}, {"n", n}};
  for (int key = 0; key < 24; ++key) hit["key" + std::to_string(key)] = "value of the data layer's key";
  return hit;
}

// Counts what the tag manager hands its sender and the answers that came back (on the network thread).
class CountingSender final : public PingSender {
 public:
  explicit CountingSender(std::shared_ptr<PingSender> inner) : inner_(std::move(inner)) {}
  void send(platform::http::HttpRequest request, Completion completion) override {
    // Sends are counted before forwarding, and answers only after the completion has returned, so
    // answered == sent means every completion is done.
    ++sent;
    inner_->send(std::move(request), [this, completion = std::move(completion)](const platform::http::HttpResponse& r) {
      if (completion) completion(r);
      ++answered;
    });
  }
  std::atomic<int> sent{0};
  std::atomic<int> answered{0};

 private:
  std::shared_ptr<PingSender> inner_;
};

// Puts the hits of all batches into one list, in the order of the batches.
std::vector<nlohmann::json> hitsOf(const std::vector<standin::RecordedPing>& batches) {
  std::vector<nlohmann::json> hits;
  for (const auto& batch : batches) {
    const auto body = nlohmann::json::parse(batch.body);
    for (const auto& hit : body["hits"]) hits.push_back(hit);
  }
  return hits;
}

TEST_F(LocalTagManagerTest, AQueueLargerThanABatchGoesInBatchesWithinTheCollectorsLimit) {
  auto manager = make();
  // About 120 kB in all, well over one batch.
  for (int n = 0; n < 120; ++n) manager->push(sizedHit(n));
  ASSERT_EQ(manager->queuedHitCount(), 120u);
  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queuedHitCount() == 0; },
                                                    testsupport::kPatienceSeconds));
  const auto sent = batches();
  ASSERT_GE(sent.size(), 4u) << "some 120 kB in batches of at most 32 kB";
  for (const auto& batch : sent) {
    EXPECT_LE(batch.body.size(), LocalTagManager::kMaxBatchBytes);
    // No container was opened, so every batch names an empty containerId.
    EXPECT_EQ(nlohmann::json::parse(batch.body)["containerId"], "");
  }
  const auto hits = hitsOf(sent);
  ASSERT_EQ(hits.size(), 120u);
  // The hits arrive in push order, across batch boundaries too.
  for (int n = 0; n < 120; ++n) EXPECT_EQ(hits[static_cast<std::size_t>(n)]["push"]["n"], n) << "in order";
}

// A queue left by runs whose batches were all refused: 2,000 hits, 2 MB.
TEST_F(LocalTagManagerTest, ASeededQueueIsCutToItsBoundTheOldestFirstAndSaidOnce) {
  nlohmann::json seeded = nlohmann::json::array();
  // Each entry has the shape of a stored hit: event, the pushed object and the data layer.
  for (int n = 0; n < 2000; ++n) seeded.push_back({{"event", "e"}, {"push", {{"event", "e"}, {"n", n}}}, {"dataLayer", sizedHit(n)}});
  ASSERT_TRUE(platform::Paths::writeFileAtomically(queueFile_, seeded.dump()));
  ASSERT_GT(std::filesystem::file_size(queueFile_), 2'000'000u);

  platform::LogCapture log;
  auto manager = make();
  // Loading cuts the queue to at most kMaxQueuedHits, yet keeps more than 400 of the 2,000 hits.
  EXPECT_LE(manager->queuedHitCount(), LocalTagManager::kMaxQueuedHits);
  EXPECT_GT(manager->queuedHitCount(), 400u);
  std::size_t said = 0;
  for (const auto& line : log.lines()) said += line.find("hits dropped") != std::string::npos;
  EXPECT_EQ(said, 1u) << log.joined();
  // The single log line gives the number cut: with 500 hits kept it would read "1500 hits
  // dropped".
  EXPECT_NE(log.joined().find(std::to_string(2000 - manager->queuedHitCount()) + " hits dropped"), std::string::npos)
      << log.joined();

  // Without a write queue, flush writes the file on this thread, so its size can be checked right
  // after; 4096 bytes are allowed over the bound.
  manager->flush();
  EXPECT_LE(std::filesystem::file_size(queueFile_), LocalTagManager::kMaxQueuedBytes + 4096);
  std::string text;
  ASSERT_TRUE(platform::Paths::readFile(queueFile_, text));
  const auto kept = nlohmann::json::parse(text);
  ASSERT_EQ(kept.size(), manager->queuedHitCount());
  // The cut drops the oldest hits, so the last one kept is still hit 1999.
  EXPECT_EQ(kept.back()["push"]["n"], 1999) << "the newest are kept";

  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queuedHitCount() == 0; },
                                                    testsupport::kPatienceSeconds));
  for (const auto& batch : batches()) EXPECT_LE(batch.body.size(), LocalTagManager::kMaxBatchBytes);
  EXPECT_EQ(hitsOf(batches()).size(), kept.size());
}

struct RefusalCase {
  const char* name;
  int status;  // what the collector answers; 0: nothing listens
  bool dropped;
};

// One queued hit against a collector that answers with `status` every time: refused for good it is
// dropped and not sent again; otherwise it stays, and the tries come 12, 24 and 48 s apart.
TEST_F(LocalTagManagerTest, ARefusedBatchIsDroppedAndAFailedOneWaitsLongerEachTime) {
  // 413 and 400 drop the hit; 500, 503, 429, 408 and no connection keep it and wait longer each
  // time.
  const RefusalCase cases[] = {
      {"413 too large", 413, true}, {"400 bad request", 400, true}, {"500", 500, false},
      {"503", 503, false},          {"429 slow down", 429, false}, {"408 time-out", 408, false},
      {"no connection", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty main queue, time 0 and no queue file.
    platform::MainQueue::shared().clear();
    clock_->set(0);
    std::filesystem::remove(queueFile_);
    std::shared_ptr<PingSender> inner = sender_;
    if (c.status == 0) {
      standin::BackendStandin gone(server_->options());
      ASSERT_TRUE(gone.start());
      const int port = gone.port();
      gone.stop();
      inner = std::make_shared<servicestest::ClosingPingSender>(port);
    } else {
      standin::ScriptedReply reply;
      reply.status = c.status;
      server_->scriptPing("POST", "/gtm/collect", reply);
    }
    auto counting = std::make_shared<CountingSender>(inner);
    auto manager = LocalTagManager::create(servicestest::testConfiguration().tagManager, counting, queueFile_);
    platform::LogCapture log;
    manager->push({{"event", "a"}});
    // Moves the clock to `at` and lets any batch due by then be answered.
    double now = 0;
    // Advances by the difference from the last call and runs due tasks. It then waits until every
    // send has been answered and runs the tasks the answers queued, such as the next try.
    auto until = [&](double at) {
      clock_->advance(at - now);
      now = at;
      platform::MainQueue::shared().runPending();
      EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return counting->answered == counting->sent; },
                                                        testsupport::kPatienceSeconds));
      platform::MainQueue::shared().runPending();
      return counting->sent.load();
    };
    // The first try comes at the 12 s interval.
    EXPECT_EQ(until(12), 1);
    if (c.dropped) {
      EXPECT_EQ(manager->queuedHitCount(), 0u);
      EXPECT_NE(log.joined().find("refused with status " + std::to_string(c.status)), std::string::npos);
      EXPECT_EQ(until(200), 1) << "never sent again";
    } else {
      EXPECT_EQ(manager->queuedHitCount(), 1u);
      // The tries come at 12, 36 = 12 + 24 and 84 = 36 + 48; one second earlier nothing has been
      // sent again.
      EXPECT_EQ(until(35), 1);
      EXPECT_EQ(until(36), 2) << "24 s after the first";
      EXPECT_EQ(until(83), 2);
      EXPECT_EQ(until(84), 3) << "48 s after the second";
      EXPECT_EQ(manager->queuedHitCount(), 1u);
    }
    manager.reset();
    standin::ScriptedReply none;
    // A reply allowed zero times removes the scripted reply for the next case.
    none.times = 0;  // clears the script
    server_->scriptPing("POST", "/gtm/collect", none);
  }
  // Once the collector takes batches again, the interval is the configured one.
  platform::MainQueue::shared().clear();
  clock_->set(0);
  server_->clearPings();
  // Only the first batch fails, so the one retry 24 s later succeeds.
  server_->scriptPing("POST", "/gtm/collect", servicestest::once(500));
  auto manager = make();
  manager->push({{"event", "b"}});
  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  waitForPings(1);
  // Lets the failure's completion set up the next try before the clock moves.
  platform::MainQueue::shared().runPending();
  clock_->advance(24);
  platform::MainQueue::shared().runPending();
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queuedHitCount() == 0; },
                                                    testsupport::kPatienceSeconds));
  // After the success the interval is 12 s again, so this hit goes at the next plain tick.
  manager->push({{"event", "c"}});
  clock_->advance(12);
  platform::MainQueue::shared().runPending();
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queuedHitCount() == 0; },
                                                    testsupport::kPatienceSeconds));
}

// Hits are written with the next interval's dispatch, not one by one; a normal end writes what is left.
TEST_F(LocalTagManagerTest, TheQueueFileIsWrittenOnceAnIntervalAndAtTheEnd) {
  // The first batch is refused, so the hits stay queued and must be written to the file.
  server_->scriptPing("POST", "/gtm/collect", servicestest::once(503));
  {
    auto manager = make();
    for (int n = 0; n < 50; ++n) manager->push(sizedHit(n));
    EXPECT_FALSE(std::filesystem::exists(queueFile_)) << "not written for each hit";
    EXPECT_EQ(manager->queueFileWrites(), 0u);
    clock_->advance(12);
    platform::MainQueue::shared().runPending();
    waitForPings(1);
    // The dispatch at 12 s writes the file once, for all 50 hits.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return manager->queueFileWrites() == 1; },
                                                      testsupport::kPatienceSeconds));
    EXPECT_EQ(manager->queuedHitCount(), 50u) << "the collector could not take them";
    for (int n = 50; n < 80; ++n) manager->push(sizedHit(n));
    // Pushes after that dispatch do not write; they wait for the next interval or the end.
    EXPECT_EQ(manager->queueFileWrites(), 1u);
  }  // the app ends before the next interval
  platform::MainQueue::shared().clear();
  auto after = make();
  // The 80 = 50 + 30 hits include the 30 written only when the manager ended.
  EXPECT_EQ(after->queuedHitCount(), 80u) << "nothing lost at the end";
}
// Hits whose queue file cannot be written (a folder where the file goes, as a full disk refuses it) stay
// in memory, and the log says so once for the run of failures, not once per attempt.
TEST_F(LocalTagManagerTest, AQueueFileThatCannotBeWrittenIsLoggedOnce) {
  // A directory at the file's path makes every write of the queue file fail.
  std::filesystem::create_directories(queueFile_);
  server_->scriptPing("POST", "/gtm/collect", servicestest::once(503));
  platform::LogCapture log;
  {
    auto manager = make();
    manager->push({{"event", "screenView"}});
    clock_->advance(12);
    platform::MainQueue::shared().runPending();
    waitForPings(1);
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return log.contains("could not be written"); },
                                                      testsupport::kPatienceSeconds));
    EXPECT_EQ(manager->queuedHitCount(), 1u) << "kept in memory";
  }  // the end tries once more
  // Counted after the manager ended, so the extra write at the end is included and still only one
  // line is logged.
  std::size_t said = 0;
  for (const auto& line : log.lines()) said += line.find("could not be written") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, 1u) << log.joined();
  EXPECT_NE(log.joined().find(queueFile_.filename().string()), std::string::npos);
}

// With a write queue the file is written there, never on the main thread: a flush hands the queue's state
// over and returns; the app's will-terminate notification hands it over while the queue still runs (the
// program stops the queue before its services end), and the manager's end waits for what it handed over.
TEST_F(LocalTagManagerTest, WithAWriteQueueTheFileIsWrittenThereAndNothingIsLostAtTheEnd) {
  platform::SerialQueue writes("test.tagwrites");
  std::promise<void> entered, released;
  // A task that waits for "released" blocks the queue, so no write handed to it can run yet.
  writes.async([&] {
    entered.set_value();
    released.get_future().wait();
  });
  // Waits until the blocking task is running, so the flush below surely finds the queue busy.
  entered.get_future().wait();
  {
    auto manager = LocalTagManager::create(servicestest::testConfiguration().tagManager, sender_, queueFile_, &writes);
    for (int n = 0; n < 3; ++n) manager->push(sizedHit(n));
    manager->flush();
    // queueFileWrites counts writes handed over, which is 1 here although the file does not exist
    // yet.
    EXPECT_FALSE(std::filesystem::exists(queueFile_)) << "the flush returned before the queue wrote";
    EXPECT_EQ(manager->queueFileWrites(), 1u);
    released.set_value();
    for (int n = 3; n < 5; ++n) manager->push(sizedHit(n));
    // The notification hands the five hits over while the queue still runs; stop() then returns
    // only after that write.
    platform::NotificationCenter::shared().post(ui::Application::WillTerminateNotification{});
    writes.stop();
    EXPECT_EQ(manager->queueFileWrites(), 2u);
    std::string text;
    ASSERT_TRUE(platform::Paths::readFile(queueFile_, text));
    EXPECT_EQ(nlohmann::json::parse(text).size(), 5u) << "written by the queue before it stopped";
    // Pushed after the queue stopped, so only the manager's end can write it.
    manager->push(sizedHit(5));
  }  // the queue has stopped: the end writes the last hit on this thread
  platform::MainQueue::shared().clear();
  // The 6 = 5 written by the queue + 1 written on this thread when the manager ended.
  EXPECT_EQ(make()->queuedHitCount(), 6u) << "nothing lost at the end";
}

}  // namespace
}  // namespace app
