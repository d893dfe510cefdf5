#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "tests/support/Patience.h"

using platform::MainQueue;

TEST(MainQueue, TasksFromTwoThreadsRunOnPumpingThreadInPerThreadOrderNeverConcurrently) {
  MainQueue queue;
  constexpr int kPerThread = 500;
  std::vector<int> seenA, seenB;
  std::atomic<int> running{0};
  std::atomic<bool> overlap{false};
  std::atomic<bool> wrongThread{false};
  const auto pumpThread = std::this_thread::get_id();
  std::atomic<int> done{0};

  auto producer = [&](std::vector<int>& seen) {
    for (int i = 0; i < kPerThread; ++i) {
      queue.post([&, i] {
        if (running.fetch_add(1) != 0) overlap = true;
        if (std::this_thread::get_id() != pumpThread || !queue.isMainThread()) wrongThread = true;
        seen.push_back(i);
        running.fetch_sub(1);
        done.fetch_add(1);
      });
    }
  };
  std::thread a([&] { producer(seenA); });
  std::thread b([&] { producer(seenB); });
  ASSERT_TRUE(queue.runUntil([&] { return done.load() == 2 * kPerThread; }, testsupport::kPatienceSeconds));
  a.join();
  b.join();
  EXPECT_FALSE(overlap);
  EXPECT_FALSE(wrongThread);
  ASSERT_EQ(seenA.size(), static_cast<size_t>(kPerThread));
  ASSERT_EQ(seenB.size(), static_cast<size_t>(kPerThread));
  for (int i = 0; i < kPerThread; ++i) {
    EXPECT_EQ(seenA[i], i);
    EXPECT_EQ(seenB[i], i);
  }
}

TEST(MainQueue, DelayedTaskWaitsForTheReplaceableClock) {
  MainQueue queue;
  auto clock = std::make_shared<platform::ManualClock>(100);
  queue.setClock(clock);
  bool ran = false;
  queue.postAfter(5, [&] { ran = true; });

  queue.runPending();
  EXPECT_FALSE(ran);
  clock->advance(4.9);
  queue.runPending();
  EXPECT_FALSE(ran) << "a delayed task must not run early";
  clock->advance(0.2);
  EXPECT_TRUE(queue.runUntil([&] { return ran; }, testsupport::kPatienceSeconds));
}

// A scripted run jumps over its waits: after the skip the task is due at once, and one posted afterwards
// still waits its whole delay from the moved time.
TEST(MainQueue, ASkippingClockMakesTheNextDelayedTaskDueWithoutTheWait) {
  MainQueue queue;
  auto clock = std::make_shared<platform::SkippingClock>();
  queue.setClock(clock);
  bool first = false, second = false;
  queue.postAfter(3600, [&] { first = true; });
  queue.runPending();
  EXPECT_FALSE(first);
  clock->skip(queue.secondsUntilNextDelayed());
  EXPECT_TRUE(queue.hasReadyTasks());
  queue.runPending();
  EXPECT_TRUE(first);
  queue.postAfter(3600, [&] { second = true; });
  EXPECT_GT(queue.secondsUntilNextDelayed(), 3599);
  queue.runPending();
  EXPECT_FALSE(second);
}

TEST(MainQueue, DelayedTasksRunInDueOrder) {
  MainQueue queue;
  auto clock = std::make_shared<platform::ManualClock>();
  queue.setClock(clock);
  std::vector<int> order;
  queue.postAfter(3, [&] { order.push_back(3); });
  queue.postAfter(1, [&] { order.push_back(1); });
  queue.postAfter(2, [&] { order.push_back(2); });
  clock->advance(10);
  queue.runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, RunUntilTimesOut) {
  MainQueue queue;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.runUntil([] { return false; }, 0.05));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(MainQueue, RunStopsFromATask) {
  MainQueue queue;
  int count = 0;
  queue.post([&] { ++count; });
  queue.post([&] { queue.stop(); });
  queue.post([&] { ++count; });
  queue.run();
  EXPECT_EQ(count, 1);
  queue.runPending();
  EXPECT_EQ(count, 2);
}

// A stop or a post from another thread right after a task (while the pump is between tasks or about to
// sleep) must still end run() or be run.
TEST(MainQueue, RunSeesStopsAndPostsFromOtherThreadsRightAfterATask) {
  MainQueue queue;
  std::thread other;
  std::thread stopper;
  std::atomic<int> ran{0};
  queue.post([&] {
    other = std::thread([&] {
      queue.post([&] { ran.fetch_add(1); });
      queue.post([&] {
        ran.fetch_add(1);
        stopper = std::thread([&] { queue.stop(); });
      });
    });
  });
  queue.run();
  other.join();
  stopper.join();  // stop() may still be notifying when run() returns
  EXPECT_EQ(ran.load(), 2);
}

TEST(MainQueue, IsMainThreadOnlyOnTheOwningThread) {
  MainQueue queue;
  queue.bindToCurrentThread();
  EXPECT_TRUE(queue.isMainThread());
  bool other = true;
  std::thread([&] { other = queue.isMainThread(); }).join();
  EXPECT_FALSE(other);
}

TEST(SerialQueue, RunsInOrderOnItsOwnThreadAndSyncWaits) {
  platform::SerialQueue queue("test.serial");
  std::vector<int> order;
  std::thread::id worker;
  for (int i = 0; i < 100; ++i) queue.async([&, i] { order.push_back(i); worker = std::this_thread::get_id(); });
  std::string label;
  queue.sync([&] { label = platform::SerialQueue::currentLabel(); });
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(label, "test.serial");
  EXPECT_FALSE(queue.isCurrent());
  bool nested = false;
  queue.sync([&] { queue.sync([&] { nested = queue.isCurrent(); }); });
  EXPECT_TRUE(nested);
}

TEST(SerialQueue, RunOrAsyncRunsHereWhenIdleAsTheQueue) {
  platform::SerialQueue queue("test.inline");
  std::thread::id ranOn;
  std::string label;
  bool current = false;
  queue.runOrAsync([&] {
    ranOn = std::this_thread::get_id();
    label = platform::SerialQueue::currentLabel();
    current = queue.isCurrent();
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(label, "test.inline");
  EXPECT_TRUE(current);
  EXPECT_FALSE(queue.isCurrent());  // the caller's thread is itself again
  EXPECT_EQ(platform::SerialQueue::currentLabel(), "");
}

// Tasks handed in from several threads, some inline and some queued, run one at a time and a task queued
// before a runOrAsync() call runs before it.
TEST(SerialQueue, RunOrAsyncKeepsTheQueueSerialAndInOrder) {
  platform::SerialQueue queue("test.mixed");
  std::atomic<int> running{0};
  std::atomic<bool> overlap{false};
  std::atomic<int> done{0};
  auto task = [&] {
    if (running.fetch_add(1) != 0) overlap = true;
    std::this_thread::yield();
    running.fetch_sub(1);
    done.fetch_add(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        if ((i + t) % 2) {
          queue.runOrAsync(task);
        } else {
          queue.async(task);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  queue.sync([] {});
  EXPECT_EQ(done.load(), 1200);
  EXPECT_FALSE(overlap.load());

  std::vector<int> order;
  std::promise<void> release;
  auto gate = release.get_future().share();
  queue.async([gate] { gate.wait(); });
  queue.async([&] { order.push_back(1); });
  queue.runOrAsync([&] { order.push_back(2); });  // the queue is busy: queued behind the others
  release.set_value();
  queue.sync([] {});
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A queue that lives until the process ends is stopped at exit while other threads (the network thread)
// may still queue work: what was queued runs, and what comes later is dropped without a new thread, which
// no one would join.
TEST(SerialQueue, StopRunsWhatIsQueuedAndDropsWhatComesLater) {
  platform::SerialQueue queue("test.stop");
  std::atomic<int> ran{0};
  std::promise<void> release;
  auto gate = release.get_future().share();
  queue.async([gate] { gate.wait(); });
  queue.async([&] { ran.fetch_add(1); });
  std::thread stopper([&] { queue.stop(); });
  release.set_value();
  stopper.join();
  EXPECT_EQ(ran.load(), 1);

  std::thread late([&] {
    queue.async([&] { ran.fetch_add(10); });
    queue.runOrAsync([&] { ran.fetch_add(100); });
  });
  late.join();
  queue.stop();  // a second stop finds no thread to join
  EXPECT_EQ(ran.load(), 1);
}

TEST(MainQueue, WakeHandlerRunsOnThePostingThreadAfterEveryPost) {
  MainQueue queue;
  std::atomic<int> wakes{0};
  std::atomic<bool> sawTaskQueued{true};
  std::thread::id wakeThread;
  queue.setWakeHandler([&] {
    ++wakes;
    wakeThread = std::this_thread::get_id();
    // Outside the lock: the handler may look at the queue.
    if (!queue.hasReadyTasks() && queue.secondsUntilNextDelayed() < 0) sawTaskQueued = false;
  });
  std::thread poster([&] {
    queue.post([] {});
    queue.postAfter(5, [] {});
  });
  const auto posterId = poster.get_id();
  poster.join();
  EXPECT_EQ(wakes.load(), 2);
  EXPECT_EQ(wakeThread, posterId);
  EXPECT_TRUE(sawTaskQueued) << "the wake comes after the task is queued";
  queue.setWakeHandler({});
  queue.post([] {});
  EXPECT_EQ(wakes.load(), 2);
}

TEST(MainQueue, SecondsUntilNextDelayedFollowsTheClock) {
  MainQueue queue;
  auto clock = std::make_shared<platform::ManualClock>(10);
  queue.setClock(clock);
  EXPECT_LT(queue.secondsUntilNextDelayed(), 0) << "nothing waits";
  queue.postAfter(3, [] {});
  queue.postAfter(1.5, [] {});
  EXPECT_DOUBLE_EQ(queue.secondsUntilNextDelayed(), 1.5);
  clock->advance(2);
  EXPECT_DOUBLE_EQ(queue.secondsUntilNextDelayed(), 0) << "an overdue task is due now";
  EXPECT_TRUE(queue.hasReadyTasks());
  queue.runPending();
  EXPECT_DOUBLE_EQ(queue.secondsUntilNextDelayed(), 1);
}
