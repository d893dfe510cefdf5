/*
 * Reads the rows of one prepared SQLite statement, one at a time, for a caller that steps with
 * next() and then reads columns of the current row. Each typed getter comes in an index form,
 * which checks the index and reads through SQLite's column functions, and a name form, which
 * resolves the name with columnIndexForName and then calls the index form. Name lookups keep their
 * cache (lower-case names, a duplicate flag and a scan hint) on the shared Statement, so it lasts
 * across result sets that reuse that statement. An unknown name or a bad index reads as 0, false
 * or null rather than failing. close(), which the destructor also calls, resets the statement and
 * hands it back by clearing inUse.
 */
#include "kit/db/DVResultSet.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "kit/db/DVStatement.h"
#include "platform/Log.h"

namespace kit {

namespace {

// Column names are SQL identifiers: ASCII case folding is enough, without the locale's tolower.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns a copy with each ASCII capital folded, e.g. "UserID" becomes "userid"; other bytes,
// including UTF-8, stay as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

// `candidate` is already lower-case.
bool sameLowered(const std::string& candidate, std::string_view name) {
  // Compares against the cached lower-case name while folding `name` on the fly, so a lookup
  // allocates nothing; a length mismatch rejects at once.
  if (candidate.size() != name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (candidate[k] != asciiLower(name[k])) return false;
  }
  return true;
}

}  // namespace

// Takes shared ownership of the statement, which a connection's cache may also hold.
DVResultSet::DVResultSet(std::shared_ptr<detail::Statement> statement) : statement_(std::move(statement)) {}

// A result set left open would keep its statement marked in use and unreset, so destruction closes
// it.
DVResultSet::~DVResultSet() { close(); }

// Safe to call twice: the first call drops statement_, and later calls, next() included, then see
// no statement.
void DVResultSet::close() {
  if (!statement_) return;
  // The handle is null once the connection has finalized the statement, and then there is nothing
  // to reset.
  if (statement_->stmt) {
    // Resetting rewinds the statement so its next user steps from the first row; clearing the
    // bindings leaves no argument of this run bound for the next one.
    sqlite3_reset(statement_->stmt);
    sqlite3_clear_bindings(statement_->stmt);
  }
  // Marks the statement as free for another query before this result set lets go of it.
  statement_->inUse = false;
  statement_.reset();
}

bool DVResultSet::next() {
  // Once a step has returned anything but a row, later calls stay false and never step again.
  if (finished_ || !statement_ || !statement_->stmt) return false;
  const int rc = sqlite3_step(statement_->stmt);
  if (rc == SQLITE_ROW) return true;
  finished_ = true;
  // Any code besides SQLITE_ROW and SQLITE_DONE is an error; failed() then reports it, and the
  // code and message come from the statement's connection.
  if (rc != SQLITE_DONE) {
    failed_ = true;
    sqlite3* db = sqlite3_db_handle(statement_->stmt);
    platform::log(fmt::format("DB Error: {} \"{}\"", sqlite3_errcode(db), sqlite3_errmsg(db)));
  }
  return false;
}

int DVResultSet::columnCount() const {
  // Without a statement or handle there are no columns rather than a crash.
  return statement_ && statement_->stmt ? sqlite3_column_count(statement_->stmt) : 0;
}

int DVResultSet::columnIndexForName(std::string_view name) const {
  if (!statement_ || !statement_->stmt) return -1;
  auto& statement = *statement_;
  const int count = sqlite3_column_count(statement.stmt);
  // A statement SQLite prepared again after a schema change may have other columns.
  if (!statement.columnNamesBuilt || static_cast<int>(statement.columnNames.size()) != count) {
    // A rebuild drops the hint and the duplicate flag as well, because both refer to the old
    // column positions.
    statement.columnNames.clear();
    for (int i = 0; i < count; ++i) {
      const char* columnName = sqlite3_column_name(statement.stmt, i);
      // A column without a name is kept as an empty entry so that positions stay aligned with
      // SQLite's indexes.
      statement.columnNames.push_back(columnName ? lowered(columnName) : std::string());
    }
    statement.columnNamesBuilt = true;
    statement.nextColumnHint = 0;
    statement.hasDuplicateNames = false;
    // Compares every pair once per rebuild and stops at the first repeat; lookups pay the extra
    // backward scan only when a repeat exists.
    for (std::size_t i = 0; i < statement.columnNames.size() && !statement.hasDuplicateNames; ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        if (statement.columnNames[k] == statement.columnNames[i]) {
          statement.hasDuplicateNames = true;
          break;
        }
      }
    }
  }
  // The first column of a name wins, as a by-name read in SQL would. Records read their columns in
  // about the table's order, so the scan starts after the last column found; a name found at a later
  // position than an earlier column of the same name cannot happen (names are compared whole).
  const std::size_t columns = static_cast<std::size_t>(count);
  // A hint past the last column, left after the last column was found, starts the scan at 0 again.
  const std::size_t start = statement.nextColumnHint < columns ? statement.nextColumnHint : 0;
  int found = -1;
  // Example: columns id, name, price with the hint at 2 after reading "name"; "price" is found at
  // index 2 on the first comparison, while "id" scans index 2, then wraps and finds index 0.
  for (std::size_t i = start; i < columns && found < 0; ++i) {
    if (sameLowered(statement.columnNames[i], name)) found = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < start && found < 0; ++i) {
    if (sameLowered(statement.columnNames[i], name)) found = static_cast<int>(i);
  }
  if (found < 0) return -1;
  // A second column of the same name (SELECT a.*, b.*) may come before the one the wrapped scan found.
  if (statement.hasDuplicateNames) {
    for (int i = 0; i < found; ++i) {
      if (sameLowered(statement.columnNames[static_cast<std::size_t>(i)], name)) {
        found = i;
        break;
      }
    }
  }
  // The next lookup starts just after this column, so reading columns in their select order costs
  // one comparison each.
  statement.nextColumnHint = static_cast<std::size_t>(found) + 1;
  return found;
  return -1;
}

std::string DVResultSet::columnNameForIndex(int index) const {
  // Returns the name as SQLite reports it, not the lower-case cached form, and an empty string for
  // a bad index.
  if (!validIndex(index)) return {};
  const char* name = sqlite3_column_name(statement_->stmt, index);
  return name ? name : "";
}

// The -1 of an unknown name flows on to the index getters, whose validIndex check turns it into 0
// or null after this warning.
int DVResultSet::indexOrLog(std::string_view name) const {
  const int index = columnIndexForName(name);
  if (index < 0) platform::log(fmt::format("Warning: I could not find the column named '{}'.", name));
  return index;
}

bool DVResultSet::validIndex(int index) const {
  // Checks the index against the live column count on every read, so -1 and indexes past the end
  // are rejected.
  return statement_ && statement_->stmt && index >= 0 && index < sqlite3_column_count(statement_->stmt);
}

bool DVResultSet::columnIndexIsNull(int index) const {
  // A bad index reads as NULL, which makes the optional getters answer null for it.
  return !validIndex(index) || sqlite3_column_type(statement_->stmt, index) == SQLITE_NULL;
}
bool DVResultSet::columnIsNull(std::string_view name) const { return columnIndexIsNull(indexOrLog(name)); }

std::int64_t DVResultSet::longForColumnIndex(int index) const {
  // SQLite converts text and REAL values itself; an invalid index gives 0.
  return validIndex(index) ? sqlite3_column_int64(statement_->stmt, index) : 0;
}
std::int64_t DVResultSet::longForColumn(std::string_view name) const { return longForColumnIndex(indexOrLog(name)); }

std::int32_t DVResultSet::intForColumnIndex(int index) const {
  // Uses SQLite's 32-bit read, so the value follows SQLite's conversion for integers outside that
  // range.
  return validIndex(index) ? sqlite3_column_int(statement_->stmt, index) : 0;
}
std::int32_t DVResultSet::intForColumn(std::string_view name) const { return intForColumnIndex(indexOrLog(name)); }

// Reads through the 64-bit value: REAL 0.5 becomes 0 and so false, while 2 or -1 are true.
bool DVResultSet::boolForColumnIndex(int index) const { return longForColumnIndex(index) != 0; }
bool DVResultSet::boolForColumn(std::string_view name) const { return boolForColumnIndex(indexOrLog(name)); }

double DVResultSet::doubleForColumnIndex(int index) const {
  return validIndex(index) ? sqlite3_column_double(statement_->stmt, index) : 0.0;
}
double DVResultSet::doubleForColumn(std::string_view name) const { return doubleForColumnIndex(indexOrLog(name)); }

std::optional<std::string> DVResultSet::stringForColumnIndex(int index) const {
  if (columnIndexIsNull(index)) return std::nullopt;
  // The text is fetched before its byte count, so the count is the length of the UTF-8 form just
  // fetched.
  const auto* text = sqlite3_column_text(statement_->stmt, index);
  const int length = sqlite3_column_bytes(statement_->stmt, index);
  // A null pointer for a non-NULL value reads as an empty string.
  if (!text) return std::string();
  // Copies exactly `length` bytes, so text holding a zero byte keeps everything after it.
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}
std::optional<std::string> DVResultSet::stringForColumn(std::string_view name) const {
  return stringForColumnIndex(indexOrLog(name));
}

std::optional<DVBlob> DVResultSet::dataForColumnIndex(int index) const {
  if (columnIndexIsNull(index)) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_->stmt, index));
  const int length = sqlite3_column_bytes(statement_->stmt, index);
  // A zero-length blob is an empty blob, not null, which keeps it apart from NULL.
  if (!bytes || length <= 0) return DVBlob();
  return DVBlob(bytes, bytes + length);
}
std::optional<DVBlob> DVResultSet::dataForColumn(std::string_view name) const {
  return dataForColumnIndex(indexOrLog(name));
}

std::optional<DVDate> DVResultSet::dateForColumnIndex(int index) const {
  // SQLite turns an integer column into a double here, so whole seconds work as well as REAL.
  if (columnIndexIsNull(index)) return std::nullopt;
  // A number beyond what a date holds is no date, never another one.
  return DVDateFromSeconds(sqlite3_column_double(statement_->stmt, index));
}
std::optional<DVDate> DVResultSet::dateForColumn(std::string_view name) const {
  return dateForColumnIndex(indexOrLog(name));
}

// The dereferences below cannot meet null, because the column type was just seen to be TEXT or
// BLOB.
DVSqlValue DVResultSet::valueForColumnIndex(int index) const {
  if (!validIndex(index)) return {};
  switch (sqlite3_column_type(statement_->stmt, index)) {
    case SQLITE_INTEGER:
      return DVSqlValue(longForColumnIndex(index));
    case SQLITE_FLOAT:
      return DVSqlValue(doubleForColumnIndex(index));
    case SQLITE_TEXT:
      return DVSqlValue(*stringForColumnIndex(index));
    case SQLITE_BLOB:
      return DVSqlValue(*dataForColumnIndex(index));
    default:
      // SQLITE_NULL gives the default, which is a Null value.
      return {};
  }
}
DVSqlValue DVResultSet::valueForColumn(std::string_view name) const { return valueForColumnIndex(indexOrLog(name)); }

}  // namespace kit
