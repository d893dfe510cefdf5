#include "tools/standin/StandinWorkerPool.h"

#include <algorithm>
#include <utility>

namespace standin {

StandinWorkerPool::StandinWorkerPool(std::size_t maxWorkers) : maxWorkers_(std::max<std::size_t>(1, maxWorkers)) {}

StandinWorkerPool::~StandinWorkerPool() { shutdown(); }

void StandinWorkerPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (shuttingDown_) return;
  jobs_.push_back(std::move(job));
  // Each idle worker takes one queued job; a job beyond them gets a worker of its own while there is room,
  // or waits for the first worker free, as in a pool started whole.
  if (jobs_.size() > idle_ && started_ < maxWorkers_) {
    workers_.emplace_back([this] { work(); });
    ++started_;
    return;
  }
  lock.unlock();
  wake_.notify_one();
}

void StandinWorkerPool::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

std::size_t StandinWorkerPool::workersStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::size_t StandinWorkerPool::idleWorkers() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void StandinWorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty() || shuttingDown_; });
      --idle_;
      if (jobs_.empty()) return;  // shutting down with nothing left to do
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace standin
