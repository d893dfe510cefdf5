#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/db/DVSqlValue.h"

namespace kit {

namespace detail {
struct Statement;
}

// The rows of one query, read one at a time. Columns are found by name (case-insensitive) or by
// index. An unknown column name reads as 0 / null and writes a log line; it never crashes.
// The result set stays usable only while its connection is open: closing the connection ends it.
class DVResultSet {
 public:
  explicit DVResultSet(std::shared_ptr<detail::Statement> statement);
  ~DVResultSet();
  DVResultSet(const DVResultSet&) = delete;
  DVResultSet& operator=(const DVResultSet&) = delete;

  // Moves to the next row; false at the end or on an error (the error is logged).
  bool next();
  // Whether a step ended in an error rather than at the last row (next() answers false either way).
  bool failed() const { return failed_; }
  // Releases the statement early; next() then returns false.
  void close();

  int columnCount() const;
  // -1 when no column has that name.
  int columnIndexForName(std::string_view name) const;
  std::string columnNameForIndex(int index) const;

  bool columnIsNull(std::string_view name) const;
  bool columnIndexIsNull(int index) const;

  std::int32_t intForColumn(std::string_view name) const;
  std::int32_t intForColumnIndex(int index) const;
  std::int64_t longForColumn(std::string_view name) const;
  std::int64_t longForColumnIndex(int index) const;
  bool boolForColumn(std::string_view name) const;
  bool boolForColumnIndex(int index) const;
  double doubleForColumn(std::string_view name) const;
  double doubleForColumnIndex(int index) const;
  // NULL reads as null.
  std::optional<std::string> stringForColumn(std::string_view name) const;
  std::optional<std::string> stringForColumnIndex(int index) const;
  // NULL reads as null; a zero-length blob as an empty blob.
  std::optional<DVBlob> dataForColumn(std::string_view name) const;
  std::optional<DVBlob> dataForColumnIndex(int index) const;
  // A REAL (or integer) of seconds since 1970; NULL reads as null.
  std::optional<DVDate> dateForColumn(std::string_view name) const;
  std::optional<DVDate> dateForColumnIndex(int index) const;
  // The value with its stored type.
  DVSqlValue valueForColumn(std::string_view name) const;
  DVSqlValue valueForColumnIndex(int index) const;

 private:
  int indexOrLog(std::string_view name) const;
  bool validIndex(int index) const;

  std::shared_ptr<detail::Statement> statement_;
  bool finished_ = false;  // SQLite would restart the statement on a step past the end
  bool failed_ = false;
};

}  // namespace kit
