#include "platform/CoalescedWrite.h"

#include <memory>
#include <utility>

#include "platform/SerialQueue.h"

namespace platform {

// Held by the queued task: gone once the task ran or was dropped with the queue's work.
struct CoalescedWrite::Ticket {
  explicit Ticket(CoalescedWrite* owner) : owner(owner) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() { owner->ticketGone(); }
  CoalescedWrite* const owner;
};

CoalescedWrite::CoalescedWrite(std::function<void()> write) : write_(std::move(write)) {}

CoalescedWrite::~CoalescedWrite() { wait(); }

void CoalescedWrite::setQueue(SerialQueue* queue) {
  wait();
  std::lock_guard lock(mutex_);
  queue_ = queue;
}

SerialQueue* CoalescedWrite::queue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void CoalescedWrite::ask() {
  SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
    if (queue) {
      // The write waiting for the queue takes this state as well.
      if (asked_) return;
      asked_ = true;
      ++tickets_;
    }
  }
  if (!queue) {
    write_();
    return;
  }
  auto ticket = std::make_shared<Ticket>(this);
  if (queue->tryAsync([this, ticket] { runAsked(); })) return;
  // The queue has stopped: written here, as it would have been without one.
  {
    std::lock_guard lock(mutex_);
    asked_ = false;
  }
  write_();
}

void CoalescedWrite::runAsked() {
  {
    std::lock_guard lock(mutex_);
    // Already written by a wait() on this thread.
    if (!asked_) return;
    // Asks from now on may change what this write has already taken: they queue another.
    asked_ = false;
  }
  write_();
}

void CoalescedWrite::ticketGone() {
  std::lock_guard lock(mutex_);
  --tickets_;
  // Under the lock: a waiter may destroy this object as soon as it can see the count.
  idle_.notify_all();
}

void CoalescedWrite::wait() {
  std::unique_lock lock(mutex_);
  if (queue_ && queue_->isCurrent()) {
    // Queued behind the running task: it cannot run before this returns.
    if (!std::exchange(asked_, false)) return;
    lock.unlock();
    write_();
    return;
  }
  idle_.wait(lock, [this] { return tickets_ == 0; });
  // Dropped with the queue's work (a stop that drops what is queued) before it ran.
  if (!std::exchange(asked_, false)) return;
  lock.unlock();
  write_();
}

}  // namespace platform
