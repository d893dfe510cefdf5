#include "app/services/LocalBackgroundTasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/MainQueue.h"

namespace app {
namespace {

class LocalBackgroundTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MainQueue::shared().clear();
    platform::MainQueue::shared().setClock(clock_);
  }
  void TearDown() override {
    platform::MainQueue::shared().clear();
    platform::MainQueue::shared().setClock(std::make_shared<platform::SteadyClock>());
  }
  void advance(double seconds) {
    clock_->advance(seconds);
    platform::MainQueue::shared().runPending();
  }
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(0);
};

// Each task has its own deadline from its beginning; a task ended in time never hears of it, an expired
// one hears once and is over (ending it afterwards changes nothing).
TEST_F(LocalBackgroundTasksTest, ATaskExpiresAtItsOwnDeadlineOnceUnlessEndedInTime) {
  LocalBackgroundTasks tasks(10);
  std::vector<int> expired;
  const auto first = tasks.begin([&] { expired.push_back(1); });
  advance(4);
  const auto second = tasks.begin([&] { expired.push_back(2); });
  const auto third = tasks.begin([&] { expired.push_back(3); });
  EXPECT_NE(first, BackgroundTasks::kInvalidTask);
  EXPECT_NE(first, second);
  tasks.end(third);
  advance(5.9);
  EXPECT_TRUE(expired.empty());
  advance(0.1);
  EXPECT_EQ(expired, std::vector<int>{1});
  tasks.end(first);
  advance(4);
  EXPECT_EQ(expired, (std::vector<int>{1, 2}));
  advance(60);
  EXPECT_EQ(expired, (std::vector<int>{1, 2})) << "no handler runs twice, an ended task's never";
  EXPECT_EQ(tasks.runningCount(), 0u);
}

// The handler may end its own task, as the delegate's does.
TEST_F(LocalBackgroundTasksTest, AnExpirationHandlerMayEndItsOwnTask) {
  auto tasks = std::make_shared<LocalBackgroundTasks>(1);
  int runs = 0;
  BackgroundTasks::TaskId id = BackgroundTasks::kInvalidTask;
  id = tasks->begin([&] {
    ++runs;
    tasks->end(id);
  });
  advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(tasks->runningCount(), 0u);
}

// A deadline that comes after the runner is gone does nothing.
TEST_F(LocalBackgroundTasksTest, ADeadlineAfterTheRunnerIsGoneRunsNothing) {
  int runs = 0;
  {
    LocalBackgroundTasks tasks(1);
    tasks.begin([&] { ++runs; });
  }
  advance(2);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace app
