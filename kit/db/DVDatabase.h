#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/db/DVResultSet.h"
#include "kit/db/DVSqlValue.h"

struct sqlite3;

namespace kit {

namespace detail {
struct Statement;
}

// One SQLite connection (RAII: closed when destroyed). Failures are results: a query gives null, an
// update false, and the error is logged ("DB Error: <code> \"<message>\"") and kept for
// lastErrorCode()/lastErrorMessage(). Every value is bound; nothing is formatted into SQL text.
// A connection is used by one thread at a time (hand it around through DVDatabaseQueue).
class DVDatabase {
 public:
  // No path opens a private in-memory database.
  explicit DVDatabase(std::optional<std::filesystem::path> path = std::nullopt);
  ~DVDatabase();
  DVDatabase(const DVDatabase&) = delete;
  DVDatabase& operator=(const DVDatabase&) = delete;

  static std::unique_ptr<DVDatabase> databaseWithPath(std::optional<std::filesystem::path> path) {
    return std::make_unique<DVDatabase>(std::move(path));
  }

  // Empty for an in-memory database.
  const std::string& databasePath() const { return path_; }

  // Read-write, the file created when missing.
  bool open();
  // Read-only; never creates a file.
  bool openReadOnly();
  // Read-write; fails when the file does not exist.
  bool openReadWriteExisting();
  bool close();
  bool isOpen() const { return db_ != nullptr; }

  // Every connection waits this long for another connection's lock before reporting SQLITE_BUSY.
  static constexpr double kDefaultBusyTimeoutSeconds = 10.0;
  void setBusyTimeout(double seconds);
  double busyTimeout() const { return busyTimeoutSeconds_; }
  // Called on this connection's thread each time it is about to wait for another connection's lock
  // (the wait and its time-out stay as above). A pool uses it to let go of the read locks it keeps.
  // The hook must not use this connection.
  void setBusyHook(std::function<void(DVDatabase& waiting)> hook);

  // Write-ahead-log files: called on the committing thread after each commit with the number of pages
  // now in the log. It replaces SQLite's automatic checkpoint (PRAGMA wal_autocheckpoint), so the hook
  // decides when the log is copied back. The hook may call checkpointPassive() on this connection.
  void setWalHook(std::function<void(DVDatabase& committed, int pages)> hook);
  // Copies what it can of the log back into the file without waiting for readers or writers.
  bool checkpointPassive();
  // The same, and then empties the log file when no other connection reads from it, so that the next
  // process to open the file has no log to read through (it rebuilds the log's index from the whole
  // file). With a reader or writer in the way it does no more than checkpointPassive(); false then.
  bool checkpointAndEmptyLog();

  // A read transaction kept open across statements and blocks, so that the file's shared lock, the
  // hot-journal check and the change-counter read are paid once instead of for every statement. It
  // is invisible to isInTransaction(); any statement that may write (an update, a statement list,
  // BEGIN, a query that is not read-only) ends it first, so nothing is ever written inside it.
  // While it is held, writers of the file (in any process) wait: holders end it soon.
  bool beginHeldRead();
  void endHeldRead();
  bool hasHeldRead() const { return heldRead_; }

  // Queries. A positional argument count that differs from the placeholders, or a named
  // placeholder without a value, fails before the statement runs.
  std::unique_ptr<DVResultSet> executeQuery(std::string_view sql, const DVSqlArguments& arguments = {});
  std::unique_ptr<DVResultSet> executeQuery(std::string_view sql, const DVSqlParameters& parameters);

  // Statements without rows (rows of e.g. a PRAGMA are stepped over). Same binding rules.
  bool executeUpdate(std::string_view sql, const DVSqlArguments& arguments = {});
  bool executeUpdate(std::string_view sql, const DVSqlParameters& parameters);

  // Several ';'-separated statements without parameters (schemas, fixtures).
  bool executeStatements(std::string_view sql);

  std::int64_t lastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  int lastErrorCode() const { return lastErrorCode_; }
  const std::string& lastErrorMessage() const { return lastErrorMessage_; }
  bool hadError() const { return lastErrorCode_ != 0; }

  // BEGIN IMMEDIATE: takes the write lock at once, so a writer never fails half-way on a lock.
  bool beginTransaction();
  bool beginDeferredTransaction();
  bool commit();
  bool rollback();
  bool isInTransaction() const;

  // "PRAGMA user_version"; -1 when it cannot be read.
  int userVersion();
  bool setUserVersion(int version);
  bool tableExists(std::string_view table);

  // Whether failures are written to the log (on by default).
  void setLogsErrors(bool logs) { logsErrors_ = logs; }

  // The raw handle, for benchmarks and the rare caller that needs the C API.
  sqlite3* sqliteHandle() const { return db_; }

 private:
  bool openWithFlags(int flags);
  std::shared_ptr<detail::Statement> prepare(std::string_view sql, bool useCache);
  // `copy` false: SQLite reads texts and blobs in place, so the values must outlive the stepping (the
  // bindings are cleared before they go).
  bool bind(detail::Statement& statement, const DVSqlArguments& arguments, bool copy);
  bool bind(detail::Statement& statement, const DVSqlParameters& parameters, bool copy);
  template <class Args>
  std::unique_ptr<DVResultSet> query(std::string_view sql, const Args& args);
  template <class Args>
  bool update(std::string_view sql, const Args& args);
  bool stepToEnd(detail::Statement& statement);
  void recordError(int code, std::string message);
  void recordSqliteError();
  void clearError();
  void finalizeAll();
  // Before a statement that may write: ends the held read transaction, if any.
  void leaveHeldRead();
  bool runControl(std::string_view sql);
  static int onBusy(void* self, int count);
  static int onWalCommit(void* self, sqlite3* handle, const char* database, int pages);

  std::string path_;
  bool inMemory_;
  sqlite3* db_ = nullptr;
  double busyTimeoutSeconds_ = kDefaultBusyTimeoutSeconds;
  std::function<void(DVDatabase&)> busyHook_;
  std::function<void(DVDatabase&, int)> walHook_;
  bool heldRead_ = false;
  bool logsErrors_ = true;
  int lastErrorCode_ = 0;
  std::string lastErrorMessage_;
  // Prepared statements, reused by SQL text (texts are constant: values are bound).
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::shared_ptr<detail::Statement>, TextHash, std::equal_to<>>
      cachedStatements_;
  // Statements lent to live result sets; finalized when the connection closes.
  std::vector<std::weak_ptr<detail::Statement>> openStatements_;
};

}  // namespace kit
