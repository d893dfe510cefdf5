#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include <sqlite3.h>

#include "tests/support/ElfNeeded.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"

namespace {

using clitest::CliRun;
using clitest::quote;
using clitest::readAll;
using clitest::runCli;

// Each command is a short process of its own: it loads neither the window toolkit (Qt with its 40 libraries,
// once pulled in by a batch of the toolbox that held a drawing helper) nor the HTTP library at its start.
TEST(KivanoCliProgram, LoadsNeitherTheToolkitNorTheHttpLibraryAtItsStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the compiler links sanitizer builds without --as-needed: every library named is loaded";
#endif
  const auto needed = testsupport::neededLibraries(KIVANO_CLI_PATH);
  ASSERT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << "the program's libraries were read";
  for (const auto& library : needed) {
    EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
    EXPECT_EQ(library.find("fontconfig"), std::string::npos) << library;
    EXPECT_EQ(library.find("curl"), std::string::npos) << library;
  }
}

class KivanoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  std::vector<std::string> base(std::vector<std::string> command) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }

  CliRun command(std::vector<std::string> command, const std::string& input = {}) {
    return runCli(base(std::move(command)), scratch_.path(), input);
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

TEST_F(KivanoCli, InitInstallsTheDatabasesOnceAndASecondRunCopiesNothing) {
  auto first = command({"init"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("velmo.sqlite"), std::string::npos);
  EXPECT_NE(first.out.find("userdata.sqlite"), std::string::npos);
  EXPECT_NE(first.out.find("user version 8"), std::string::npos) << first.out;

  struct stat before[3]{};
  const char* names[] = {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::stat((data_.path() / names[i]).c_str(), &before[i]), 0) << names[i];

  auto second = command({"init"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.out, second.out);
  for (int i = 0; i < 3; ++i) {
    struct stat after {};
    ASSERT_EQ(::stat((data_.path() / names[i]).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before[i].st_ino) << names[i] << " was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << names[i] << " was written";
    EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << names[i] << " was written";
  }
}

TEST_F(KivanoCli, CountsListCategoriesInTheChosenLanguageMostHitsFirst) {
  auto run = command({"--language", "fr", "counts", "16"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Real estate children in French: "Louer" and "Acheter".
  EXPECT_NE(run.out.find("Louer"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Acheter"), std::string::npos) << run.out;
  std::istringstream lines(run.out);
  std::string line;
  long previous = LONG_MAX;
  while (std::getline(lines, line)) {
    if (line.rfind("total:", 0) == 0) break;
    long count = std::stol(line.substr(line.find_last_of(' ') + 1));
    EXPECT_LE(count, previous) << run.out;
    previous = count;
  }
}

TEST_F(KivanoCli, SearchPrintsTotalAndIdsAndLandsInTheHistory) {
  auto run = command({"search", "--category", "16", "--sort", "pri", "--asc"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.rfind("total: ", 0), 0u) << run.out;
  std::istringstream lines(run.out);
  std::string first;
  std::getline(lines, first);
  const long total = std::stol(first.substr(7));
  long ids = 0;
  std::string line;
  while (std::getline(lines, line)) ++ids;
  EXPECT_GT(total, 0);
  EXPECT_EQ(ids, std::min<long>(total, 1000));

  auto text = command({"search", "--text", "Haus & Garten"});
  ASSERT_EQ(text.status, 0) << text.err;

  auto history = command({"history"});
  ASSERT_EQ(history.status, 0) << history.err;
  std::istringstream entries(history.out);
  std::string newest, older;
  std::getline(entries, newest);
  std::getline(entries, older);
  EXPECT_NE(newest.find("Haus%20%26%20Garten"), std::string::npos) << history.out;
  EXPECT_NE(older.find("cid=16"), std::string::npos) << history.out;
}

TEST_F(KivanoCli, PlacesAndDemo) {
  auto places = command({"--language", "it", "places", "6900"});
  ASSERT_EQ(places.status, 0) << places.err;
  EXPECT_NE(places.out.find("6900"), std::string::npos) << places.out;

  auto demo = runCli({"--data-dir", data_.path().string(), "demo"}, scratch_.path());
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_FALSE(demo.out.empty());
  // The advert it posts carries the build's demo photo and is among the member's own adverts.
  const auto posted = demo.out.find("advert posted: ");
  ASSERT_NE(posted, std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("(1 photo)", posted), std::string::npos) << demo.out;
  const std::string id = demo.out.substr(posted + 15, demo.out.find(' ', posted + 15) - posted - 15);
  EXPECT_NE(demo.out.find("among them " + id + " "), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("logged out"), std::string::npos) << demo.out;
}

// Without a back-end named, a command talks to the embedded stand-in, whose data lives in the data
// folder: what one command did there, a later one sees (the favourite, after the local copy was dropped).
TEST_F(KivanoCli, CommandsWithoutABackEndShareTheEmbeddedStandinsData) {
  auto run = [&](std::vector<std::string> words, const std::string& input = {}) {
    words.insert(words.begin(), {"--data-dir", data_.path().string()});
    return runCli(words, scratch_.path(), input);
  };
  auto login = run({"login", "max"}, "max-secret\n");
  ASSERT_EQ(login.status, 0) << login.err;
  const std::string firstLine = login.err.substr(0, login.err.find('\n'));
  EXPECT_EQ(firstLine.rfind("kivano-cli: back-end: the embedded stand-in at http://127.0.0.1:", 0), 0u) << login.err;
  EXPECT_NE(firstLine.find((data_.path() / "standin").string()), std::string::npos) << firstLine;

  auto search = run({"search", "--category", "113"});
  ASSERT_EQ(search.status, 0) << search.err;
  std::istringstream lines(search.out);
  std::string total, id;
  std::getline(lines, total);
  std::getline(lines, id);
  ASSERT_FALSE(id.empty()) << search.out;
  ASSERT_EQ(run({"favourites", "add", id}).status, 0);
  ASSERT_EQ(run({"logout"}).status, 0);  // drops the local favourites
  ASSERT_EQ(run({"login", "max"}, "max-secret\n").status, 0);
  auto synced = run({"favourites", "sync"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.out.find(id + "\t"), std::string::npos) << synced.out;
  EXPECT_TRUE(std::filesystem::exists(data_.path() / "standin" / "standin.sqlite"));

  // A command on the device's own data starts no back-end.
  auto history = run({"history"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.err.find("back-end"), std::string::npos) << history.err;
  // A back-end named on the command line is the one the first line names.
  auto named = command({"counts"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.err.rfind("kivano-cli: back-end " + server_->baseUrl() + "\n", 0), 0u) << named.err;
}

TEST_F(KivanoCli, FailuresExitNonZeroWithOneClearLine) {
  // A port nobody listens on: no reply at all.
  server_->stop();
  auto dead = command({"counts"});
  EXPECT_NE(dead.status, 0);
  EXPECT_NE(dead.err.find("no reply"), std::string::npos) << dead.err;
  EXPECT_NE(dead.err.find("status 0"), std::string::npos) << dead.err;

  auto usage = runCli({"--data-dir", data_.path().string(), "frobnicate"}, scratch_.path());
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("unknown command"), std::string::npos);
}

// A start-up that fails at once ends the process while the network thread is still starting: the
// exit must be the clean "1" every time (it once crashed now and then inside the TLS library).
TEST_F(KivanoCli, AStartUpThatFailsAtOnceExitsCleanlyEveryTime) {
  const auto missing = (scratch_.path() / "missing-config.json").string();
  for (int i = 0; i < 100; ++i) {
    auto run = runCli({"--data-dir", data_.path().string(), "--config", missing, "init"}, scratch_.path());
    ASSERT_EQ(run.status, 1) << "run " << i << ": " << run.err;
  }
}

TEST_F(KivanoCli, BackEndErrorsNameTheStatusAndMessage) {
  standin::ScriptedReply reply;
  reply.status = 401;
  reply.body = R"({"Message":"Authorization has been denied"})";
  server_->script("POST", "searchcounts", reply);
  auto run = command({"counts"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("401"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Authorization has been denied"), std::string::npos) << run.err;

  standin::ScriptedReply refused;
  refused.body = "[1,2,3]";
  server_->script("POST", "searchcounts", refused);
  auto bad = command({"counts"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("1000"), std::string::npos) << bad.err;
}

// A losing log-in says what the model reported: a refused name or password, or why a reply was no log-in.
TEST_F(KivanoCli, ALosingLogInSaysWhyTheModelRefusedIt) {
  auto wrong = command({"login", "max"}, "not-the-password\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("the log-in failed: wrong user name or password (the back-end answered HTTP 401"),
            std::string::npos)
      << wrong.err;

  standin::ScriptedReply noMember;
  noMember.body = "{}";
  server_->script("GET", "members", noMember);
  auto refused = command({"login", "max"}, "max-secret\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the log-in failed: the reply was refused (status 1000): the log-in reply has no "
                             "readable \"LastLogin\""),
            std::string::npos)
      << refused.err;
}

void execute(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A user database that cannot be used is rebuilt from the shipped copy (it holds caches and device
// histories only) and the user is told; the commands then work. The old file is kept beside it, as it
// was, under a name that says why.
TEST_F(KivanoCli, AnUnusableUserDatabaseIsRebuiltFromTheShippedCopyAndKeptBeside) {
  const auto user = data_.path() / "userdata.sqlite";
  auto keptFiles = [&] {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
      const auto name = entry.path().filename().string();
      const bool sidecar = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
      if (name.rfind("userdata.sqlite.damaged-", 0) == 0 && !sidecar) kept.push_back(entry.path());
    }
    return kept;
  };
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"random bytes", [&] { std::ofstream(user, std::ios::binary) << std::string("\x13\x37garbage\xff\x00", 11); }},
      {"empty file", [&] { std::ofstream(user, std::ios::binary | std::ios::trunc); }},
      {"foreign database",
       [&] {
         std::filesystem::remove(user);
         execute(user, "CREATE TABLE other (x)");
       }},
      {"half-migrated (version 3 without the addresses)",
       [&] {
         std::filesystem::remove(user);
         std::filesystem::copy_file(testsupport::builtResourcesDir() / "userdata.sqlite", user);
         execute(user, "DROP TABLE VLAddresses; PRAGMA user_version = 3;");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(command({"init"}).status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(data_.path()))
      if (entry.path().filename().string().rfind("userdata.sqlite.damaged-", 0) == 0) std::filesystem::remove(entry.path());
    c.spoil();
    const std::string spoiled = readAll(user);
    auto init = command({"init"});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("userdata.sqlite       user version 8"), std::string::npos) << init.out;
    EXPECT_NE(init.err.find("rebuilt from the shipped copy"), std::string::npos) << init.err;
    const auto kept = keptFiles();
    ASSERT_EQ(kept.size(), 1u);
    // SQLite's open turns a file it can read into write-ahead-log mode; other bytes stay as they were.
    if (std::string(c.name) == "random bytes") {
      EXPECT_TRUE(readAll(kept[0]) == spoiled);
    }
    EXPECT_NE(init.err.find("the old file is kept as " + kept[0].string()), std::string::npos) << init.err;
    auto history = command({"history"});
    EXPECT_EQ(history.status, 0) << history.err;
  }
}

// A text database that cannot be used is copied again from the shipped one (it holds nothing of the
// user's); when even that cannot be done the start is refused with the reason, never run on keys.
TEST_F(KivanoCli, AnUnusableTextDatabaseIsReplacedOrTheStartRefused) {
  const auto texts = data_.path() / "textresources.sqlite";
  const struct {
    const char* name;
    std::function<void()> spoil;
    bool replaced;
  } cases[] = {
      {"random bytes", [&] { std::ofstream(texts, std::ios::binary) << std::string("\x13\x37garbage\xff\x00", 11); }, true},
      {"empty file", [&] { std::ofstream(texts, std::ios::binary | std::ios::trunc); }, true},
      {"foreign database",
       [&] {
         std::filesystem::remove(texts);
         execute(texts, "CREATE TABLE other (x)");
       },
       true},
      {"a folder in its place",
       [&] {
         std::filesystem::remove(texts);
         std::filesystem::create_directory(texts);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(texts);
    auto installed = command({"init"});
    ASSERT_EQ(installed.status, 0);
    const auto at = installed.out.find("textresources.sqlite");
    ASSERT_NE(at, std::string::npos) << installed.out;
    const auto shippedLine = installed.out.substr(at, installed.out.find('\n', at) - at);
    c.spoil();
    auto init = command({"init"});
    if (c.replaced) {
      EXPECT_EQ(init.status, 0) << init.err;
      EXPECT_NE(init.out.find(shippedLine), std::string::npos) << "the shipped version again\n" << init.out;
    } else {
      EXPECT_EQ(init.status, 1) << init.out;
      EXPECT_NE(init.err.find("the text database " + texts.string() + " is unusable"), std::string::npos) << init.err;
    }
  }
}

// A command whose output is data only (ids, titles, prices, queries) asks for no interface text: it does
// not open the text database, so an unusable one neither slows nor stops it, and the next command that
// shows texts replaces it as before.
TEST_F(KivanoCli, ACommandPrintingDataOnlyLeavesTheTextDatabaseAlone) {
  const auto texts = data_.path() / "textresources.sqlite";
  ASSERT_EQ(command({"init"}).status, 0);
  const std::string spoiled("\x13\x37garbage\xff\x00", 11);
  const std::vector<std::vector<std::string>> dataOnly = {
      {"search", "--category", "16"}, {"adverts", "--pages", "2"}, {"seller", "42", "--pages", "1"}, {"history"}, {"viewed"}};
  for (const auto& words : dataOnly) {
    SCOPED_TRACE(words[0]);
    std::ofstream(texts, std::ios::binary | std::ios::trunc) << spoiled;
    auto run = command(words);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readAll(texts), spoiled) << "the text database was touched";
    // Not even a folder in its place stops it.
    std::filesystem::remove(texts);
    std::filesystem::create_directory(texts);
    run = command(words);
    EXPECT_EQ(run.status, 0) << run.err;
    std::filesystem::remove(texts);
  }
  std::ofstream(texts, std::ios::binary | std::ios::trunc) << spoiled;
  auto init = command({"init"});
  EXPECT_EQ(init.status, 0) << init.err;
  EXPECT_NE(readAll(texts), spoiled) << "replaced by the shipped copy";
}

// Runs kivano-cli through bash with `prefix` before it (limits, another user); the streams as runCli.
CliRun runInShell(const std::string& prefix, const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  std::string command = prefix + " " + quote(KIVANO_CLI_PATH);
  for (const auto& a : args) command += " " + quote(a);
  command += " >" + quote((scratch / "out.txt").string()) + " 2>" + quote((scratch / "err.txt").string()) + " </dev/null";
  CliRun run;
  const int raw = std::system(("bash -c " + quote(command)).c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readAll(scratch / "out.txt");
  run.err = readAll(scratch / "err.txt");
  return run;
}

// A data folder the program cannot write to is reported, never taken for success. Root writes
// everywhere, so as root the program runs as "nobody" on a folder that "nobody" owns.
TEST_F(KivanoCli, AReadOnlyDataFolderIsReportedNotIgnored) {
  const auto folder = data_.path() / "readonly";
  std::filesystem::create_directories(folder);
  std::string prefix;
  if (::geteuid() == 0) {
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    ASSERT_EQ(::chmod(data_.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(scratch_.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    if (runInShell(prefix, {"--help"}, scratch_.path()).status != 0)
      GTEST_SKIP() << "the user nobody cannot run the built program here";
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  for (const char* command : {"init", "history", "counts"}) {
    SCOPED_TRACE(command);
    auto run = runInShell(prefix, {"--data-dir", folder.string(), "--base-url", server_->baseUrl(), command},
                          scratch_.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("start-up failed"), std::string::npos) << run.err;
  }
  ::chmod(folder.c_str(), 0700);
}

// A full disk (here a file size limit) during the first install: the command fails with a clear line,
// no half-written database stays under a real name, and the next run with room installs everything.
TEST_F(KivanoCli, AFullDiskAtTheFirstInstallIsReportedAndRepairedByTheNextRun) {
  // The shipped databases that are installed as they are (the user database is migrated after).
  const char* names[] = {"velmo.sqlite", "textresources.sqlite"};
  // 20 KiB: nothing fits; 60 KiB: the master database fits, the user and text databases do not.
  for (const int kibibytes : {20, 60}) {
    SCOPED_TRACE(kibibytes);
    const auto folder = data_.path() / ("full" + std::to_string(kibibytes));
    const std::string limit = "trap '' XFSZ; ulimit -f " + std::to_string(kibibytes) + ";";
    for (const char* command : {"init", "history"}) {
      SCOPED_TRACE(command);
      auto full = runInShell(limit, {"--data-dir", folder.string(), "--base-url", server_->baseUrl(), command},
                             scratch_.path());
      EXPECT_EQ(full.status, 1) << full.out << full.err;
      EXPECT_NE(full.err.find("start-up failed"), std::string::npos) << full.err;
    }
    for (const char* name : names) {
      std::error_code ec;
      if (!std::filesystem::exists(folder / name)) continue;
      // What stands under a real name is a whole copy.
      EXPECT_EQ(std::filesystem::file_size(folder / name, ec),
                std::filesystem::file_size(testsupport::builtResourcesDir() / name))
          << name;
    }
    auto init = runCli({"--data-dir", folder.string(), "--base-url", server_->baseUrl(), "init"}, scratch_.path());
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("user version 8"), std::string::npos) << init.out;
    auto history = runCli({"--data-dir", folder.string(), "--base-url", server_->baseUrl(), "history"},
                          scratch_.path());
    EXPECT_EQ(history.status, 0) << history.err;
  }
}

// The folder may exist with looser rights: it and everything the program writes become private.
TEST_F(KivanoCli, TheDataFolderAndItsFilesArePrivate) {
  ASSERT_EQ(::chmod(data_.path().c_str(), 0755), 0);
  auto run = command({"search", "--text", "Velo"});
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat folder {};
  ASSERT_EQ(::stat(data_.path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_.path())) {
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    if (S_ISREG(st.st_mode)) {
      ++files;
      EXPECT_EQ(st.st_mode & 0077, 0u) << entry.path();
    } else if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 0077, 0u) << entry.path();
    }
  }
  EXPECT_GE(files, 5);  // three databases, the preferences, the log
}

// "D", "./D/" and the absolute path are one folder: the prebuilt databases are installed once.
TEST_F(KivanoCli, ThreeSpellingsOfOneFolderInstallOnce) {
  const auto parent = scratch_.path();
  const auto folder = parent / "D";
  auto inParent = [&](const std::string& spelling) {
    std::string cmd = "cd " + quote(parent.string()) + " && " + quote(KIVANO_CLI_PATH) + " --data-dir " +
                      quote(spelling) + " --base-url " + quote(server_->baseUrl()) + " init >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(inParent("D"), 0);
  struct stat before[2]{};
  const char* names[] = {"velmo.sqlite", "textresources.sqlite"};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(::stat((folder / names[i]).c_str(), &before[i]), 0);
  ASSERT_EQ(inParent("./D/"), 0);
  ASSERT_EQ(inParent(folder.string()), 0);
  for (int i = 0; i < 2; ++i) {
    struct stat after {};
    ASSERT_EQ(::stat((folder / names[i]).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before[i].st_ino) << names[i] << " was installed again";
  }
}

// A configuration path to something endless is read only up to a configuration's size, then refused.
TEST_F(KivanoCli, AnEndlessConfigurationIsRefusedInsteadOfReadForever) {
  std::vector<std::string> args = {"--config", "/dev/zero"};
  for (auto& word : base({"history"})) args.push_back(word);
  auto run = clitest::runCliWithin(120, args, scratch_.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot read the configuration /dev/zero"), std::string::npos) << run.err;
}

// The processes whose command line names `text`.
std::vector<pid_t> processesNaming(const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::string line = readAll(entry.path() / "cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// Waits until no process names `text`; those still there at the end are stopped for good, so that a
// failing test leaves none behind.
bool noProcessLeftNaming(const std::string& text) {
  for (int i = 0; i < 1200; ++i) {
    if (processesNaming(text).empty()) return true;
    ::usleep(100 * 1000);
  }
  for (const pid_t pid : processesNaming(text)) ::kill(pid, SIGKILL);
  return false;
}

// A --config naming a FIFO is no file of settings: refused at once, by the command and by the stand-in
// child it starts with it, and neither waits for a writer that never comes; the child ends with the
// command.
TEST_F(KivanoCli, AConfigurationThatIsNoRegularFileIsRefusedAtOnceAndLeavesNoChild) {
  const auto fifo = scratch_.path() / "config.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  testsupport::TempDir data;
  // No --base-url: the command starts its embedded stand-in, whose data goes into the data folder.
  auto run = clitest::runCliWithin(120, {"--data-dir", data.path().string(), "--config", fifo.string(), "counts"},
                                   scratch_.path());
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot read the configuration " + fifo.string()), std::string::npos) << run.err;
  EXPECT_TRUE(noProcessLeftNaming((data.path() / "standin").string())) << "the stand-in child outlived the command";
}

// The stand-in program ends on SIGTERM also before it serves: a parent that ends while its child is still
// starting takes the child with it. Here the start waits on its database, which this test holds locked
// (the stand-in waits up to its busy time-out at each of its first statements).
TEST(KivanoStandinProgram, EndsOnSigtermWhileItIsStillStarting) {
#ifdef __SANITIZE_THREAD__
  // Under ThreadSanitizer the program's signal waiter runs with no signal blocked (seen in its
  // /proc/PID/task/*/status), so a SIGTERM ends it by the default action: the other builds check this.
  GTEST_SKIP() << "the signal waiter's mask is not the program's under ThreadSanitizer";
#endif
  testsupport::TempDir dir;
  const auto data = dir / "data";
  ASSERT_TRUE(std::filesystem::create_directories(data));
  sqlite3* lock = nullptr;
  ASSERT_EQ(sqlite3_open((data / "standin.sqlite").c_str(), &lock), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(lock, "CREATE TABLE held (a); BEGIN EXCLUSIVE; INSERT INTO held VALUES (1)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(KIVANO_STANDIN_PATH, KIVANO_STANDIN_PATH, "--port", "0", "--data", data.c_str(), "--adverts", "20",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once the program has blocked the stop signals, a SIGTERM is its own to handle.
  auto blocksSigterm = [&] {
    std::istringstream status(readAll("/proc/" + std::to_string(child) + "/status"));
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return 0ULL;
  };
  bool blocked = false;
  for (int i = 0; i < 1200 && !(blocked = blocksSigterm()); ++i) ::usleep(100 * 1000);
  ASSERT_TRUE(blocked) << "the program did not reach its start";
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1200 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(100 * 1000);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  sqlite3_close(lock);
  EXPECT_EQ(ended, child) << "SIGTERM did not end the starting program";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
}

// kivano-standin with `args`, its standard error in scratch/NAME.err; its exit status, or clitest::kStoppedStatus
// when it was still running after the guard (a start that waits for something, the fault looked for).
int runStandin(const std::vector<std::string>& args, const std::filesystem::path& scratch, const std::string& name) {
  std::string command = "timeout -k 5 " + std::to_string(static_cast<int>(testsupport::kPatienceSeconds)) + " " +
                        quote(KIVANO_STANDIN_PATH);
  for (const auto& a : args) command += " " + quote(a);
  command += " </dev/null >/dev/null 2>" + quote((scratch / (name + ".err")).string());
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Every file the stand-in program reads or writes by name is taken only when it is a regular file (or a new
// one, for the request log): a FIFO there, named itself or through a link, ends the start at once with a
// line naming it and status 1, and is left as it was.
TEST(KivanoStandinProgram, RefusesAFifoForEveryFileItIsNamedAtOnce) {
  testsupport::TempDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir / "link");
  std::ofstream(dir / "plain.pem") << "not a certificate, and never read as one";
  const std::string plain = (dir / "plain.pem").string();
  struct Case {
    std::string name;
    std::function<std::vector<std::string>(const std::string& path)> args;  // the FIFO's name or the link's
    std::string what;                                                         // as the message names it
    std::string dataFile;  // in the data folder: made as a link to the FIFO (the data folder's cases)
  };
  const Case cases[] = {
      {"cert", [&](const std::string& p) { return std::vector<std::string>{"--cert", p, "--key", plain}; },
       "the certificate", ""},
      {"key", [&](const std::string& p) { return std::vector<std::string>{"--cert", plain, "--key", p}; }, "the key",
       ""},
      {"log", [](const std::string& p) { return std::vector<std::string>{"--log-requests", p}; }, "the request log",
       ""},
      {"config", [](const std::string& p) { return std::vector<std::string>{"--config", p}; }, "the configuration",
       ""},
      {"master", [](const std::string& p) { return std::vector<std::string>{"--master", p}; }, "the master database",
       ""},
      {"database", nullptr, "the data file", "standin.sqlite"},
      {"log beside the database", nullptr, "the data file", "standin.sqlite-wal"},
      {"index beside the database", nullptr, "the data file", "standin.sqlite-shm"},
      {"journal beside the database", nullptr, "the data file", "standin.sqlite-journal"},
  };
  struct Run {
    std::string label, path, what;
    std::future<int> status;
  };
  std::vector<Run> runs;
  for (const auto& c : cases) {
    for (const char* through : {"fifo", "link"}) {
      const std::string label = c.name + " (" + through + ")";
      std::string named = (dir / through).string();
      std::vector<std::string> args = {"--port", "0", "--adverts", "20"};
      if (c.args) {
        for (auto& word : c.args(named)) args.push_back(word);
      } else {
        // Each in a data folder of its own, its file a link to the FIFO or a FIFO of its own.
        const auto folder = dir / ("data-" + std::to_string(runs.size()));
        std::filesystem::create_directories(folder);
        named = (folder / c.dataFile).string();
        if (std::string(through) == "fifo")
          EXPECT_EQ(::mkfifo(named.c_str(), 0600), 0);
        else
          std::filesystem::create_symlink(fifo, named);
        args.push_back("--data");
        args.push_back(folder.string());
      }
      const auto scratch = dir.path();
      const std::string name = "run" + std::to_string(runs.size());
      runs.push_back({label, named, c.what, std::async(std::launch::async, [args, scratch, name] {
                        return runStandin(args, scratch, name);
                      })});
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    auto& run = runs[i];
    SCOPED_TRACE(run.label);
    const int status = run.status.get();
    const std::string err = readAll(dir / ("run" + std::to_string(i) + ".err"));
    EXPECT_NE(status, clitest::kStoppedStatus) << "still waiting after the guard";
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err, "kivano-standin: " + run.what + " " + run.path + " is not a regular file (a FIFO)\n");
  }
  EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

TEST_F(KivanoCli, AnEmptyZipIsAUsageErrorAtOnce) {
  auto run = command({"places", ""});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("places needs one zip code"), std::string::npos) << run.err;
}

// Escape sequences from the back-end must not reach the terminal as they are.
TEST_F(KivanoCli, BackEndTextIsPrintedWithControlCharactersEscaped) {
  standin::ScriptedReply places;
  places.body = R"([{"Id":1,"ZipCode":"6900","Name":"\u001b]0;pwned\u0007Lugano\u001b[2J\u009b"}])";
  server_->script("GET", "geo/locations", places);
  auto run = command({"places", "6900"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\x1b]0;pwned\\x07Lugano\\x1b[2J\\u009b"), std::string::npos) << run.out;

  standin::ScriptedReply denied;
  denied.status = 401;
  denied.body = R"({"Message":"denied\u001b[2J"})";
  server_->script("POST", "searchcounts", denied);
  auto failed = command({"counts"});
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.err.find('\x1b'), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("denied\\x1b[2J"), std::string::npos) << failed.err;
}

// A corrupt keychain gives one new device id, then that id is kept; the log says so once and the
// corrupt file is kept aside.
TEST_F(KivanoCli, ACorruptKeychainIsReplacedOnceAndTheNewDeviceIdIsKept) {
  auto udidOfARun = [&]() -> std::string {
    auto run = command({"counts"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto requests = server_->requests();
    if (requests.empty()) return "";
    return requests.back().header("X-Udid").value_or("");
  };
  const std::string first = udidOfARun();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(udidOfARun(), first);

  const auto keychain = data_.path() / "Keychain" / "keychain.json";
  std::ofstream(keychain, std::ios::trunc) << "{\"items\": [garbage";
  const std::string fresh = udidOfARun();
  EXPECT_FALSE(fresh.empty());
  EXPECT_EQ(udidOfARun(), fresh);
  EXPECT_EQ(udidOfARun(), fresh);

  const auto log = readAll(data_.path() / "kivano-cli.log");
  std::size_t mentions = 0;
  for (auto at = log.find("was unreadable; moved to"); at != std::string::npos;
       at = log.find("was unreadable; moved to", at + 1))
    ++mentions;
  EXPECT_EQ(mentions, 1u) << log;
  int aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(keychain.parent_path()))
    aside += entry.path().filename().string().rfind("keychain.json.corrupt-", 0) == 0;
  EXPECT_EQ(aside, 1);
}

// Many processes starting at once on an empty folder all succeed: one copy of each database is put in
// place (a second copy renamed over it made the first process's writes fail), the schema is migrated
// once, and the preset search row is made once. A few rounds, each on a folder of its own, because the
// collisions depend on timing.
TEST_F(KivanoCli, ManyProcessesOnOneEmptyFolderAllSucceed) {
  constexpr int kProcesses = 8;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const auto folder = data_.path() / ("round" + std::to_string(round));
    const auto tag = [&](const char* what, int i) {
      return (scratch_.path() / (what + std::to_string(round) + "-" + std::to_string(i))).string();
    };
    std::string script;
    for (int i = 0; i < kProcesses; ++i) {
      script += "( " + quote(KIVANO_CLI_PATH) + " --data-dir " + quote(folder.string()) + " --base-url " +
                quote(server_->baseUrl()) + " search --category 16 >/dev/null 2>" + quote(tag("err", i)) +
                "; echo $? > " + quote(tag("status", i)) + " ) & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(("bash -c " + quote(script)).c_str()), 0);
    for (int i = 0; i < kProcesses; ++i) {
      EXPECT_EQ(readAll(tag("status", i)), "0\n") << "round " << round << ": " << readAll(tag("err", i));
    }
  }
}

}  // namespace
