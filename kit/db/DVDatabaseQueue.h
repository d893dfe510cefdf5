#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <atomic>

#include "kit/db/DVDatabase.h"

namespace kit {

// A connection whose blocks run one at a time, synchronously on the caller's thread. Several queues
// on one file are several connections; SQLite's locking (with the busy timeout) arbitrates.
class DVDatabaseQueue {
 public:
  enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly };

  // Opens the connection at once; null (and a log line) when it cannot be opened.
  static std::shared_ptr<DVDatabaseQueue> databaseQueueWithPath(std::optional<std::filesystem::path> path,
                                                                OpenMode mode = OpenMode::ReadWriteCreate);

  explicit DVDatabaseQueue(std::unique_ptr<DVDatabase> database);
  ~DVDatabaseQueue();
  DVDatabaseQueue(const DVDatabaseQueue&) = delete;
  DVDatabaseQueue& operator=(const DVDatabaseQueue&) = delete;

  const std::string& path() const;

  // Runs the block on the connection. A block that calls back into its own queue is refused (logged).
  void inDatabase(const std::function<void(DVDatabase&)>& block);

  // Same, handing back the block's result (a default value when refused).
  template <class F>
  auto withDatabase(F&& block) -> std::invoke_result_t<F, DVDatabase&> {
    using R = std::invoke_result_t<F, DVDatabase&>;
    if constexpr (std::is_void_v<R>) {
      inDatabase([&](DVDatabase& db) { block(db); });
    } else {
      R result{};
      inDatabase([&](DVDatabase& db) { result = block(db); });
      return result;
    }
  }

  // Runs the block inside one write (IMMEDIATE) transaction, committed unless the block sets
  // rollback to true. When the transaction cannot begin, the block does not run.
  void inTransaction(const std::function<void(DVDatabase&, bool& rollback)>& block);
  // As inTransaction, but a DEFERRED transaction (for consistent multi-statement reads).
  void inDeferredTransaction(const std::function<void(DVDatabase&, bool& rollback)>& block);
  // As inTransaction; true only when the transaction was committed.
  bool inTransactionWithResult(const std::function<void(DVDatabase&, bool& rollback)>& block);

  // Closes the connection; later blocks still run but every statement fails.
  void close();
  bool isOpen();

  // The connection's held read transaction (see DVDatabase::beginHeldRead), for the pool that lends
  // the queue. Beginning one runs between blocks.
  bool beginHeldRead();
  bool hasHeldRead();
  // Ends the held read unless a block is running on another thread (false then: it ends when that
  // holder hands the queue back). A block running on this thread is suspended between statements
  // (it called the code that waits), so its held read can end at once. `except`, the connection
  // that is waiting, is left alone.
  bool releaseHeldRead(const DVDatabase* except = nullptr);
  void setBusyHook(std::function<void(DVDatabase& waiting)> hook);

 private:
  bool runTransaction(bool immediate, const std::function<void(DVDatabase&, bool& rollback)>& block);

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  std::unique_ptr<DVDatabase> database_;
};

}  // namespace kit
