// Two costs of the toolkit, each beside the plain library doing the same work in this binary:
// - post-to-run latency of a task posted from a worker thread: through the bridge into Qt's loop, beside
//   MainQueue::run() on its own thread (target: within 2x at the median);
// - pushing a screen of 50 views onto a navigation stack, laying it out and painting it once, beside the same
//   50 widgets made, placed and painted with plain Qt (target: under one 16 ms frame).
// Run with QT_QPA_PLATFORM=offscreen (the default here).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts the interval from a to b into seconds as a double.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each timed iteration appends one sample here. They are globals so that main can print their
// medians after every benchmark has run.
std::vector<double> bridgeSamples, runSamples, pushSamples, qtSamples;

// Takes a copy so the caller's samples stay in order. For an even count it picks the upper middle:
// 4 samples give index 2, the third smallest. An empty vector gives 0, which main uses to skip a
// line.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A thread that posts one stamped task each time it is asked to.
class Poster {
 public:
  // thread_ is declared last, so the thread starts only after the mutex, condition variable and
  // flags exist.
  explicit Poster(platform::MainQueue& queue) : queue_(queue), thread_([this] { loop(); }) {}
  // A request that the loop has not yet taken is dropped, because loop checks stop_ before
  // pending_.
  ~Poster() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // There is one pending slot, so a second call before the loop takes the first would overwrite
  // it. Both benchmarks wait for each result before asking again.
  void postOne(std::atomic<double>* latency) {
    {
      std::lock_guard lock(m_);
      pending_ = latency;
    }
    cv_.notify_all();
  }

 private:
  void loop() {
    std::unique_lock lock(m_);
    for (;;) {
      // The predicate covers spurious wakeups and a notify that came before the wait.
      cv_.wait(lock, [&] { return stop_ || pending_; });
      if (stop_) return;
      auto* out = pending_;
      pending_ = nullptr;
      // The lock is released before posting, so postOne never waits while the queue takes the
      // task.
      lock.unlock();
      const auto t0 = Clock::now();
      // The task measures from just before the post to when it runs. It stores a non-negative
      // value, which replaces the caller's -1 sentinel.
      queue_.post([out, t0] { out->store(seconds(t0, Clock::now())); });
      lock.lock();
    }
  }
  platform::MainQueue& queue_;
  std::mutex m_;
  std::condition_variable cv_;
  std::atomic<double>* pending_ = nullptr;
  bool stop_ = false;
  std::thread thread_;
};

void BM_BridgePostToRun(benchmark::State& state) {
  // The shared queue was bound to this thread in main, so its tasks run only while this thread
  // processes Qt events.
  Poster poster(platform::MainQueue::shared());
  for (auto _ : state) {
    std::atomic<double> latency{-1};
    poster.postOne(&latency);
    while (latency.load() < 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // The recorded time is the measured latency, not the loop's wall time including processEvents.
    state.SetIterationTime(latency.load());
    bridgeSamples.push_back(latency.load());
  }
}
BENCHMARK(BM_BridgePostToRun)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_MainQueueRunPostToRun(benchmark::State& state) {
  platform::MainQueue queue;
  // The queue's own loop runs on a separate thread while this thread yields until the result
  // arrives.
  std::thread runner([&] { queue.run(); });
  Poster poster(queue);
  for (auto _ : state) {
    std::atomic<double> latency{-1};
    poster.postOne(&latency);
    while (latency.load() < 0) std::this_thread::yield();
    state.SetIterationTime(latency.load());
    runSamples.push_back(latency.load());
  }
  // stop lets run() return so the join can finish; poster is destroyed after this, at scope end.
  queue.stop();
  runner.join();
}
BENCHMARK(BM_MainQueueRunPostToRun)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// A screen of 50 views: 20 labels, 10 buttons, 20 plain views (rows and lines).
class FiftyViews : public ui::ViewController {
 public:
  // 20 rows, 20 labels and 10 buttons make the 50 subviews. Rows are 22 high at y = 22i, and
  // buttons sit 44 apart.
  void viewDidLoad() override {
    auto v = view();
    v->setBackgroundColor(ui::Color::white());
    for (int i = 0; i < 20; ++i) {
      auto row = std::make_shared<ui::View>(ui::Rect{0, 22.0 * i, 320, 22});
      // Odd rows are white and even rows use white(0.96).
      row->setBackgroundColor(i % 2 ? ui::Color::white() : ui::Color::white(0.96));
      v->addSubview(row);
      auto label = std::make_shared<ui::Label>(ui::Rect{10, 22.0 * i, 200, 22});
      label->setText("Inserat Nummer " + std::to_string(i));
      v->addSubview(label);
    }
    for (int i = 0; i < 10; ++i) {
      auto b = std::make_shared<ui::Button>(ui::Rect{220, 44.0 * i, 90, 30}, ui::ButtonType::System);
      b->setTitle("Details");
      v->addSubview(b);
    }
  }
};

void BM_PushAndLayoutFiftyViews(benchmark::State& state) {
  auto& window = ui::Application::shared()->window();
  // The empty root controller stays at the bottom, so each push lands on top of it and each pop
  // returns to it.
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window.setRootViewController(nav);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    nav->pushViewController(std::make_shared<FiftyViews>(), false);
    window.layoutIfNeeded();
    // The snapshot forces a paint, and DoNotOptimize keeps it from being discarded.
    auto shot = window.snapshot();
    benchmark::DoNotOptimize(shot);
    const double t = seconds(t0, Clock::now());
    pushSamples.push_back(t);
    state.SetIterationTime(t);
    // The pop and the flush of posted events fall outside the measured interval, so work left by
    // the pop does not land in the next push.
    state.PauseTiming();
    nav->popViewController(false);
    QApplication::sendPostedEvents();
    state.ResumeTiming();
  }
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_PushAndLayoutFiftyViews)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_PlainQtFiftyWidgets(benchmark::State& state) {
  QWidget top;
  top.setFixedSize(320, 568);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Every widget is a child of screen, so deleting screen destroys all 50 widgets and leaves top
    // empty.
    auto* screen = new QWidget(&top);
    screen->setGeometry(0, 64, 320, 455);
    screen->setAutoFillBackground(true);
    for (int i = 0; i < 20; ++i) {
      auto* row = new QWidget(screen);
      row->setGeometry(0, 22 * i, 320, 22);
      row->setAutoFillBackground(true);
      auto* label = new QLabel(QStringLiteral("Inserat Nummer %1").arg(i), screen);
      label->setGeometry(10, 22 * i, 200, 22);
    }
    for (int i = 0; i < 10; ++i) {
      auto* b = new QPushButton(QStringLiteral("Details"), screen);
      b->setFlat(true);
      b->setGeometry(220, 44 * i, 90, 30);
    }
    screen->show();
    QPixmap shot = top.grab();
    benchmark::DoNotOptimize(shot);
    const double t = seconds(t0, Clock::now());
    qtSamples.push_back(t);
    state.SetIterationTime(t);
    state.PauseTiming();
    delete screen;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainQtFiftyWidgets)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::MainQueue::shared().bindToCurrentThread();
  ui::Application app(argc, argv, {ui::Device::phone(), false});
  // If the application fails to start, no benchmark runs.
  if (!app.ok()) return 1;
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  const double bridge = median(bridgeSamples), run = median(runSamples);
  const double push = median(pushSamples), qt = median(qtSamples);
  // The ratio is printed only when run > 0, which also covers a benchmark left out by a filter.
  // For example, 30 us against 15 us prints 2.00.
  if (run > 0)
    std::printf("post-to-run median: bridge %.1f us, MainQueue::run %.1f us, ratio %.2f (target <= 2)\n", bridge * 1e6,
                run * 1e6, bridge / run);
  if (qt > 0)
    std::printf("push + layout + paint of 50 views median: %.2f ms (target < 16), plain Qt %.2f ms, ratio %.2f\n",
                push * 1e3, qt * 1e3, push / qt);
  return 0;
}
