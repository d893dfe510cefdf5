/*
 * Wraps one SQLite connection: opening it, busy waiting and WAL hooks, preparing and caching
 * statements, binding positional or named values, running queries and updates, transactions and a
 * "held read". Each query or update goes through prepare, which returns a statement marked inUse,
 * either from the cache or freshly prepared, then through bind. A query lends the statement to a
 * DVResultSet, while an update steps it to the end, resets it and clears it again. Writes and
 * explicit transactions first end any held read. Each public call clears the last error, and
 * failures record a code and message. close finalizes every statement it tracks before closing the
 * handle.
 */
#include "kit/db/DVDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "kit/db/DVStatement.h"
#include "platform/Log.h"

namespace kit {

namespace detail {

// Finalizing here releases the SQLite statement when its last shared owner drops it, whether that
// is the cache, a result set or a caller.
Statement::~Statement() { finalize(); }

// Nulling stmt makes a second call a no-op, so finalizeAll followed later by the destructor
// finalizes only once.
void Statement::finalize() {
  if (stmt) sqlite3_finalize(stmt);
  stmt = nullptr;
}

}  // namespace detail

namespace {

using detail::Statement;

// Zero-length blobs need a non-null pointer: SQLite binds a null pointer as NULL.
const std::uint8_t kEmptyBlobByte = 0;
// Beyond this many entries, prepare evicts an idle entry, or leaves the new statement uncached if
// none is idle.
constexpr std::size_t kMaxCachedStatements = 64;

// With copy set, text and blobs are bound SQLITE_TRANSIENT, so SQLite copies them and the value
// may die before stepping. Otherwise they are bound SQLITE_STATIC, and the value must outlive both
// the step and the bindings. Returns SQLite's code, with SQLITE_MISUSE for a type the switch does
// not handle.
int bindValue(sqlite3_stmt* stmt, int index, const DVSqlValue& value, bool copy) {
  const sqlite3_destructor_type lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  switch (value.type()) {
    case DVSqlValue::Type::Null:
      return sqlite3_bind_null(stmt, index);
    case DVSqlValue::Type::Integer:
      return sqlite3_bind_int64(stmt, index, value.integerValue());
    case DVSqlValue::Type::Real:
      return sqlite3_bind_double(stmt, index, value.doubleValue());
    case DVSqlValue::Type::Text: {
      const std::string& text = *value.text();
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
    }
    case DVSqlValue::Type::Blob: {
      const DVBlob& blob = *value.blob();
      const void* bytes = blob.empty() ? static_cast<const void*>(&kEmptyBlobByte) : blob.data();
      return sqlite3_bind_blob64(stmt, index, bytes, blob.size(), lifetime);
    }
  }
  return SQLITE_MISUSE;
}

}  // namespace

// An empty optional selects an in-memory database, so the path string stays empty.
DVDatabase::DVDatabase(std::optional<std::filesystem::path> path)
    : path_(path ? path->string() : std::string()), inMemory_(!path) {}

DVDatabase::~DVDatabase() { close(); }

bool DVDatabase::open() { return openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }
bool DVDatabase::openReadOnly() { return openWithFlags(SQLITE_OPEN_READONLY); }
bool DVDatabase::openReadWriteExisting() { return openWithFlags(SQLITE_OPEN_READWRITE); }

bool DVDatabase::openWithFlags(int flags) {
  // An open connection is kept as is, even when the requested flags differ.
  if (db_) return true;
  clearError();
  const std::string target = inMemory_ ? std::string(":memory:") : path_;
  // A path that was given but converts to an empty string cannot be opened.
  if (!inMemory_ && target.empty()) {
    recordError(SQLITE_CANTOPEN, "no database path");
    return false;
  }
  sqlite3* handle = nullptr;
  // NOMUTEX puts the connection in multi-thread mode, so it must not be used from two threads at
  // once.
  const int rc = sqlite3_open_v2(target.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 may return a handle even when it fails; the message is read from it before
    // it is closed.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    if (handle) sqlite3_close_v2(handle);
    recordError(rc, fmt::format("error opening '{}': {}", target, message));
    return false;
  }
  db_ = handle;
  // With extended codes off, lastErrorCode_ holds primary codes such as SQLITE_BUSY.
  sqlite3_extended_result_codes(db_, 0);
  // Installs the timeout or busy hook that was set before the connection was opened.
  setBusyTimeout(busyTimeoutSeconds_);
  if (walHook_) sqlite3_wal_hook(db_, &DVDatabase::onWalCommit, this);
  return true;
}

// A negative timeout clamps to 0. A busy hook installs onBusy; otherwise the plain millisecond
// timeout is used, e.g. 2.5 s becomes 2500 ms. Each call replaces whichever handler was set
// before.
void DVDatabase::setBusyTimeout(double seconds) {
  busyTimeoutSeconds_ = std::max(0.0, seconds);
  if (!db_) return;
  if (busyHook_) {
    sqlite3_busy_handler(db_, &DVDatabase::onBusy, this);
  } else {
    sqlite3_busy_timeout(db_, static_cast<int>(std::lround(busyTimeoutSeconds_ * 1000.0)));
  }
}

// Reapplying the timeout switches an open connection to or from onBusy at once.
void DVDatabase::setBusyHook(std::function<void(DVDatabase&)> hook) {
  busyHook_ = std::move(hook);
  setBusyTimeout(busyTimeoutSeconds_);
}

void DVDatabase::setWalHook(std::function<void(DVDatabase&, int)> hook) {
  walHook_ = std::move(hook);
  // An empty hook unregisters the callback.
  if (db_) sqlite3_wal_hook(db_, walHook_ ? &DVDatabase::onWalCommit : nullptr, walHook_ ? this : nullptr);
}

// pages is the WAL's page count after the commit.
int DVDatabase::onWalCommit(void* self, sqlite3*, const char*, int pages) {
  auto& db = *static_cast<DVDatabase*>(self);
  if (db.walHook_) db.walHook_(db, pages);
  return SQLITE_OK;
}

// A passive checkpoint copies what it can without waiting on readers or writers.
bool DVDatabase::checkpointPassive() {
  if (!db_) return false;
  return sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
}

bool DVDatabase::checkpointAndEmptyLog() {
  if (!db_) return false;
  // Without a busy handler the truncating mode waits for no one: busy, it copies what it can and stops.
  sqlite3_busy_handler(db_, nullptr, nullptr);
  const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  // Restores the handler or timeout that was removed above.
  setBusyTimeout(busyTimeoutSeconds_);
  return rc == SQLITE_OK;
}

// SQLite's own waiting schedule (short sleeps first, then 100 ms), with the hook before each sleep.
int DVDatabase::onBusy(void* self, int count) {
  auto& db = *static_cast<DVDatabase*>(self);
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  // kTotals[i] is the sum of kDelays before step i, so it is the time already slept before retry
  // i.
  static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
  constexpr int kSteps = static_cast<int>(std::size(kDelays));
  const auto timeoutMs = static_cast<long>(std::lround(db.busyTimeoutSeconds_ * 1000.0));
  long delay = 0, prior = 0;
  if (count < kSteps) {
    delay = kDelays[count];
    prior = kTotals[count];
  } else {
    delay = kDelays[kSteps - 1];
    // Past the table each retry waits 100 ms, e.g. count 14 gives prior = 228 + 100 * 3 = 528.
    prior = kTotals[kSteps - 1] + delay * (count - (kSteps - 1));
  }
  // The last sleep is trimmed to fit the timeout. With 100 ms and count 7, prior 78 + 25 exceeds
  // it, so the sleep becomes 22. At count 8, 100 - 103 is negative, so the handler gives up.
  if (prior + delay > timeoutMs) {
    delay = timeoutMs - prior;
    // Returning 0 stops the retries, and SQLite reports SQLITE_BUSY.
    if (delay <= 0) return 0;
  }
  if (db.busyHook_) db.busyHook_(db);
  sqlite3_sleep(static_cast<int>(delay));
  return 1;
}

// Unlike update, this does not end the held read, so the held-read methods can open and commit
// their own transaction. It neither clears the error nor binds values.
bool DVDatabase::runControl(std::string_view sql) {
  auto statement = prepare(sql, true);
  if (!statement) return false;
  const bool ok = stepToEnd(*statement);
  if (statement->stmt) sqlite3_reset(statement->stmt);
  statement->inUse = false;
  return ok;
}

bool DVDatabase::beginHeldRead() {
  if (heldRead_) return true;
  // Refuses while any transaction is open, so a held read never nests in a caller's transaction.
  if (!db_ || sqlite3_get_autocommit(db_) == 0) return false;
  clearError();
  // DEFERRED takes no lock yet: the first read takes the shared lock, which is then kept.
  heldRead_ = runControl("BEGIN DEFERRED TRANSACTION");
  return heldRead_;
}

void DVDatabase::endHeldRead() { leaveHeldRead(); }

// The flag drops first, and COMMIT runs only if SQLite still has the transaction open.
void DVDatabase::leaveHeldRead() {
  if (!heldRead_) return;
  heldRead_ = false;
  if (db_ && sqlite3_get_autocommit(db_) == 0) runControl("COMMIT TRANSACTION");
}

void DVDatabase::finalizeAll() {
  // Uncached statements still held by result sets are finalized, so sqlite3_close_v2 can free the
  // connection now.
  for (auto& weak : openStatements_) {
    if (auto statement = weak.lock()) statement->finalize();
  }
  openStatements_.clear();
  // A cached statement may still be lent to a result set that outlives the connection.
  for (auto& [sql, statement] : cachedStatements_) statement->finalize();
  cachedStatements_.clear();
}

bool DVDatabase::close() {
  if (!db_) return true;
  // Closing the connection ends the held read's transaction, so no COMMIT is run.
  heldRead_ = false;
  finalizeAll();
  const int rc = sqlite3_close_v2(db_);
  // The handle is forgotten even when closing fails.
  db_ = nullptr;
  if (rc != SQLITE_OK) {
    recordError(rc, sqlite3_errstr(rc));
    return false;
  }
  return true;
}

void DVDatabase::clearError() {
  lastErrorCode_ = 0;
  lastErrorMessage_.clear();
}

void DVDatabase::recordError(int code, std::string message) {
  lastErrorCode_ = code;
  lastErrorMessage_ = std::move(message);
  // Errors are logged only when logsErrors_ is set.
  if (logsErrors_) platform::log(fmt::format("DB Error: {} \"{}\"", lastErrorCode_, lastErrorMessage_));
}

// Takes the code and message from the connection, or reports misuse when none is open.
void DVDatabase::recordSqliteError() {
  if (!db_) {
    recordError(SQLITE_MISUSE, "the database is not open");
    return;
  }
  recordError(sqlite3_errcode(db_), sqlite3_errmsg(db_));
}

// Cache hits must be idle and not finalized. A cached text that is busy gets a fresh, uncached
// copy. Callers must clear inUse when done with the statement.
std::shared_ptr<Statement> DVDatabase::prepare(std::string_view sql, bool useCache) {
  if (!db_) {
    recordError(SQLITE_MISUSE, "the database is not open");
    return nullptr;
  }
  if (useCache) {
    auto it = cachedStatements_.find(sql);
    if (it != cachedStatements_.end() && !it->second->inUse && it->second->stmt) {
      it->second->inUse = true;
      return it->second;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // Only the first statement in sql is prepared, and the tail is ignored. Text holding only
  // whitespace or comments yields SQLITE_OK with no statement.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK || !stmt) {
    if (stmt) sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
      recordSqliteError();
    } else {
      recordError(SQLITE_MISUSE, "empty statement");
    }
    return nullptr;
  }
  auto statement = std::make_shared<Statement>(stmt, std::string(sql));
  statement->inUse = true;
  // A text already cached, though busy, is not cached twice.
  if (useCache && !cachedStatements_.contains(statement->sql)) {
    if (cachedStatements_.size() >= kMaxCachedStatements) {
      // Make room by dropping one that no result set is reading (texts built per call, e.g. IN lists).
      auto idle = std::find_if(cachedStatements_.begin(), cachedStatements_.end(),
                               [](const auto& entry) { return !entry.second->inUse; });
      if (idle != cachedStatements_.end()) cachedStatements_.erase(idle);
    }
    // If every cached statement is in use, nothing is evicted and this one stays uncached.
    if (cachedStatements_.size() < kMaxCachedStatements) {
      statement->cached = true;
      cachedStatements_.emplace(statement->sql, statement);
    }
  }
  return statement;
}

// Counts must match exactly, e.g. 3 placeholders with 2 arguments fail before anything is bound.
// SQLite's indices start at 1.
bool DVDatabase::bind(Statement& statement, const DVSqlArguments& arguments, bool copy) {
  const int expected = sqlite3_bind_parameter_count(statement.stmt);
  if (expected != static_cast<int>(arguments.size())) {
    recordError(SQLITE_MISUSE, fmt::format("the bind count is not correct for the # of variables ({} placeholders, {} "
                                           "arguments)",
                                           expected, arguments.size()));
    return false;
  }
  for (int i = 0; i < expected; ++i) {
    if (bindValue(statement.stmt, i + 1, arguments[static_cast<std::size_t>(i)], copy) != SQLITE_OK) {
      recordSqliteError();
      return false;
    }
  }
  return true;
}

// Each placeholder needs a name such as :a. name + 1 drops the prefix character to look up "a".
// Unused entries in the map are ignored, and plain ? or ?NNN placeholders are rejected.
bool DVDatabase::bind(Statement& statement, const DVSqlParameters& parameters, bool copy) {
  const int count = sqlite3_bind_parameter_count(statement.stmt);
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(statement.stmt, i);
    if (!name || !*name || *name == '?') {
      recordError(SQLITE_MISUSE, "a positional placeholder cannot take a named parameter");
      return false;
    }
    auto it = parameters.find(std::string_view(name + 1));
    if (it == parameters.end()) {
      recordError(SQLITE_MISUSE, fmt::format("no value for the parameter '{}'", name));
      return false;
    }
    if (bindValue(statement.stmt, i, it->second, copy) != SQLITE_OK) {
      recordSqliteError();
      return false;
    }
  }
  return true;
}

template <class Args>
std::unique_ptr<DVResultSet> DVDatabase::query(std::string_view sql, const Args& args) {
  clearError();
  // Query statements are kept too: a connection lives on in its manager's pool, and the same reads
  // (a record by id, the children of a category) come again and again.
  auto statement = prepare(sql, true);
  if (!statement) return nullptr;
  // A statement that writes ends the held read, so it does not run inside the read transaction.
  if (heldRead_ && !sqlite3_stmt_readonly(statement->stmt)) leaveHeldRead();
  // The values may go before the rows are read: SQLite keeps copies.
  if (!bind(*statement, args, true)) {
    // On failure the statement is unbound and released, so the cache can lend it again.
    if (statement->stmt) sqlite3_clear_bindings(statement->stmt);
    statement->inUse = false;
    return nullptr;
  }
  // Uncached statements are tracked weakly so close can finalize those that result sets still
  // hold. Expired entries are pruned on each query to keep the list short.
  if (!statement->cached) {
    openStatements_.erase(std::remove_if(openStatements_.begin(), openStatements_.end(),
                                         [](const auto& weak) { return weak.expired(); }),
                          openStatements_.end());
    openStatements_.push_back(statement);
  }
  return std::make_unique<DVResultSet>(std::move(statement));
}

// Rows are discarded, and any end other than SQLITE_DONE is recorded as an error.
bool DVDatabase::stepToEnd(Statement& statement) {
  int rc;
  while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    recordSqliteError();
    return false;
  }
  return true;
}

template <class Args>
bool DVDatabase::update(std::string_view sql, const Args& args) {
  // Every write ends the held read first.
  leaveHeldRead();
  clearError();
  auto statement = prepare(sql, true);
  if (!statement) return false;
  // Stepped to the end and unbound below while the caller's values are still alive.
  const bool ok = bind(*statement, args, false) && stepToEnd(*statement);
  // Reset and unbinding run even on failure, so the cached statement can be reused and keeps no
  // pointer into the caller's values.
  if (statement->stmt) {
    sqlite3_reset(statement->stmt);
    sqlite3_clear_bindings(statement->stmt);
  }
  statement->inUse = false;
  return ok;
}

std::unique_ptr<DVResultSet> DVDatabase::executeQuery(std::string_view sql, const DVSqlArguments& arguments) {
  return query(sql, arguments);
}

std::unique_ptr<DVResultSet> DVDatabase::executeQuery(std::string_view sql, const DVSqlParameters& parameters) {
  return query(sql, parameters);
}

bool DVDatabase::executeUpdate(std::string_view sql, const DVSqlArguments& arguments) { return update(sql, arguments); }

bool DVDatabase::executeUpdate(std::string_view sql, const DVSqlParameters& parameters) {
  return update(sql, parameters);
}

// sqlite3_exec runs each statement in the text in turn, without parameters. When the connection is
// closed, recordSqliteError reports misuse.
bool DVDatabase::executeStatements(std::string_view sql) {
  clearError();
  if (!db_) {
    recordSqliteError();
    return false;
  }
  leaveHeldRead();
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    recordError(rc, message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Both return 0 when the connection is closed.
std::int64_t DVDatabase::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

int DVDatabase::changes() const { return db_ ? sqlite3_changes(db_) : 0; }

// IMMEDIATE takes the write lock at BEGIN. These go through executeUpdate, which ends any held
// read.
bool DVDatabase::beginTransaction() { return executeUpdate("BEGIN IMMEDIATE TRANSACTION"); }
bool DVDatabase::beginDeferredTransaction() { return executeUpdate("BEGIN DEFERRED TRANSACTION"); }
bool DVDatabase::commit() { return executeUpdate("COMMIT TRANSACTION"); }
bool DVDatabase::rollback() { return executeUpdate("ROLLBACK TRANSACTION"); }
// A held read's open transaction does not count as the caller's transaction.
bool DVDatabase::isInTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0 && !heldRead_; }

// Returns -1 when the query fails or yields no row.
int DVDatabase::userVersion() {
  auto rows = executeQuery("PRAGMA user_version");
  if (!rows || !rows->next()) return -1;
  return rows->intForColumnIndex(0);
}

bool DVDatabase::setUserVersion(int version) {
  // A PRAGMA takes no bound parameters; the value is an integer we format ourselves.
  return executeUpdate(fmt::format("PRAGMA user_version = {}", version));
}

// Matches the table name case-insensitively, with the name bound as a value.
bool DVDatabase::tableExists(std::string_view table) {
  auto rows = executeQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)",
                           {DVSqlValue(table)});
  return rows && rows->next();
}

}  // namespace kit
