// kivano-dbbuild OUT.sqlite IN.sql...
//
// Builds a fresh SQLite file from SQL sources: every statement of every input runs in one
// transaction, the schema version comes from a first-line comment "-- user_version: N" of the
// first input, and the result replaces OUT only once it is complete (temporary file + rename), so
// an interrupted or failed build never leaves a half-filled database where the app installs from.
// Any SQL error stops the build with the file, line and SQLite's message.

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool readWhole(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// "-- user_version: N" on the first line; nullopt when the line has another form.
std::optional<long> userVersionOf(const std::string& sql) {
  const std::string first = sql.substr(0, sql.find('\n'));
  const std::string tag = "-- user_version:";
  if (first.rfind(tag, 0) != 0) return std::nullopt;
  std::string rest = first.substr(tag.size());
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
  size_t pos = 0;
  while (pos < rest.size() && rest[pos] == ' ') ++pos;
  if (pos == rest.size()) return std::nullopt;
  long value = 0;
  for (; pos < rest.size(); ++pos) {
    if (!std::isdigit(static_cast<unsigned char>(rest[pos]))) return std::nullopt;
    value = value * 10 + (rest[pos] - '0');
    if (value > 0x7fffffffL) return std::nullopt;
  }
  return value;
}

int lineAt(const std::string& text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// Skips white space and comments so that a statement's reported line is where its text starts.
const char* skipBlanksAndComments(const char* cursor, const char* end) {
  for (;;) {
    while (cursor < end && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (end - cursor >= 2 && cursor[0] == '-' && cursor[1] == '-') {
      while (cursor < end && *cursor != '\n') ++cursor;
    } else if (end - cursor >= 2 && cursor[0] == '/' && cursor[1] == '*') {
      const char* close = cursor + 2;
      while (end - close >= 2 && !(close[0] == '*' && close[1] == '/')) ++close;
      cursor = (end - close >= 2) ? close + 2 : end;
    } else {
      return cursor;
    }
  }
}

// Runs every statement of one source; on failure prints "file:line: message" and answers false.
bool runScript(sqlite3* db, const fs::path& file, const std::string& sql) {
  const char* const begin = sql.c_str();
  const char* cursor = begin;
  const char* const end = begin + sql.size();
  while (cursor < end) {
    cursor = skipBlanksAndComments(cursor, end);
    if (cursor >= end) break;
    const int line = lineAt(sql, static_cast<size_t>(cursor - begin));
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, cursor, static_cast<int>(end - cursor), &stmt, &tail) != SQLITE_OK) {
      std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, sqlite3_errmsg(db));
      sqlite3_finalize(stmt);
      return false;
    }
    if (stmt != nullptr) {
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return false;
      }
      sqlite3_finalize(stmt);
    }
    if (tail == nullptr || tail <= cursor) break;
    cursor = tail;
  }
  return true;
}

bool exec(sqlite3* db, const std::string& sql, const char* what) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "kivano-dbbuild: %s failed: %s\n", what, message ? message : "unknown error");
    sqlite3_free(message);
    return false;
  }
  return true;
}

void removeQuietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(fs::path(file.string() + "-journal"), ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kivano-dbbuild OUT.sqlite IN.sql...\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::vector<std::pair<fs::path, std::string>> inputs;
  for (int i = 2; i < argc; ++i) {
    std::string text;
    if (!readWhole(argv[i], text)) {
      std::fprintf(stderr, "kivano-dbbuild: cannot read %s\n", argv[i]);
      return 1;
    }
    inputs.emplace_back(argv[i], std::move(text));
  }
  const std::optional<long> version = userVersionOf(inputs.front().second);
  if (!version) {
    std::fprintf(stderr, "%s:1: error: the first line must be \"-- user_version: N\"\n",
                 inputs.front().first.c_str());
    return 1;
  }

  std::error_code ec;
  if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
  const fs::path temp = out.string() + ".tmp-" + std::to_string(::getpid());
  removeQuietly(temp);

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "kivano-dbbuild: cannot create %s: %s\n", temp.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    removeQuietly(temp);
    return 1;
  }
  bool ok = exec(db, "PRAGMA foreign_keys = ON", "enabling foreign keys") && exec(db, "BEGIN IMMEDIATE", "BEGIN");
  for (size_t i = 0; ok && i < inputs.size(); ++i) ok = runScript(db, inputs[i].first, inputs[i].second);
  ok = ok && exec(db, "PRAGMA user_version = " + std::to_string(*version), "setting user_version");
  ok = ok && exec(db, "COMMIT", "COMMIT");
  // Foreign keys are checked per statement; a final check catches any violation left at commit.
  if (ok) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA foreign_key_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      std::fprintf(stderr, "kivano-dbbuild: foreign key violation in table %s\n",
                   reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
      ok = false;
    }
    sqlite3_finalize(check);
  }
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (!ok) {
    removeQuietly(temp);
    std::fprintf(stderr, "kivano-dbbuild: %s not written\n", out.c_str());
    return 1;
  }
  fs::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "kivano-dbbuild: cannot move %s to %s: %s\n", temp.c_str(), out.c_str(), ec.message().c_str());
    removeQuietly(temp);
    return 1;
  }
  return 0;
}
