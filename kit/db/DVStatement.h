#pragma once

// Internal to kit/db: a prepared statement shared between a connection and its result sets.

#include <string>

struct sqlite3_stmt;

namespace dvdb_detail {

struct Statement {
  explicit Statement(sqlite3_stmt* s, std::string text) : stmt(s), sql(std::move(text)) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Finalizes now (the connection closes); later use sees a null handle.
  void finalize();

  sqlite3_stmt* stmt;
  std::string sql;
  bool inUse = false;
};

}  // namespace dvdb_detail
