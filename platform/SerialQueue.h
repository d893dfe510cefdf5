#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// A labelled serial executor with a thread of its own: tasks run one at a time in FIFO order.
class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();  // stop()
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  void async(std::function<void()> task);
  // async() unless the queue is stopping: then false, and the task is not taken (it would never run once
  // the stop has drained the queue). For work that must be done one way or the other.
  bool tryAsync(std::function<void()> task);
  // When the queue has nothing queued or running, runs the task here and now on the calling thread, as
  // the queue (isCurrent() is true inside, and the queue starts nothing else until it returns); otherwise
  // the same as async(). Spares the hop to the queue's thread where the order would be the same.
  void runOrAsync(std::function<void()> task);
  // Runs the task on the queue and waits for it. Called from the queue itself, it runs inline. On a
  // stopped queue it returns at once without running it, as an async() task would never run.
  void sync(const std::function<void()>& task);
  bool isCurrent() const;
  // Runs what is queued (or drops it), then ends the queue's thread; a task under way finishes first.
  // Tasks queued after that are never run: a queue that lives until the process ends is stopped at exit
  // while other threads may still queue work.
  enum class Queued { Run, Drop };
  void stop(Queued queued = Queued::Run);

  // The label of the serial queue the calling thread runs, or an empty text.
  static std::string currentLabel();

  // For a queue that lives until the process ends: stops it where the statics are destroyed (after what
  // was made before it), but keeps its memory, so that a thread that runs on (the network thread does)
  // and still queues work on it has that work dropped instead of meeting a destroyed queue.
  struct StopAtExit {
    SerialQueue& queue;
    ~StopAtExit() { queue.stop(); }
  };

  // A small process-wide queue for background work that has no queue of its own. Stopped at exit, never
  // destroyed.
  static SerialQueue& background();

 private:
  void loop();
  void startThreadLocked();

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  bool busy_ = false;  // a task runs, on the queue's thread or inline
  std::thread thread_;  // started by the first task queued
};

}  // namespace platform
