#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/services/ServiceConfiguration.h"
#include "app/services/TagManager.h"

namespace platform {
class SerialQueue;
}

namespace app {

class PingSender;

// The tag-manager client of this system: the container is fetched from the configured host, hits are
// queued in a file (so they survive a restart) and sent in batches at every dispatch interval of the main
// queue's clock, or one batch when dispatch() is called.
// - The queue keeps the latest kMaxQueuedHits hits within kMaxQueuedBytes; older ones are dropped (logged
//   by their number).
// - A batch's body stays within kMaxBatchBytes, the size a collector takes. A batch the collector refuses
//   for good (4xx other than 408 and 429) is dropped and logged; one that did not get through (no
//   connection, 5xx, 408, 429) stays queued, and the next interval doubles with each such failure.
// - The file is written at most once an interval, after an explicit dispatch, when the app ends (its
//   will-terminate notification) and when the manager ends, never for each hit; with a write queue, on that
//   queue (the main thread does not wait for the disk), the latest state only.
// Main thread.
class LocalTagManager final : public TagManager, public std::enable_shared_from_this<LocalTagManager> {
 public:
  static constexpr std::size_t kMaxQueuedHits = 500;
  static constexpr std::size_t kMaxQueuedBytes = 512 * 1024;
  static constexpr std::size_t kMaxBatchBytes = 32 * 1024;
  // The longest a failing collector makes the queue wait between two tries.
  static constexpr double kMaxRetryInterval = 30 * 60;

  // Loads the hits queued in `queueFile` by an earlier run and starts the dispatch timer. The file is written
  // on `fileWrites` when given (the program's background queue), else at once on the main thread.
  static std::shared_ptr<LocalTagManager> create(ServiceConfiguration::TagManager configuration,
                                                 std::shared_ptr<PingSender> sender, std::filesystem::path queueFile,
                                                 platform::SerialQueue* fileWrites = nullptr);
  // Writes what is queued, and waits for that write, so a normal end of the app loses nothing.
  ~LocalTagManager() override;

  void setDispatchInterval(double seconds) override;
  void setPreviewUrl(const std::string& url) override;
  void openContainer(const std::string& containerId, ContainerCallback available) override;
  void push(const nlohmann::json& update) override;
  nlohmann::json get(const std::string& key) const override;
  // Sends the oldest queued hits as one batch; the completion says whether the collector took it.
  void dispatch(DispatchCompletion completion = {}) override;

  std::size_t queuedHitCount() const;
  // How many times the queue file was written (with a write queue: handed to it to be written).
  std::size_t queueFileWrites() const;
  // Writes the queue file now (on the write queue when there is one) when it lags behind the queue.
  void flush();

  struct State;
  struct QueueFile;
  LocalTagManager(ServiceConfiguration::TagManager configuration, std::shared_ptr<PingSender> sender,
                  std::filesystem::path queueFile, platform::SerialQueue* fileWrites = nullptr);

 private:
  enum class Outcome { NothingSent, Sent, Dropped, Kept };
  void schedule();
  void tick();
  // Sends batch after batch while each leaves the queue, then calls `done`.
  void drain(std::function<void()> done);
  void sendBatch(std::function<void(Outcome)> done);
  void enqueue(std::string hit);
  void trim();
  void removeThrough(std::uint64_t lastHit);
  void reportDropped();

  const ServiceConfiguration::TagManager configuration_;
  const std::shared_ptr<PingSender> sender_;
  const std::filesystem::path queueFile_;
  std::unique_ptr<State> state_;
  // The file's text waiting to be written, and its write; last, so that its end waits for the write
  // before the rest goes.
  std::unique_ptr<QueueFile> file_;
};

}  // namespace app
