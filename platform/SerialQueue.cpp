#include "platform/SerialQueue.h"

#include <future>

namespace platform {

namespace {
thread_local const SerialQueue* tCurrentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {}

// Caller holds the lock. The thread starts with the first task it has to run: a queue whose tasks all
// run inline (runOrAsync on an idle queue) never makes one.
void SerialQueue::startThreadLocked() {
  if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue() { stop(); }

void SerialQueue::stop(Queued queued) {
  std::thread thread;
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock and after the join
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (queued == Queued::Drop) dropped.swap(tasks_);
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
}

void SerialQueue::async(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    startThreadLocked();
  }
  wake_.notify_one();
}

bool SerialQueue::tryAsync(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
    startThreadLocked();
  }
  wake_.notify_one();
  return true;
}

void SerialQueue::runOrAsync(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (busy_ || stopping_ || !tasks_.empty()) {
      tasks_.push_back(std::move(task));
      startThreadLocked();
      wake_.notify_one();
      return;
    }
    busy_ = true;
  }
  const SerialQueue* previous = tCurrentQueue;
  tCurrentQueue = this;
  struct Release {
    SerialQueue* queue;
    const SerialQueue* previous;
    ~Release() {
      tCurrentQueue = previous;
      bool queued = false;
      {
        std::lock_guard lock(queue->mutex_);
        queue->busy_ = false;
        queued = !queue->tasks_.empty() || queue->stopping_;
      }
      // The queue's thread only waits for work (or the stop) that arrived meanwhile: waking it for
      // nothing costs a futex call and a thread switch on every reply.
      if (queued) queue->wake_.notify_all();
    }
  } release{this, previous};
  if (task) task();
}

void SerialQueue::sync(const std::function<void()>& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back([&] {
      task();
      done.set_value();
    });
    startThreadLocked();
  }
  wake_.notify_one();
  future.wait();
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == this; }

std::string SerialQueue::currentLabel() { return tCurrentQueue ? tCurrentQueue->label_ : std::string(); }

SerialQueue& SerialQueue::background() {
  static auto* queue = new SerialQueue("ch.kivano.background");
  static StopAtExit stopper{*queue};
  return *queue;
}

void SerialQueue::loop() {
  tCurrentQueue = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Not while a task runs inline on another thread: the queue runs one task at a time.
    wake_.wait(lock, [this] { return !busy_ && (stopping_ || !tasks_.empty()); });
    if (tasks_.empty()) break;  // stopping and drained
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    if (task) task();
    lock.lock();
    busy_ = false;
  }
  tCurrentQueue = nullptr;
}

}  // namespace platform
