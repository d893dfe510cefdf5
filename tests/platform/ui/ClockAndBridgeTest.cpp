#include <gmock/gmock.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/MainQueueBridge.h"
#include "platform/ui/View.h"

using uitest::UiTest;

namespace {

class Clock : public UiTest {};

// GLib's loop wakes itself (a write to its descriptor) at every posted event; Qt's own loop once until it
// ran, which is what the start-up's hundreds of posted events need.
TEST(EventLoop, TheApplicationRunsQtsOwnLoopNotGLibs) {
  auto* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  EXPECT_FALSE(dispatcher->inherits("QEventDispatcherGlib")) << dispatcher->metaObject()->className();
}

TEST_F(Clock, DelayedTasksFollowTheManualClock) {
  std::vector<int> ran;
  auto& q = platform::MainQueue::shared();
  q.postAfter(2.0, [&] { ran.push_back(2); });
  q.postAfter(0.5, [&] {
    ran.push_back(1);
    q.postAfter(0.5, [&] { ran.push_back(15); });  // due at 1.0 on the clock, before the 2.0 task
  });
  driver->runUntilIdle();
  EXPECT_TRUE(ran.empty());
  driver->advance(0.49);
  EXPECT_TRUE(ran.empty());
  driver->advance(0.01);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  driver->advance(1.5);
  EXPECT_EQ(ran, (std::vector<int>{1, 15, 2}));
}

TEST_F(Clock, AnimationsSetFinalValuesAtOnceAndCompleteAfterTheDuration) {
  auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  bool finished = false;
  ui::Animator::animate(0.3, [&] {
    v->setFrame({100, 50, 20, 20});
    v->setAlpha(0.5);
  }, [&](bool f) { finished = f; });
  EXPECT_EQ(v->frame(), (ui::Rect{100, 50, 20, 20}));
  EXPECT_EQ(v->alpha(), 0.5);
  driver->advance(0.29);
  EXPECT_FALSE(finished);
  driver->advance(0.01);
  EXPECT_TRUE(finished);
}

TEST_F(Clock, EnabledAnimationsTweenOnTheClock) {
  ui::Animator::setEnabled(true);
  auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  bool finished = false;
  ui::Animator::animate(1.0, [&] { v->setFrame({100, 0, 10, 10}); }, [&](bool) { finished = true; },
                        ui::AnimationCurve::Linear);
  EXPECT_EQ(v->frame().x(), 0) << "the tween starts from the old value";
  driver->advance(0.5);
  EXPECT_NEAR(v->frame().x(), 50, 2);
  EXPECT_FALSE(finished);
  driver->advance(0.6);
  EXPECT_EQ(v->frame().x(), 100);
  EXPECT_TRUE(finished);
}

// An animation whose next step was dropped with the main queue's tasks (a screen torn down, a test's
// queue cleared) no longer counts as pending: otherwise every later wait for the app to settle hangs.
TEST_F(Clock, AnAnimationDroppedWithTheQueueStopsCounting) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "tweening" : "at once");
    ui::Animator::setEnabled(enabled);
    auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    const int before = ui::Animator::pendingCount();
    ui::Animator::animate(1.0, [&] { v->setFrame({100, 0, 10, 10}); }, nullptr);
    ui::Animator::animate(1.0, [&] { v->setAlpha(0.5); }, nullptr, ui::AnimationCurve::Linear, 0.5);
    ui::Animator::tween(1.0, [](double) {}, nullptr);
    EXPECT_EQ(ui::Animator::pendingCount(), before + 3);
    driver->advance(0.2);
    platform::MainQueue::shared().clear();
    EXPECT_EQ(ui::Animator::pendingCount(), before);
  }
}

// Only Qt's loop runs here: tasks reach the GUI thread through the bridge alone.
bool pumpQtUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

TEST_F(Clock, WorkerThreadPostsRunOnTheGuiThreadThroughTheBridge) {
  const auto gui = std::this_thread::get_id();
  std::atomic<int> count{0};
  std::atomic<bool> wrongThread{false};
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i)
      platform::MainQueue::shared().post([&, i] {
        if (std::this_thread::get_id() != gui) wrongThread = true;
        order.push_back(i);
        ++count;
      });
  });
  worker.join();
  EXPECT_TRUE(pumpQtUntil([&] { return count == 200; }, 5));
  EXPECT_FALSE(wrongThread);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(Clock, TheBridgeTimerRunsADelayedTaskOnTheSteadyClock) {
  auto& q = platform::MainQueue::shared();
  auto manual = q.clock();
  q.setClock(nullptr);  // a real clock for this case
  const auto start = std::chrono::steady_clock::now();
  bool ran = false;
  double waited = 0;
  q.postAfter(0.03, [&] {
    ran = true;
    waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  const bool done = pumpQtUntil([&] { return ran; }, 5);
  q.setClock(manual);
  ASSERT_TRUE(done);
  EXPECT_GE(waited, 0.03);
}

}  // namespace
