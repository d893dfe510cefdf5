#include "platform/MainQueue.h"

#include <algorithm>

namespace platform {

double SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ += seconds;
}

void ManualClock::set(double seconds) {
  std::lock_guard lock(mutex_);
  now_ = seconds;
}

double SkippingClock::now() const { return SteadyClock().now() + skipped_.load(); }

void SkippingClock::skip(double seconds) {
  if (seconds > 0) skipped_.fetch_add(seconds);
}

MainQueue& MainQueue::shared() {
  // Never destroyed: the reply queue and the network thread may still post while the process exits.
  static MainQueue* queue = new MainQueue;
  return *queue;
}

MainQueue::MainQueue() : clock_(std::make_shared<SteadyClock>()), owner_(std::this_thread::get_id()) {}

void MainQueue::post(Task task) {
  std::unique_lock lock(mutex_);
  tasks_.push_back(std::move(task));
  wakeAfterChange(lock);
}

void MainQueue::postAfter(double seconds, Task task) {
  std::unique_lock lock(mutex_);
  delayed_.emplace(clock_->now() + (seconds > 0 ? seconds : 0), std::move(task));
  wakeAfterChange(lock);
}

// Called with the lock held after a change that may make a task ready; releases it, then wakes whoever
// waits for one: the thread in run()/runUntil(), a driver that thread waits in, an outside loop.
void MainQueue::wakeAfterChange(std::unique_lock<std::mutex>& lock) {
  IdleDriver* interrupt = driverToInterrupt();
  const auto handler = wakeHandler_;
  lock.unlock();
  wake_.notify_all();
  if (interrupt) interrupt->interruptIdle();
  if (handler) (*handler)();
}

void MainQueue::setIdleDriver(IdleDriver* driver) {
  std::lock_guard lock(mutex_);
  idleDriver_ = driver;
}

bool MainQueue::waitsForIdleDriverHere() const {
  std::lock_guard lock(mutex_);
  return idleDriver_ && !wakeHandler_ && owner_.load() == std::this_thread::get_id();
}

// Caller holds the lock.
MainQueue::IdleDriver* MainQueue::driverToInterrupt() const {
  // The queue's own thread posting from inside the driver goes back to its tasks when the driver
  // returns; only another thread has to cut the wait short.
  return inIdleDriver_ && owner_.load() != std::this_thread::get_id() ? idleDriver_ : nullptr;
}

bool MainQueue::driveIdle(std::unique_lock<std::mutex>& lock, double seconds) {
  if (!idleDriver_ || inIdleDriver_) return false;
  IdleDriver* driver = idleDriver_;
  inIdleDriver_ = true;
  lock.unlock();
  const bool drove = driver->driveWhileIdle(seconds);
  lock.lock();
  inIdleDriver_ = false;
  return drove;
}

void MainQueue::setWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  wakeHandler_ = handler ? std::make_shared<const std::function<void()>>(std::move(handler)) : nullptr;
}

double MainQueue::secondsUntilNextDelayed() const {
  std::lock_guard lock(mutex_);
  if (delayed_.empty()) return -1;
  return std::max(delayed_.begin()->first - clock_->now(), 0.0);
}

bool MainQueue::hasReadyTasks() const {
  std::lock_guard lock(mutex_);
  return !tasks_.empty() || (!delayed_.empty() && delayed_.begin()->first <= clock_->now());
}

bool MainQueue::isMainThread() const { return owner_.load() == std::this_thread::get_id(); }

void MainQueue::bindToCurrentThread() {
  std::lock_guard lock(mutex_);
  owner_ = std::this_thread::get_id();
}

void MainQueue::setClock(std::shared_ptr<Clock> clock) {
  std::unique_lock lock(mutex_);
  clock_ = clock ? std::move(clock) : std::make_shared<SteadyClock>();
  wakeAfterChange(lock);
}

std::shared_ptr<Clock> MainQueue::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

void MainQueue::clear() {
  std::lock_guard lock(mutex_);
  tasks_.clear();
  delayed_.clear();
}

// Caller holds the lock.
void MainQueue::moveDueDelayed() {
  const double now = clock_->now();
  while (!delayed_.empty() && delayed_.begin()->first <= now) {
    tasks_.push_back(std::move(delayed_.begin()->second));
    delayed_.erase(delayed_.begin());
  }
}

bool MainQueue::runOne(std::unique_lock<std::mutex>& lock) {
  moveDueDelayed();
  if (tasks_.empty()) return false;
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  lock.unlock();
  if (task) task();
  // Destroyed outside the lock: what the task held last (a screen, its views) may use the queue as it goes.
  task = nullptr;
  lock.lock();
  return true;
}

size_t MainQueue::runPending() {
  std::unique_lock lock(mutex_);
  owner_ = std::this_thread::get_id();
  moveDueDelayed();
  size_t ready = tasks_.size();
  size_t ran = 0;
  // Only what was ready on entry: tasks posted by these tasks wait for the next call.
  while (ran < ready && runOne(lock)) ++ran;
  return ran;
}

void MainQueue::run() {
  std::unique_lock lock(mutex_);
  owner_ = std::this_thread::get_id();
  stopRequested_ = false;
  while (!stopRequested_) {
    if (runOne(lock)) continue;
    if (delayed_.empty()) {
      if (!driveIdle(lock, 1.0)) wake_.wait(lock);
    } else {
      // A manual clock cannot notify us when it moves, so poll briefly while delayed work waits.
      double wait = delayed_.begin()->first - clock_->now();
      wait = std::min(std::max(wait, 0.0), 0.01);
      if (!driveIdle(lock, wait)) wake_.wait_for(lock, std::chrono::duration<double>(wait));
    }
  }
  stopRequested_ = false;
}

void MainQueue::stop() {
  IdleDriver* interrupt = nullptr;
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    interrupt = driverToInterrupt();
  }
  wake_.notify_all();
  if (interrupt) interrupt->interruptIdle();
}

bool MainQueue::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  using namespace std::chrono;
  const auto deadline =
      steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
  std::unique_lock lock(mutex_);
  owner_ = std::this_thread::get_id();
  for (;;) {
    lock.unlock();
    if (predicate()) return true;
    lock.lock();
    if (runOne(lock)) continue;
    const auto now = steady_clock::now();
    if (now >= deadline) {
      lock.unlock();
      return predicate();
    }
    auto wait = deadline - now;
    if (!delayed_.empty()) {
      double untilDue = std::max(delayed_.begin()->first - clock_->now(), 0.0);
      auto due = duration_cast<steady_clock::duration>(duration<double>(std::min(untilDue, 0.01)));
      wait = std::min(wait, due);
    } else {
      // Predicates may depend on other threads' state that is not announced through this queue.
      wait = std::min<steady_clock::duration>(wait, milliseconds(5));
    }
    if (!driveIdle(lock, duration<double>(wait).count())) wake_.wait_for(lock, wait);
  }
}

}  // namespace platform
