#pragma once

// Internal to kit/db: a prepared statement shared between a connection and its result sets.

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace kit {

namespace detail {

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
  // Held by the connection's statement cache (finalized through it when the connection closes).
  bool cached = false;
  // Lower-case column names by index, built on the first by-name read and kept with the statement.
  std::vector<std::string> columnNames;
  bool columnNamesBuilt = false;
  bool hasDuplicateNames = false;
  // Where the next by-name lookup starts: just after the column found last.
  std::size_t nextColumnHint = 0;
};

}  // namespace detail

}  // namespace kit
