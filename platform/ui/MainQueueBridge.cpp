#include "platform/ui/MainQueueBridge.h"

#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/MainQueue.h"

namespace ui {

namespace {
// Shared with the wake handler: a poster still inside the handler keeps the descriptor open.
struct WakeFd {
  int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Set by the first post after a pump; cleared before the pump runs, so a post during the pump wakes again.
  std::atomic<bool> signalled{false};
  ~WakeFd() {
    if (fd >= 0) ::close(fd);
  }
  void wake() {
    if (signalled.exchange(true)) return;
    const std::uint64_t one = 1;
    ssize_t n = ::write(fd, &one, sizeof one);
    (void)n;
  }
};
}  // namespace

struct MainQueueBridge::Impl {
  platform::MainQueue& queue;
  std::shared_ptr<WakeFd> wake = std::make_shared<WakeFd>();
  QSocketNotifier* notifier = nullptr;
  QTimer timer;
  unsigned long pumps = 0;

  explicit Impl(platform::MainQueue& q) : queue(q) {}

  void drain() {
    std::uint64_t value = 0;
    while (::read(wake->fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
    }
  }

  void pump() {
    ++pumps;
    wake->signalled.store(false);
    drain();
    queue.runPending();
    arm();
    // Tasks that became ready while the pump ran (posted by them) have written the eventfd already;
    // a due delayed task is caught by the timer armed at zero.
  }

  void arm() {
    const double seconds = queue.secondsUntilNextDelayed();
    if (seconds < 0) {
      timer.stop();
      return;
    }
    const int ms = static_cast<int>(std::ceil(seconds * 1000));
    timer.start(std::max(ms, 0));
  }
};

MainQueueBridge::MainQueueBridge(platform::MainQueue& queue) : impl_(std::make_unique<Impl>(queue)) {
  if (impl_->wake->fd < 0) {
    platform::log("MainQueueBridge: eventfd failed");
    return;
  }
  impl_->notifier = new QSocketNotifier(impl_->wake->fd, QSocketNotifier::Read);
  QObject::connect(impl_->notifier, &QSocketNotifier::activated, [impl = impl_.get()] { impl->pump(); });
  impl_->timer.setSingleShot(true);
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] { impl->pump(); });
  queue.bindToCurrentThread();
  queue.setWakeHandler([wake = impl_->wake] { wake->wake(); });
  // Work posted before the bridge existed.
  if (queue.hasReadyTasks() || queue.secondsUntilNextDelayed() >= 0) impl_->wake->wake();
}

MainQueueBridge::~MainQueueBridge() {
  impl_->queue.setWakeHandler({});
  impl_->timer.stop();
  delete impl_->notifier;
}

void MainQueueBridge::pump() { impl_->pump(); }

unsigned long MainQueueBridge::pumps() const { return impl_->pumps; }

}  // namespace ui
