// Runs the database builder on small SQL sources: a complete build, the schema version, loud failures
// with file and line, and an existing output left untouched when a build fails.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/resources/SqliteReader.h"
#include "tests/support/TestSupport.h"

namespace resourcetests {
namespace {

namespace fs = std::filesystem;

// Holds the builder's exit code and everything it wrote to stdout and stderr. exitCode stays -1
// when the pipe cannot be opened or the process does not end through exit.
struct RunResult {
  int exitCode = -1;
  std::string output;
};

// Wraps an argument in single quotes for the shell and writes each inner single quote as close
// quote, backslash-escaped quote, reopen quote. A path containing a quote therefore still reaches
// the builder as one word.
std::string quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Passes the output path first and the inputs after it, all through the shell. The trailing 2>&1
// merges stderr into the pipe, so the error messages the tests search for land in output.
RunResult runBuilder(const std::vector<fs::path>& args) {
  std::string command = quoted(KIVANO_DBBUILD_PATH);
  for (const auto& arg : args) command += " " + quoted(arg.string());
  command += " 2>&1";
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // pclose returns a wait status, not the exit code. WEXITSTATUS applies only when the process
  // exited normally; a death by signal becomes -1, which every nonzero check still counts as a
  // failure.
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Binary mode writes the newlines exactly as given, so the line numbers the builder reports match
// the lines counted in the test sources.
void write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// gtest constructs a new fixture for every test, so each test works in its own dir_.
class DbBuildToolTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
};

// The output goes into an out folder that does not exist yet, so the builder has to create it. The
// version 7 of a.sql must win over the 99 of b.sql. b.sql inserts into a table that a.sql creates.
// The quoted semicolon and the doubled quote check that statements are not split inside text.
TEST_F(DbBuildToolTest, BuildsAllInputsWithTheFirstInputsVersion) {
  write(dir_ / "a.sql", "-- user_version: 7\nCREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);\n"
                        "INSERT INTO t VALUES (1, 'Zürich; Genève');  -- a semicolon inside a text\n");
  write(dir_ / "b.sql", "-- user_version: 99\nINSERT INTO t VALUES (2, 'it''s');\n");
  const auto result = runBuilder({dir_ / "out" / "db.sqlite", dir_ / "a.sql", dir_ / "b.sql"});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  SqliteReader db(dir_ / "out" / "db.sqlite");
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(db.scalar("PRAGMA user_version"), "7");
  const auto rows = db.query("SELECT id, name FROM t ORDER BY id");
  EXPECT_EQ(rows, (std::vector<Row>{{"1", "Zürich; Genève"}, {"2", "it's"}}));
  // Nothing but the database is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 1);
}

// A second build onto the same path must replace the file, not add to it, so the table from v1
// must be gone afterwards.
TEST_F(DbBuildToolTest, RebuildReplacesAnOlderFile) {
  write(dir_ / "v1.sql", "-- user_version: 1\nCREATE TABLE old (x);\n");
  write(dir_ / "v2.sql", "-- user_version: 2\nCREATE TABLE fresh (x);\n");
  ASSERT_EQ(runBuilder({dir_ / "db.sqlite", dir_ / "v1.sql"}).exitCode, 0);
  ASSERT_EQ(runBuilder({dir_ / "db.sqlite", dir_ / "v2.sql"}).exitCode, 0);
  SqliteReader db(dir_ / "db.sqlite");
  EXPECT_EQ(db.scalar("PRAGMA user_version"), "2");
  EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name = 'old'"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name = 'fresh'"), 1);
}

// First builds a good database at version 3. Each bad source must then exit nonzero, print
// file:line, and leave that database at version 3 with table kept.
TEST_F(DbBuildToolTest, FailuresAreLoudAndLeaveTheExistingFileUntouched) {
  write(dir_ / "good.sql", "-- user_version: 3\nCREATE TABLE kept (x);\n");
  ASSERT_EQ(runBuilder({dir_ / "db.sqlite", dir_ / "good.sql"}).exitCode, 0);

  struct Case {
    const char* name;
    const char* sql;
    const char* expected;  // part of the message
  };
  const Case cases[] = {
      {"missing table", "-- user_version: 4\nCREATE TABLE t (x);\n\nINSERT INTO nowhere VALUES (1);\n",
       "bad.sql:4: error: no such table: nowhere"},
      {"syntax", "-- user_version: 4\nCREATE TABLE t (x);\nCREAT TABLE u (y);\n", "bad.sql:3: error:"},
      {"constraint", "-- user_version: 4\nCREATE TABLE t (id INTEGER PRIMARY KEY);\nINSERT INTO t VALUES (1);\n"
                     "INSERT INTO t VALUES (1);\n",
       "bad.sql:4: error: UNIQUE constraint failed"},
      {"foreign key", "-- user_version: 4\nCREATE TABLE p (id INTEGER PRIMARY KEY);\n"
                      "CREATE TABLE c (pid INTEGER REFERENCES p(id));\nINSERT INTO c VALUES (5);\n",
       "bad.sql:4: error: FOREIGN KEY constraint failed"},
      {"no version line", "CREATE TABLE t (x);\n", "user_version"},
      {"own transaction", "-- user_version: 4\nBEGIN;\n", "bad.sql:2: error:"},
  };
  for (const auto& c : cases) {
    write(dir_ / "bad.sql", c.sql);
    const auto result = runBuilder({dir_ / "db.sqlite", dir_ / "bad.sql"});
    EXPECT_NE(result.exitCode, 0) << c.name;
    EXPECT_NE(result.output.find(c.expected), std::string::npos) << c.name << ": " << result.output;

    SqliteReader db(dir_ / "db.sqlite");
    EXPECT_EQ(db.scalar("PRAGMA user_version"), "3") << c.name;
    EXPECT_EQ(db.count("SELECT count(*) FROM sqlite_master WHERE name = 'kept'"), 1) << c.name;
  }
  // The folder must hold exactly db.sqlite, good.sql and bad.sql, so any file a failed build
  // leaves behind raises the count above 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3)
      << "temporary files left behind";
}

// An input that does not exist and a call with no input must both fail, and neither may create the
// output file.
TEST_F(DbBuildToolTest, MissingInputOrArgumentsFail) {
  EXPECT_NE(runBuilder({dir_ / "db.sqlite", dir_ / "absent.sql"}).exitCode, 0);
  EXPECT_NE(runBuilder({dir_ / "db.sqlite"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(dir_ / "db.sqlite"));
}

}  // namespace
}  // namespace resourcetests
