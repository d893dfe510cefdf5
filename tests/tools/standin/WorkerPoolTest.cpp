#include "tools/standin/StandinWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace standin::testing {
namespace {

// Jobs that hold their worker until the test lets them go.
class Gate {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    ++inside_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void waitForInside(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inside_ >= n; });
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool open_ = false;
};

void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::yield();
}

TEST(StandinWorkerPoolTest, StartsAWorkerOnlyForAJobThatFindsNoneIdle) {
  StandinWorkerPool pool(4);
  EXPECT_EQ(pool.workersStarted(), 0u);

  std::atomic<int> done{0};
  pool.enqueue([&] { ++done; });
  waitUntil([&] { return done == 1 && pool.idleWorkers() == 1; });
  // The idle worker takes the next job.
  pool.enqueue([&] { ++done; });
  waitUntil([&] { return done == 2 && pool.idleWorkers() == 1; });
  EXPECT_EQ(pool.workersStarted(), 1u);

  // Jobs that hold their workers: each one beyond the idle ones gets a worker of its own.
  Gate gate;
  for (int i = 0; i < 3; ++i) pool.enqueue([&] { gate.enter(); });
  gate.waitForInside(3);
  EXPECT_EQ(pool.workersStarted(), 3u);
  gate.open();
  pool.shutdown();
}

TEST(StandinWorkerPoolTest, JobsBeyondTheMostWorkersWaitForAFreeOne) {
  StandinWorkerPool pool(2);
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i) pool.enqueue([&] {
    gate.enter();
    ++done;
  });
  gate.waitForInside(2);
  EXPECT_EQ(pool.workersStarted(), 2u);
  EXPECT_EQ(gate.inside(), 2);
  gate.open();
  waitUntil([&] { return done == 5; });
  EXPECT_EQ(pool.workersStarted(), 2u);
  pool.shutdown();
}

TEST(StandinWorkerPoolTest, ShutdownRunsTheQueuedJobsAndDropsLaterOnes) {
  std::atomic<int> done{0};
  {
    StandinWorkerPool pool(1);
    Gate gate;
    for (int i = 0; i < 3; ++i) pool.enqueue([&] {
      gate.enter();
      ++done;
    });
    gate.waitForInside(1);
    std::thread opener([&] {
      // The jobs may go on before or after shutdown has begun: it runs them all either way.
      gate.open();
    });
    pool.shutdown();
    opener.join();
    EXPECT_EQ(done, 3);
    pool.enqueue([&] { ++done; });
    EXPECT_EQ(pool.workersStarted(), 1u);
  }
  EXPECT_EQ(done, 3);
}

}  // namespace
}  // namespace standin::testing
