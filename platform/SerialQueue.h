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
  ~SerialQueue();  // runs what is queued, then joins
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  void async(std::function<void()> task);
  // Runs the task on the queue and waits for it. Called from the queue itself, it runs inline.
  void sync(const std::function<void()>& task);
  bool isCurrent() const;

  // The label of the serial queue the calling thread runs, or an empty text.
  static std::string currentLabel();

  // A small process-wide queue for background work that has no queue of its own.
  static SerialQueue& background();

 private:
  void loop();

  const std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
