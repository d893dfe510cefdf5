/*
 * Tests DVOperationObserverCollection, which keeps observer adapters per operation name, and
 * DVModelOperation, a per-kind slot that lets one operation of its kind run at a time. ThingModel
 * builds a slot's operation the way an app model would, through a factory lambda that receives the
 * adapter the slot supplies. The fixture shares a loopback server across the suite and gives each
 * test a fresh client and model. Tests cover refusal of a second start, observers that restart or
 * remove themselves from inside callbacks, hooks running before observers, and how cancellation
 * clears or leaves the slot.
 */
#include <gtest/gtest.h>

#include "kit/operations/DVModelOperation.h"
#include "kit/operations/DVOperationObserverCollection.h"
#include "tests/kit/operations/OperationTestSupport.h"
#include "tests/support/Patience.h"

using namespace optest;

namespace {

// An adapter with every callback empty, used where only its identity in the collection matters.
auto noop() {
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock([] {}, [](std::int32_t, std::int32_t) {},
                                                                   [](const auto&, std::int32_t) {},
                                                                   [](const auto&, std::int32_t, const auto&) {}, [] {});
}

TEST(DVOperationObserverCollectionTest, RegistersAdaptersPerName) {
  auto collection = kit::DVOperationObserverCollection::observerCollection();
  auto a = noop();
  auto b = noop();
  EXPECT_FALSE(collection->observersForOperationNamed("getAdvertDetailOperation"));

  collection->addObserver(a, "getAdvertDetailOperation");
  collection->addObserver(a, "getAdvertDetailOperation");
  collection->addObserver(b, "getAdvertDetailOperation");
  // Adding the same adapter twice keeps one entry, so the list holds a and b in the order they
  // were added.
  EXPECT_EQ(*collection->observersForOperationNamed("getAdvertDetailOperation"), (std::vector{a, b}));
  EXPECT_TRUE(collection->containsObserver(a, "getAdvertDetailOperation"));
  EXPECT_FALSE(collection->containsObserver(a, "kSendFeedbackOperation"));
  EXPECT_FALSE(collection->observersForOperationNamed("kSendFeedbackOperation"));

  collection->removeObserver(a, "getAdvertDetailOperation");
  EXPECT_FALSE(collection->containsObserver(a, "getAdvertDetailOperation"));
  collection->removeObserver(b, "getAdvertDetailOperation");
  auto empty = collection->observersForOperationNamed("getAdvertDetailOperation");
  // Removing the last observer leaves an empty list under the name, while
  // removeAllObserversForOperationNamed removes the entry itself.
  ASSERT_TRUE(empty);  // an emptied list stays
  EXPECT_TRUE(empty->empty());

  collection->addObserver(a, "x");
  collection->removeAllObserversForOperationNamed("x");
  EXPECT_FALSE(collection->observersForOperationNamed("x"));
  collection->removeObserver(a, "never");  // unknown names are fine

  auto tagged = noop();
  EXPECT_EQ(tagged->tag(), "");
  tagged->setTag("screen");
  EXPECT_EQ(tagged->tag(), "screen");
}

// A model with one kind of operation, written as the models of the app write theirs.
class ThingModel : public ReaderTarget, public std::enable_shared_from_this<ThingModel> {
 public:
  // The client is held by reference, so it must outlive the model; the fixture owns both.
  explicit ThingModel(platform::http::HttpClient& client) : client_(client) {}

  kit::DVModelOperation getThing{"getThingOperation"};
  std::string path = "object";

  // On refusal the result's operation is the one already running, and the given message is logged.
  // shared_from_this needs the model to be owned by a shared_ptr, as the fixture does.
  kit::DVJsonRequestOperationPtr asyncGetThing() {
    return getThing
        .start(
            [this](const kit::DVOperationObserverAdapterPtr& adapter) {
              return kit::DVJsonRequestOperation::operationNamed(getThing.operationName(), shared_from_this(), client_,
                                                            kit::DVHttpMethodGet, path, 0, std::nullopt,
                                                            {{"language", "de"}}, adapter);
            },
            "Operation in progress, denied.")
        .operation;
  }

 private:
  platform::http::HttpClient& client_;
};

class DVModelOperationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testsupport::LoopbackServer();
    installRoutes(*server);
    server->start();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    server->rearm();
    client_ = std::make_unique<platform::http::HttpClient>(server->base());
    model_ = std::make_shared<ThingModel>(*client_);
  }
  void TearDown() override {
    server->release();
    // Waits until the slot is clear before draining, so no model operation outlives the test.
    platform::MainQueue::shared().runUntil([&] { return !model_->getThing.isRunning(); }, testsupport::kPatienceSeconds);
    drainOperations();
    platform::MainQueue::shared().clear();
  }

  // Counts requests whose target matches exactly, to show how many times a path was actually sent.
  size_t sentTo(const std::string& target) const {
    size_t n = 0;
    for (const auto& r : server->requests()) n += r.target == target;
    return n;
  }

  static inline testsupport::LoopbackServer* server = nullptr;
  platform::LogCapture log_;
  std::unique_ptr<platform::http::HttpClient> client_;
  std::shared_ptr<ThingModel> model_;
};

TEST_F(DVModelOperationTest, SecondStartIsRefusedWhileOneRuns) {
  model_->path = "object?refusal=1";
  Recorder recorder;
  model_->getThing.addObserver(recorder.adapter());
  auto first = model_->asyncGetThing();
  ASSERT_TRUE(first);
  EXPECT_EQ(model_->getThing.operation(), first);  // set before the observers heard the start
  // The second start is refused and returns the first operation instead of sending again.
  EXPECT_EQ(model_->asyncGetThing(), first);
  EXPECT_TRUE(log_.contains("Operation in progress, denied."));
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.withoutTransferProgress(), (std::vector<std::string>{"start", "progress:3:50", "success:200"}));
  EXPECT_FALSE(model_->getThing.isRunning());
  EXPECT_EQ(sentTo("/v1/object?refusal=1&language=de"), 1u);
  // The slot's observer is still present after the operation has finished.
  EXPECT_TRUE(model_->getThing.observer());
}

TEST_F(DVModelOperationTest, ObserversMayRestartAndRemoveThemselvesFromCallbacks) {
  model_->path = "object?restart=1";
  Recorder first, second, other;
  int restarts = 0;
  kit::DVOperationObserverAdapterPtr self;
  // self is captured by reference, so the callback can remove its own adapter; it is assigned
  // before it is added.
  self = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr,
      [&](const auto&, std::int32_t) {
        EXPECT_FALSE(model_->getThing.isRunning());  // the slot is clear before observers run
        model_->getThing.removeObserver(self);
        // Restarts only on the first success; having removed itself, it hears nothing from the
        // second run.
        if (restarts++ == 0) {
          EXPECT_TRUE(model_->asyncGetThing());
        }
      },
      nullptr, nullptr);
  model_->getThing.addObserver(self);
  model_->getThing.addObserver(first.adapter());
  auto twice = second.adapter();
  model_->getThing.addObserver(twice);
  // Added twice, yet it hears each start once: two runs give two start events.
  model_->getThing.addObserver(twice);
  // Registered under another name, so it must hear nothing from this slot.
  model_->getThing.observerCollection()->addObserver(other.adapter(), "kSendFeedbackOperation");

  model_->asyncGetThing();
  ASSERT_TRUE(first.waitForTerminals(2));
  EXPECT_EQ(restarts, 1);  // removed itself during the first success
  EXPECT_EQ(second.terminals, 2);
  EXPECT_EQ(std::count(second.events.begin(), second.events.end(), "start"), 2);
  EXPECT_TRUE(other.events.empty());
  EXPECT_EQ(sentTo("/v1/object?restart=1&language=de"), 2u);
}

TEST_F(DVModelOperationTest, HooksRunAfterTheSlotIsClearedAndBeforeObservers) {
  std::vector<std::string> order;
  // The first of the three hooks gets the outcome and the status; it runs after the slot is
  // cleared and before any observer.
  model_->getThing.setHooks({[&](const auto&, std::int32_t status) {
                               EXPECT_FALSE(model_->getThing.isRunning());
                               order.push_back("hook:" + std::to_string(status));
                             },
                             nullptr, nullptr});
  model_->getThing.addObserver(kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr, [&](const auto&, std::int32_t) { order.push_back("observer"); }, nullptr, nullptr));
  model_->asyncGetThing();
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return order.size() == 2; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(order, (std::vector<std::string>{"hook:200", "observer"}));
}

TEST_F(DVModelOperationTest, StaleCancellationLeavesTheNewerOperationInTheSlot) {
  model_->path = "slow";
  Recorder recorder;
  model_->getThing.addObserver(recorder.adapter());
  auto old = model_->asyncGetThing();
  ASSERT_TRUE(server->waitForBlockedHandlers(1));
  // Cancelling through the slot clears it at once, even though the old transfer is still blocked
  // on the server.
  model_->getThing.cancel();
  EXPECT_FALSE(model_->getThing.isRunning());
  auto newer = model_->asyncGetThing();
  ASSERT_NE(newer, old);
  ASSERT_TRUE(recorder.waitForTerminals(1));  // the old one's cancellation
  EXPECT_EQ(recorder.terminal(), "cancel");
  EXPECT_EQ(model_->getThing.operation(), newer);
  // When the old operation's cancellation arrives it leaves the newer one in the slot, which still
  // refuses further starts.
  EXPECT_EQ(model_->asyncGetThing(), newer);  // still refused: one request of the kind at a time
  server->release();
  ASSERT_TRUE(recorder.waitForTerminals(2));
  EXPECT_EQ(recorder.terminal(), "success:200");
  EXPECT_FALSE(model_->getThing.isRunning());
  // Only the old operation reported a cancel; the newer one succeeded.
  EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "cancel"), 1);
}

TEST_F(DVModelOperationTest, CancelledOperationClearsTheSlotAndReportsOnlyCancellation) {
  model_->path = "slow";
  Recorder recorder;
  model_->getThing.addObserver(recorder.adapter());
  auto operation = model_->asyncGetThing();
  ASSERT_TRUE(server->waitForBlockedHandlers(1));
  // Cancelling the operation itself, not the slot, still clears the slot once the cancel is
  // reported.
  operation->cancel();  // cancelled from outside the model
  ASSERT_TRUE(recorder.waitForTerminals(1));
  EXPECT_EQ(recorder.withoutProgress(), (std::vector<std::string>{"start", "cancel"}));
  EXPECT_FALSE(model_->getThing.isRunning());
}

TEST_F(DVModelOperationTest, FactoryWithoutOperationLeavesTheSlotEmpty) {
  kit::DVModelOperation kind("nothing");
  // A factory that returns null is not a refusal and leaves the slot empty, so the next start is
  // not refused either.
  auto result = kind.start([](const kit::DVOperationObserverAdapterPtr&) { return nullptr; });
  EXPECT_FALSE(result.refused);
  EXPECT_FALSE(result.operation);
  EXPECT_FALSE(kind.isRunning());
  EXPECT_FALSE(kind.start([](const kit::DVOperationObserverAdapterPtr&) { return nullptr; }).refused);
}

}  // namespace
