#pragma once

// The embedded stand-in's workers for httplib: like httplib's own pool, at most `maxWorkers` connections
// are served at once, but a worker is started only when a connection finds none idle. An app that embeds
// the stand-in asks two counts before its first settled screen: starting its 24 workers up front made that
// many threads at each start and ended them at each exit. The stand-in in a process of its own keeps
// httplib's pool (one client's request rate fell with workers started one by one).

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {

class StandinWorkerPool : public httplib::TaskQueue {
 public:
  explicit StandinWorkerPool(std::size_t maxWorkers);
  ~StandinWorkerPool() override;
  StandinWorkerPool(const StandinWorkerPool&) = delete;
  StandinWorkerPool& operator=(const StandinWorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Runs the jobs already queued, then ends and joins every worker; later jobs are dropped.
  void shutdown() override;

  // Workers started so far, ended ones included (never more than maxWorkers).
  std::size_t workersStarted() const;
  // Workers waiting for a job.
  std::size_t idleWorkers() const;

 private:
  void work();

  const std::size_t maxWorkers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t started_ = 0;
  std::size_t idle_ = 0;  // workers waiting for a job
  bool shuttingDown_ = false;
};

}  // namespace standin
