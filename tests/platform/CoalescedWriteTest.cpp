#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/CoalescedWrite.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::CoalescedWrite;
using platform::SerialQueue;

// Holds a queue's thread in a task until released, so that what is asked meanwhile waits behind it. The task
// holds the shared states it uses, not the gate: it may still be on its way into its wait when the gate goes.
class Gate {
 public:
  explicit Gate(SerialQueue& queue) {
    auto entered = std::make_shared<std::promise<void>>();
    auto enteredFuture = entered->get_future();
    queue.async([entered, released = released_.get_future().share()] {
      entered->set_value();
      released.wait();
    });
    enteredFuture.wait();
  }
  ~Gate() { release(); }
  void release() { std::call_once(once_, [this] { released_.set_value(); }); }

 private:
  std::promise<void> released_;
  std::once_flag once_;
};

// What the writes did: each one's thread and the state it took.
struct Writes {
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<int> seen;
  std::atomic<int> state{0};
  std::function<void()> write() {
    return [this] {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
      seen.push_back(state.load());
    };
  }
};

TEST(CoalescedWrite, AsksWhileAWriteWaitsJoinItAndItRunsOnTheQueueWithTheLatestState) {
  SerialQueue queue("test.writes");
  Writes writes;
  CoalescedWrite write(writes.write());
  write.setQueue(&queue);
  {
    Gate gate(queue);
    for (int i = 1; i <= 50; ++i) {
      writes.state = i;
      write.ask();
    }
    EXPECT_TRUE(writes.seen.empty()) << "nothing is written on the asker's thread";
  }
  write.wait();
  ASSERT_EQ(writes.seen, std::vector<int>{50}) << "fifty asks while the queue was busy: one write, of the last state";
  EXPECT_NE(writes.threads.front(), std::this_thread::get_id());

  // An ask after that write started is a write of its own.
  writes.state = 51;
  write.ask();
  write.wait();
  EXPECT_EQ(writes.seen, (std::vector<int>{50, 51}));
}

TEST(CoalescedWrite, WithoutAQueueOrOnceItStoppedEachAskWritesAtOnceHere) {
  Writes writes;
  CoalescedWrite write(writes.write());
  writes.state = 1;
  write.ask();
  ASSERT_EQ(writes.seen, std::vector<int>{1});

  SerialQueue queue("test.stopped");
  write.setQueue(&queue);
  queue.stop();
  writes.state = 2;
  write.ask();
  ASSERT_EQ(writes.seen, (std::vector<int>{1, 2})) << "a stopped queue runs nothing more: written at once";
  EXPECT_EQ(writes.threads.back(), std::this_thread::get_id());
}

// The program's end stops the queue and runs what it holds; a stop that drops it leaves the write to the
// waiter, so nothing asked for is lost either way.
TEST(CoalescedWrite, AStoppedQueueRunsTheWaitingWriteOrTheWaiterDoes) {
  for (const auto queued : {SerialQueue::Queued::Run, SerialQueue::Queued::Drop}) {
    SCOPED_TRACE(queued == SerialQueue::Queued::Run ? "run" : "drop");
    SerialQueue queue("test.ending");
    Writes writes;
    auto write = std::make_unique<CoalescedWrite>(writes.write());
    write->setQueue(&queue);
    {
      Gate gate(queue);
      writes.state = 7;
      write->ask();
      std::thread stopper([&] { queue.stop(queued); });
      // Released once the stop has begun (the queue takes nothing more), so the write is still queued then.
      while (queue.tryAsync([] {})) std::this_thread::yield();
      gate.release();
      stopper.join();
    }
    write.reset();  // waits: after it nothing of the write runs
    ASSERT_EQ(writes.seen, std::vector<int>{7});
    EXPECT_EQ(writes.threads.front() == std::this_thread::get_id(), queued == SerialQueue::Queued::Drop);
  }
}

TEST(CoalescedWrite, AWaitOnTheQueueItselfWritesWhatWaitsBehindIt) {
  SerialQueue queue("test.self");
  Writes writes;
  CoalescedWrite write(writes.write());
  write.setQueue(&queue);
  queue.sync([&] {
    writes.state = 3;
    write.ask();
    write.wait();  // the asked write is queued behind this task: it would never run before the wait ends
  });
  write.wait();
  EXPECT_EQ(writes.seen, std::vector<int>{3});
}

std::string fileText(const std::filesystem::path& file) {
  std::string text;
  platform::Paths::readFile(file, text);
  return text;
}

// The defaults' writes without waiting: on the write queue, the change in the file afterwards; pointed at
// another file, the change asked for the first one lands in the first one.
TEST(UserDefaults, SynchronizeSoonWritesOnTheWriteQueueAndIntoTheFileItWasAskedFor) {
  testsupport::TempDir dir;
  SerialQueue queue("test.defaults");
  platform::UserDefaults defaults(dir / "a.json");
  defaults.setWriteQueue(&queue);
  {
    Gate gate(queue);
    defaults.setInteger("kRateUseCount", 4);
    defaults.synchronizeSoon();
    EXPECT_FALSE(std::filesystem::exists(dir / "a.json")) << "the caller does not write";
    defaults.setString("preferredBaseUrl", "http://127.0.0.1:9/v1/");
    defaults.synchronizeSoon();
  }
  defaults.waitForWrites();
  const auto written = nlohmann::json::parse(fileText(dir / "a.json"), nullptr, false);
  EXPECT_EQ(written.value("kRateUseCount", 0), 4);
  EXPECT_EQ(written.value("preferredBaseUrl", ""), "http://127.0.0.1:9/v1/");

  {
    Gate gate(queue);
    defaults.setInteger("kRateUseCount", 5);
    defaults.synchronizeSoon();
    // Mostly released while open() waits for the write; either way the write must land in a.json.
    std::thread release([&] {
      std::this_thread::yield();
      gate.release();
    });
    defaults.open(dir / "b.json");
    release.join();
  }
  EXPECT_EQ(nlohmann::json::parse(fileText(dir / "a.json"), nullptr, false).value("kRateUseCount", 0), 5);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.json"));
  EXPECT_EQ(defaults.integerForKey("kRateUseCount"), 0) << "the other file's values";
}

}  // namespace
