#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

using Task = std::function<void()>;

// Time source for delayed tasks. Tests install a ManualClock so delayed work runs without sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale; only differences matter.
  virtual double now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double now() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0) : now_(start) {}
  double now() const override;
  void advance(double seconds);
  void set(double seconds);

 private:
  mutable std::mutex mutex_;
  double now_;
};

// Real time plus the waits a scripted run skipped: once nothing but delayed tasks is pending, the run moves
// this clock on to the next one instead of sleeping, so the app goes through the same states in less time.
class SkippingClock final : public Clock {
 public:
  double now() const override;
  void skip(double seconds);

 private:
  std::atomic<double> skipped_{0};
};

// The main thread's run loop: a FIFO of tasks plus delayed tasks, all run on the thread that pumps it.
// The program calls run(); tests pump it with runUntil().
class MainQueue {
 public:
  static MainQueue& shared();

  MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  // Safe from any thread.
  void post(Task task);
  void postAfter(double seconds, Task task);

  // True on the thread that owns the queue (the one that constructed it or last pumped it).
  bool isMainThread() const;
  void bindToCurrentThread();

  // Runs tasks until stop() is called.
  void run();
  void stop();

  // Pumps until the predicate holds (checked before the first task and after each one) or until
  // timeoutSeconds of real time have passed. Returns false at the time-out.
  bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);

  // Runs every task that is ready now, without waiting. Returns how many ran.
  size_t runPending();

  // Another source of work whose waiting the queue's thread can do while it has no task to run (the
  // HTTP session: the thread that sent a request then reads the reply itself, and neither needs a
  // wake-up of another thread).
  class IdleDriver {
   public:
    virtual ~IdleDriver() = default;
    // On the queue's thread inside run() or runUntil(), when no task is ready: waits at most `seconds`
    // on the source and handles what arrived. False when the source has nothing for this thread to
    // wait on; the queue then waits as usual.
    virtual bool driveWhileIdle(double seconds) = 0;
    // From another thread, when a task was posted while the queue's thread is in driveWhileIdle().
    virtual void interruptIdle() = 0;
  };
  // At most one; nullptr removes it. The driver must outlive its attachment and be removed on the
  // queue's thread (never while that thread is inside it).
  void setIdleDriver(IdleDriver* driver);
  // True on the queue's thread when it waits through run()/runUntil() itself (no outside loop joined
  // through a wake handler) and an idle driver is attached: work handed to the driver from here is
  // waited for by this thread.
  bool waitsForIdleDriverHere() const;

  // Called on the posting thread, outside the lock, after every post and postAfter (and after a clock
  // change). A GUI loop uses it to wake up and pump; empty to remove.
  void setWakeHandler(std::function<void()> handler);

  // Seconds until the earliest delayed task is due on the queue's clock (0 when one is due now), or a
  // negative value when no delayed task waits.
  double secondsUntilNextDelayed() const;

  // True when a task is ready to run now (queued, or delayed and due).
  bool hasReadyTasks() const;

  void setClock(std::shared_ptr<Clock> clock);
  std::shared_ptr<Clock> clock() const;

  // Drops every queued and delayed task (tests use it between cases).
  void clear();

 private:
  bool runOne(std::unique_lock<std::mutex>& lock);
  void moveDueDelayed();
  void wakeAfterChange(std::unique_lock<std::mutex>& lock);
  // Caller holds the lock, which is released around the driver's call. True when the driver waited.
  bool driveIdle(std::unique_lock<std::mutex>& lock, double seconds);
  IdleDriver* driverToInterrupt() const;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::multimap<double, Task> delayed_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<const std::function<void()>> wakeHandler_;
  // Read without the lock: every thread check asks it.
  std::atomic<std::thread::id> owner_;
  bool stopRequested_ = false;
  IdleDriver* idleDriver_ = nullptr;
  bool inIdleDriver_ = false;
};

}  // namespace platform
