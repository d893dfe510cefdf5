#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace platform {

class SerialQueue;

// A file's write that is asked for often and run soon on a serial queue rather than on the asker's thread
// (the main thread must not wait for a disk sync). Asks made while a write waits for the queue join it: the
// write takes the state as it is when it runs, so nothing asked for is lost and a burst of asks writes once.
// Without a queue, or once the queue takes no more work (the program's end stopped it), a write runs at once
// on the asker's thread. Thread-safe.
class CoalescedWrite {
 public:
  explicit CoalescedWrite(std::function<void()> write);
  // wait(): nothing of this object runs on the queue after it.
  ~CoalescedWrite();
  CoalescedWrite(const CoalescedWrite&) = delete;
  CoalescedWrite& operator=(const CoalescedWrite&) = delete;

  // Null: each ask writes at once. A write asked for on the queue before is waited for first.
  void setQueue(SerialQueue* queue);
  SerialQueue* queue() const;

  void ask();
  // Returns once no write asked for waits or runs. One the queue dropped unrun is run here; on the queue's
  // own thread a waiting write is run here too, as it could not run before this returns.
  void wait();

 private:
  struct Ticket;
  void runAsked();
  void ticketGone();

  const std::function<void()> write_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  SerialQueue* queue_ = nullptr;
  bool asked_ = false;       // a write is asked for and has not started
  std::size_t tickets_ = 0;  // tasks on the queue not yet run and destroyed
};

}  // namespace platform
