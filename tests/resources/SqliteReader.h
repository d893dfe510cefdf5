#pragma once

// A minimal read-only SQLite handle for checking the built database files directly, independent of
// the app's own database layer.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace resourcetests {

// One result row: every column as text (NULL as nullopt).
using Row = std::vector<std::optional<std::string>>;

class SqliteReader {
 public:
  explicit SqliteReader(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~SqliteReader() { sqlite3_close(db_); }
  SqliteReader(const SqliteReader&) = delete;
  SqliteReader& operator=(const SqliteReader&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }

  // Runs a query with bound text or integer arguments; an empty result on any failure (see error()).
  std::vector<Row> query(const std::string& sql, const std::vector<std::string>& args = {}) {
    std::vector<Row> rows;
    if (!db_) return rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return rows;
    }
    for (size_t i = 0; i < args.size(); ++i)
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
          row.emplace_back(std::nullopt);
        else
          row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return rows;
  }

  // The first column of the first row, or nullopt.
  std::optional<std::string> scalar(const std::string& sql, const std::vector<std::string>& args = {}) {
    auto rows = query(sql, args);
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return rows.front().front();
  }

  int64_t count(const std::string& sql, const std::vector<std::string>& args = {}) {
    auto value = scalar(sql, args);
    return value ? std::stoll(*value) : -1;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

}  // namespace resourcetests
