/*
 * Wraps SQLite prepared statements and transactions in small RAII types for the store. A Statement
 * is prepared once, bound through chained calls, stepped, then read column by column, and it
 * finalizes itself when destroyed. If preparing failed, every bind is skipped and step() reports
 * an error, so a chain never needs its own checks. exec runs plain SQL text. A Transaction sends
 * BEGIN IMMEDIATE when it is made, and its destructor rolls back unless commit() ran first.
 */
#pragma once

// Minimal RAII helpers over the SQLite C API for the stand-in (every value is bound).

#include <sqlite3.h>

#include <optional>
#include <string>

namespace standin::detail {

class Statement {
 public:
  Statement(sqlite3* db, const char* text) : db_(db) {
    // On failure the handle is finalized and set to null, so ok() is false, each later bind does
    // nothing and step() gives SQLITE_ERROR.
    if (sqlite3_prepare_v2(db, text, -1, &statement_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  Statement& bind(int index, int value) {
    if (statement_) sqlite3_bind_int(statement_, index, value);
    return *this;
  }
  Statement& bind(int index, double value) {
    if (statement_) sqlite3_bind_double(statement_, index, value);
    return *this;
  }
  Statement& bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may go away right after
    // the call.
    if (statement_) sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int index, const std::string& value) {
    if (statement_) sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindNull(int index) {
    if (statement_) sqlite3_bind_null(statement_, index);
    return *this;
  }
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    // An empty optional binds NULL; otherwise the call goes to the overload for T, e.g. an
    // optional<double> binds a REAL.
    if (value) return bind(index, *value);
    return bindNull(index);
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
  // True only when the statement finishes without yielding a row; a SELECT that returns a row
  // gives false here.
  bool run() { return step() == SQLITE_DONE; }
  int integer(int column) const { return sqlite3_column_int(statement_, column); }
  double real(int column) const { return sqlite3_column_double(statement_, column); }
  bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::string text(int column) const {
    const unsigned char* t = sqlite3_column_text(statement_, column);
    // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept; a NULL column
    // gives an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(statement_, column)) : std::string();
  }
  std::string blob(int column) const {
    const void* b = sqlite3_column_blob(statement_, column);
    return b ? std::string(static_cast<const char*>(b), sqlite3_column_bytes(statement_, column)) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

inline bool exec(sqlite3* db, const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }

// BEGIN IMMEDIATE ... COMMIT, rolled back unless commit() succeeded.
class Transaction {
 public:
  // open_ records whether BEGIN succeeded; if it failed, the destructor sends no ROLLBACK and
  // commit() returns false.
  explicit Transaction(sqlite3* db) : db_(db), open_(exec(db, "BEGIN IMMEDIATE")) {}
  ~Transaction() {
    if (open_) exec(db_, "ROLLBACK");
  }
  bool isOpen() const { return open_; }
  bool commit() {
    if (!open_) return false;
    // Cleared before COMMIT, so the destructor never rolls back a transaction that was committed
    // or already rolled back here.
    open_ = false;
    if (exec(db_, "COMMIT")) return true;
    exec(db_, "ROLLBACK");
    return false;
  }

 private:
  sqlite3* db_;
  bool open_;
};

}  // namespace standin::detail
