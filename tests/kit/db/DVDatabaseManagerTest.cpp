#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A database file with one table "marker(origin)" holding the given text, at the given user version.
void makeDatabase(const fs::path& file, int version, const std::string& origin) {
  fs::remove(file);
  kit::DVDatabase db(file);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements("CREATE TABLE marker (id INTEGER PRIMARY KEY, origin TEXT);"
                                   "CREATE INDEX ix_marker ON marker (origin);"
                                   "CREATE VIEW marker_view AS SELECT origin FROM marker;"));
  ASSERT_TRUE(db.executeUpdate("INSERT INTO marker (origin) VALUES (?)", {origin}));
  ASSERT_TRUE(db.setUserVersion(version));
}

bool hasTempTable(kit::DVDatabase& db, const std::string& name) {
  auto rows = db.executeQuery("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?", {name});
  return rows && rows->next();
}

std::string originIn(kit::DVDatabaseQueue& queue) {
  return queue.withDatabase([](kit::DVDatabase& db) -> std::string {
    auto rows = db.executeQuery("SELECT origin FROM marker");
    return rows && rows->next() ? rows->stringForColumn("origin").value_or("<null>") : "<empty>";
  });
}

void markConnection(kit::DVDatabaseQueue& queue, const std::string& name) {
  queue.inDatabase([&](kit::DVDatabase& db) { ASSERT_TRUE(db.executeUpdate("CREATE TEMP TABLE " + name + " (a)")); });
}

bool isMarked(kit::DVDatabaseQueue& queue, const std::string& name) {
  return queue.withDatabase([&](kit::DVDatabase& db) { return hasTempTable(db, name); });
}

std::string originOf(const fs::path& file) {
  kit::DVDatabase db(file);
  db.setLogsErrors(false);
  if (!db.openReadOnly()) return "<none>";
  auto rows = db.executeQuery("SELECT origin FROM marker");
  return rows && rows->next() ? rows->stringForColumn("origin").value_or("<null>") : "<empty>";
}

void setOrigin(const fs::path& file, const std::string& origin) {
  kit::DVDatabase db(file);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("UPDATE marker SET origin = ?", {origin}));
}

class DVDatabaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Paths::setResourcesDir(bundle.path());
    makeDatabase(bundle / "velmo.sqlite", 3, "bundle master");
    makeDatabase(bundle / "userdata.sqlite", 4, "bundle user");
    makeDatabase(bundle / "textresources.sqlite", 1, "bundle text");
  }
  void TearDown() override { platform::Paths::setResourcesDir(testsupport::builtResourcesDir()); }

  void setup() { manager.setupWithMasterDatabaseName("velmo", "userdata", "textresources"); }
  fs::path device(const std::string& name) const { return data.path() / name; }
  std::int64_t recordedVersion(const std::string& name) const {
    return platform::UserDefaults::standard().integerForKey(device(name).string());
  }

  testsupport::ScopedDataDir data;
  testsupport::TempDir bundle;
  kit::DVDatabaseManager manager;
};

TEST_F(DVDatabaseManagerTest, SetupFillsNamesAndPaths) {
  EXPECT_FALSE(manager.isSetUp());
  EXPECT_TRUE(manager.masterDatabaseName().empty());
  setup();
  EXPECT_TRUE(manager.isSetUp());
  EXPECT_EQ(manager.masterDatabaseName(), "velmo.sqlite");
  EXPECT_EQ(manager.backupMasterDatabaseName(), "backup_velmo.sqlite");
  EXPECT_EQ(manager.tempMasterDatabaseName(), "temp_velmo.sqlite");
  EXPECT_EQ(manager.userDatabaseName(), "userdata.sqlite");
  EXPECT_EQ(manager.textResourcesDatabaseName(), "textresources.sqlite");
  EXPECT_EQ(manager.masterDataDatabasePath(), device("velmo.sqlite"));
  EXPECT_EQ(manager.backupMasterDataDatabasePath(), device("backup_velmo.sqlite"));
  EXPECT_EQ(manager.tempMasterDataDatabasePath(), device("temp_velmo.sqlite"));
  EXPECT_EQ(manager.userDataDatabasePath(), device("userdata.sqlite"));
  EXPECT_EQ(manager.textResourcesDatabasePath(), device("textresources.sqlite"));
}

TEST_F(DVDatabaseManagerTest, FirstSetupCopiesAllThreeAndRecordsMasterAndTextVersions) {
  setup();
  EXPECT_EQ(originOf(device("velmo.sqlite")), "bundle master");
  EXPECT_EQ(originOf(device("userdata.sqlite")), "bundle user");
  EXPECT_EQ(originOf(device("textresources.sqlite")), "bundle text");
  EXPECT_EQ(recordedVersion("velmo.sqlite"), 3);
  EXPECT_EQ(recordedVersion("textresources.sqlite"), 1);
  EXPECT_FALSE(platform::UserDefaults::standard().hasAppValue(device("userdata.sqlite").string()));
  // The versions are on disk at once, not only in memory.
  platform::UserDefaults reread(data.path() / "preferences.json");
  EXPECT_EQ(reread.integerForKey(device("velmo.sqlite").string()), 3);
  // Nothing is left behind under a temporary name.
  for (const auto& entry : fs::directory_iterator(data.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(DVDatabaseManagerTest, SecondSetupCopiesNothing) {
  setup();
  for (const char* name : {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"}) setOrigin(device(name), "device");
  setup();
  for (const char* name : {"velmo.sqlite", "userdata.sqlite", "textresources.sqlite"}) {
    EXPECT_EQ(originOf(device(name)), "device") << name;
  }
}

TEST_F(DVDatabaseManagerTest, MasterCopyFollowsOnlyAHigherBundleVersion) {
  struct Case {
    int bundleVersion;
    bool replaced;
  };
  const Case cases[] = {{2, false}, {3, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundleVersion);
    makeDatabase(bundle / "velmo.sqlite", 3, "bundle master");
    setup();
    setOrigin(device("velmo.sqlite"), "device");
    makeDatabase(bundle / "velmo.sqlite", c.bundleVersion, "new bundle master");
    // A stale WAL of the old copy must not be replayed into the new one.
    std::ofstream(device("velmo.sqlite").string() + "-wal") << "stale";
    setup();
    EXPECT_EQ(originOf(device("velmo.sqlite")), c.replaced ? "new bundle master" : "device");
    EXPECT_EQ(recordedVersion("velmo.sqlite"), c.replaced ? c.bundleVersion : 3);
    EXPECT_EQ(fs::exists(device("velmo.sqlite-wal")), !c.replaced);
    fs::remove(device("velmo.sqlite-wal"));
    fs::remove(device("velmo.sqlite"));
    platform::UserDefaults::standard().removeObject(device("velmo.sqlite").string());
  }
}

TEST_F(DVDatabaseManagerTest, UserCopyIsNeverReplaced) {
  setup();
  setOrigin(device("userdata.sqlite"), "device");
  makeDatabase(bundle / "userdata.sqlite", 99, "newer bundle user");
  setup();
  EXPECT_EQ(originOf(device("userdata.sqlite")), "device");
}

TEST_F(DVDatabaseManagerTest, DeletedMasterAndTextCopiesAreInstalledAgain) {
  setup();
  fs::remove(device("velmo.sqlite"));
  fs::remove(device("textresources.sqlite"));
  makeDatabase(bundle / "velmo.sqlite", 7, "rebuilt master");
  setup();
  EXPECT_EQ(originOf(device("velmo.sqlite")), "rebuilt master");
  EXPECT_EQ(originOf(device("textresources.sqlite")), "bundle text");
  EXPECT_EQ(recordedVersion("velmo.sqlite"), 7);
  EXPECT_EQ(recordedVersion("textresources.sqlite"), 1);
}

TEST_F(DVDatabaseManagerTest, InstallRules) {
  const fs::path source = bundle / "velmo.sqlite";
  const fs::path target = data.path() / "target.sqlite";
  const fs::path missing = bundle / "missing.sqlite";
  // Missing source, no destination: nothing to install.
  EXPECT_FALSE(manager.createAndCheckDatabaseFromPath(missing, target, false, false));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(manager.createAndCheckDatabaseFromPath(source, target, false, false));
  EXPECT_EQ(originOf(target), "bundle master");
  // An existing destination without update is kept, and reported as present.
  setOrigin(target, "device");
  EXPECT_TRUE(manager.createAndCheckDatabaseFromPath(source, target, false, false));
  EXPECT_EQ(originOf(target), "device");
  // Force replace copies over it; without a source the device copy is kept.
  EXPECT_FALSE(manager.createAndCheckDatabaseFromPath(missing, target, true, false));
  EXPECT_EQ(originOf(target), "device");
  EXPECT_TRUE(manager.createAndCheckDatabaseFromPath(source, target, true, false));
  EXPECT_EQ(originOf(target), "bundle master");
}

// Several starts at once on a folder without the database: one copy is put in place and every caller
// ends with that one file, never another copy renamed over one already in use.
TEST_F(DVDatabaseManagerTest, ConcurrentCreationsPutOneCopyInPlace) {
  constexpr int kCallers = 8;
  for (int round = 0; round < 5; ++round) {
    const fs::path target = data.path() / ("created" + std::to_string(round) + ".sqlite");
    std::atomic<int> ready{0};
    std::vector<ino_t> seen(kCallers, 0);
    std::vector<int> results(kCallers, 0);  // not vector<bool>: its bits share words across threads
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] {
        ++ready;
        while (ready < kCallers) std::this_thread::yield();
        results[i] = manager.createAndCheckDatabaseFromPath(bundle / "velmo.sqlite", target, false, false) ? 1 : 0;
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0) seen[i] = info.st_ino;
      });
    }
    for (auto& caller : callers) caller.join();
    struct stat placed {};
    ASSERT_EQ(::stat(target.c_str(), &placed), 0);
    for (int i = 0; i < kCallers; ++i) {
      EXPECT_EQ(results[i], 1) << round << "/" << i;
      EXPECT_EQ(seen[i], placed.st_ino) << "caller " << i << " of round " << round << " saw another copy";
    }
    EXPECT_EQ(originOf(target), "bundle master");
  }
}

TEST_F(DVDatabaseManagerTest, DetectNewVersionReadsWithoutCreating) {
  EXPECT_EQ(manager.detectNewVersion(bundle / "velmo.sqlite"), 3);
  EXPECT_EQ(manager.detectNewVersion(bundle / "absent.sqlite"), 0);
  EXPECT_FALSE(fs::exists(bundle / "absent.sqlite"));
  std::ofstream(bundle / "garbage.sqlite") << "this is not a database, not even close to one.....";
  EXPECT_EQ(manager.detectNewVersion(bundle / "garbage.sqlite"), 0);
}

// The version as SQLite reports it, whether it is read from the file's header or asked of SQLite: in
// rollback mode, negative, with a journal beside the file, and in WAL mode with the newer value still in
// the WAL (another connection keeps it from being copied back).
TEST_F(DVDatabaseManagerTest, DetectNewVersionAgreesWithSqliteInEveryJournalMode) {
  auto exec = [](sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  struct Case {
    const char* name;
    const char* setUp;
    int expected;
  } cases[] = {
      {"rollback.sqlite", "CREATE TABLE t(a); PRAGMA user_version = 42;", 42},
      {"negative.sqlite", "CREATE TABLE t(a); PRAGMA user_version = -5;", -5},
      {"big.sqlite", "CREATE TABLE t(a); PRAGMA user_version = 305419896;", 305419896},
  };
  for (const auto& c : cases) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((bundle / c.name).c_str(), &db), SQLITE_OK);
    exec(db, c.setUp);
    sqlite3_close(db);
    EXPECT_EQ(manager.detectNewVersion(bundle / c.name), c.expected) << c.name;
  }
  // A journal file beside it: SQLite is asked (it ignores a journal that is not hot).
  std::ofstream(bundle / "rollback.sqlite-journal") << "";
  EXPECT_EQ(manager.detectNewVersion(bundle / "rollback.sqlite"), 42);

  sqlite3* writer = nullptr;
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((bundle / "wal.sqlite").c_str(), &writer), SQLITE_OK);
  exec(writer, "PRAGMA journal_mode = WAL; CREATE TABLE t(a); PRAGMA user_version = 3;");
  exec(writer, "PRAGMA wal_checkpoint(TRUNCATE);");
  ASSERT_EQ(sqlite3_open((bundle / "wal.sqlite").c_str(), &holder), SQLITE_OK);
  exec(holder, "SELECT count(*) FROM t;");
  exec(writer, "PRAGMA user_version = 8;");
  EXPECT_EQ(manager.detectNewVersion(bundle / "wal.sqlite"), 8);
  sqlite3_close(writer);
  sqlite3_close(holder);
}

TEST_F(DVDatabaseManagerTest, AccessBeforeSetupFailsLoudly) {
  platform::LogCapture log;
  EXPECT_EQ(manager.masterDataDatabase(), nullptr);
  EXPECT_EQ(manager.userDataDatabase(), nullptr);
  EXPECT_EQ(manager.textResourcesDatabase(), nullptr);
  EXPECT_EQ(manager.tempMasterDataDatabase(), nullptr);
  EXPECT_EQ(manager.masterDataDatabaseQueue(), nullptr);
  EXPECT_EQ(manager.userDataDataDatabaseQueue(), nullptr);
  EXPECT_EQ(manager.textResourcesDatabaseQueue(), nullptr);
  EXPECT_EQ(manager.tempMasterDataDatabaseQueue(), nullptr);
  EXPECT_FALSE(manager.createNewTempMasterDataDatabase());
  EXPECT_FALSE(manager.replaceMasterDataDatabaseWithNewTempMasterDataDatabase());
  EXPECT_TRUE(log.contains("asked for before set-up"));
  EXPECT_TRUE(fs::is_empty(data.path()) || !fs::exists(device("userdata.sqlite")));

  setup();
  EXPECT_NE(manager.userDataDataDatabaseQueue(), nullptr);
  manager.reset();
  EXPECT_EQ(manager.userDataDataDatabaseQueue(), nullptr);
}

TEST_F(DVDatabaseManagerTest, HoldersAtTheSameTimeGetTheirOwnConnections) {
  setup();
  auto first = manager.userDataDataDatabaseQueue();
  auto second = manager.userDataDataDatabaseQueue();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  markConnection(*first, "only_here");
  EXPECT_TRUE(isMarked(*first, "only_here"));
  EXPECT_FALSE(isMarked(*second, "only_here"));
  // A block may reach the same file again (a record loading a related record) on another connection.
  first->inDatabase([&](kit::DVDatabase&) {
    auto nested = manager.userDataDataDatabaseQueue();
    ASSERT_TRUE(nested);
    EXPECT_EQ(originIn(*nested), "bundle user");
  });
  // The user database runs in WAL mode; the master does not.
  first->inDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("PRAGMA journal_mode");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumnIndex(0), "wal");
  });
  manager.masterDataDatabaseQueue()->inDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("PRAGMA journal_mode");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumnIndex(0), "delete");
  });

  auto connection = manager.textResourcesDatabase();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->isOpen());
  EXPECT_EQ(connection->databasePath(), device("textresources.sqlite").string());
  ASSERT_TRUE(connection->open());
  EXPECT_EQ(connection->userVersion(), 1);
}

TEST_F(DVDatabaseManagerTest, AConnectionLetGoIsLentAgainWithItsSettings) {
  setup();
  sqlite3* handle = nullptr;
  {
    auto queue = manager.userDataDataDatabaseQueue();
    ASSERT_TRUE(queue);
    queue->inDatabase([&](kit::DVDatabase& db) { handle = db.sqliteHandle(); });
    markConnection(*queue, "lent_before");
  }
  auto again = manager.userDataDataDatabaseQueue();
  ASSERT_TRUE(again);
  again->inDatabase([&](kit::DVDatabase& db) {
    EXPECT_EQ(db.sqliteHandle(), handle);
    EXPECT_TRUE(hasTempTable(db, "lent_before"));
    EXPECT_EQ(db.busyTimeout(), kit::DVDatabase::kDefaultBusyTimeoutSeconds);
    auto rows = db.executeQuery("PRAGMA synchronous");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumnIndex(0), 1);  // NORMAL: the WAL is synced at checkpoints, not per commit
  });
  // A block that left a transaction open never hands it on: the queue rolled it back.
  again->inDatabase([](kit::DVDatabase& db) { ASSERT_TRUE(db.beginTransaction()); });
  again.reset();
  manager.userDataDataDatabaseQueue()->inDatabase([](kit::DVDatabase& db) { EXPECT_FALSE(db.isInTransaction()); });
}

// About `pages` pages of the user database's log in one commit.
void writeLogPages(kit::DVDatabaseManager& manager, int pages) {
  auto queue = manager.userDataDataDatabaseQueue();
  ASSERT_TRUE(queue);
  queue->inDatabase([&](kit::DVDatabase& db) {
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE IF NOT EXISTS filler (payload BLOB)"));
    ASSERT_TRUE(db.beginTransaction());
    for (int i = 0; i < pages; ++i) ASSERT_TRUE(db.executeUpdate("INSERT INTO filler VALUES (zeroblob(4000))"));
    ASSERT_TRUE(db.commit());
  });
}

std::uintmax_t logFileSize(kit::DVDatabaseManager& manager) {
  std::error_code ec;
  const auto size = fs::file_size(manager.userDataDatabasePath().string() + "-wal", ec);
  return ec ? 0 : size;
}

int fillerRows(kit::DVDatabaseManager& manager) {
  manager.dropIdleConnections();
  return manager.userDataDataDatabaseQueue()->withDatabase([](kit::DVDatabase& db) {
    auto r = db.executeQuery("SELECT count(*) FROM filler");
    return r && r->next() ? r->intForColumnIndex(0) : -1;
  });
}

TEST_F(DVDatabaseManagerTest, ACommitThatFillsTheLogLeavesTheCopyBackToTheEndOfTheRun) {
  setup();
  manager.setLogCheckpointIdleDelay(std::chrono::hours(1));
  writeLogPages(manager, 10);
  EXPECT_FALSE(manager.hasPendingLogCheckpoint());
  writeLogPages(manager, 450);
  // The commit that crossed the mark did not sync the disk twice for the copy: it is pending.
  EXPECT_TRUE(manager.hasPendingLogCheckpoint());
  EXPECT_EQ(manager.logCheckpointCount(), 0u);
  manager.checkpointPendingLog();
  EXPECT_FALSE(manager.hasPendingLogCheckpoint());
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  // The log is emptied as well: the next process has none to read through.
  EXPECT_EQ(logFileSize(manager), 0u);
  manager.checkpointPendingLog();  // nothing pending: nothing done
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  // The rows are all there for a new connection, and a new commit starts a new log.
  EXPECT_EQ(fillerRows(manager), 460);
  writeLogPages(manager, 1);
  EXPECT_GT(logFileSize(manager), 0u);
  EXPECT_EQ(fillerRows(manager), 461);
}

// A small log costs the next process less to read again than the copy's disk syncs cost now.
TEST_F(DVDatabaseManagerTest, AtTheEndOfARunASmallLogIsLeftForTheNextProcess) {
  setup();
  manager.setLogCheckpointIdleDelay(std::chrono::hours(1));
  writeLogPages(manager, 150);
  ASSERT_TRUE(manager.hasPendingLogCheckpoint());
  manager.checkpointPendingLog();
  EXPECT_EQ(manager.logCheckpointCount(), 0u);
  EXPECT_GT(logFileSize(manager), 0u);
  EXPECT_EQ(fillerRows(manager), 150);
}

// Sixteen paging commands' worth of log is not left for every later start to read again: the end of the
// run copies it back and empties it.
TEST_F(DVDatabaseManagerTest, AtTheEndOfARunTheLogOfSomeSixteenCommandsIsCopiedBack) {
  setup();
  manager.setLogCheckpointIdleDelay(std::chrono::hours(1));
  writeLogPages(manager, 250);
  ASSERT_TRUE(manager.hasPendingLogCheckpoint());
  manager.checkpointPendingLog();
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  EXPECT_EQ(logFileSize(manager), 0u);
  EXPECT_EQ(fillerRows(manager), 250);
}

// Another connection reading an older state keeps the log it reads: the end of the run copies what it
// can and leaves the log instead of waiting for that reader.
TEST_F(DVDatabaseManagerTest, AReaderOfTheLogKeepsItAtTheEndOfARun) {
  setup();
  manager.setLogCheckpointIdleDelay(std::chrono::hours(1));
  writeLogPages(manager, 10);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(manager.userDataDatabasePath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM filler;", nullptr, nullptr, nullptr), SQLITE_OK);
  writeLogPages(manager, 450);
  manager.checkpointPendingLog();
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  EXPECT_GT(logFileSize(manager), 0u);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT count(*) FROM filler", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 10) << "the reader still sees its state";
  sqlite3_finalize(count);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  EXPECT_EQ(fillerRows(manager), 460);
}

// A short-lived program: the commit that fills the log starts no thread to copy it while idle; the end
// of the run still copies it back.
TEST_F(DVDatabaseManagerTest, WithoutTheIdleCopyAFullLogWaitsForTheEndOfTheRun) {
  setup();
  manager.setLogCheckpointWhenIdle(false);
  manager.setLogCheckpointIdleDelay(std::chrono::milliseconds(1));
  writeLogPages(manager, 150);
  EXPECT_TRUE(manager.hasPendingLogCheckpoint());
  EXPECT_FALSE(manager.threadStarted());
  writeLogPages(manager, 300);
  EXPECT_FALSE(manager.threadStarted());
  EXPECT_EQ(manager.logCheckpointCount(), 0u);
  manager.checkpointPendingLog();
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  EXPECT_EQ(logFileSize(manager), 0u);
  EXPECT_EQ(fillerRows(manager), 450);
}

TEST_F(DVDatabaseManagerTest, AFileLeftAloneHasItsLogCopiedBackByTheManagersThread) {
  setup();
  manager.setLogCheckpointIdleDelay(std::chrono::milliseconds(1));
  writeLogPages(manager, 150);
  // Waits for the event, bounded generously; it is not a measure of speed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
  while ((manager.hasPendingLogCheckpoint() || manager.logCheckpointCount() == 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(manager.hasPendingLogCheckpoint());
  EXPECT_EQ(manager.logCheckpointCount(), 1u);
  // The connection it used went back to the pool and is lent as before.
  auto queue = manager.userDataDataDatabaseQueue();
  ASSERT_TRUE(queue);
  EXPECT_TRUE(queue->withDatabase([](kit::DVDatabase& db) { return db.tableExists("filler"); }));
}

TEST_F(DVDatabaseManagerTest, ReplacingTheMasterDropsItsConnections) {
  setup();
  ASSERT_TRUE(manager.createNewTempMasterDataDatabase());
  manager.tempMasterDataDatabaseQueue()->inDatabase(
      [](kit::DVDatabase& db) { ASSERT_TRUE(db.executeUpdate("INSERT INTO marker (origin) VALUES ('downloaded')")); });

  auto idle = manager.masterDataDatabaseQueue();
  auto lent = manager.masterDataDatabaseQueue();
  ASSERT_TRUE(idle && lent);
  markConnection(*idle, "idle_one");
  markConnection(*lent, "lent_one");
  idle.reset();  // back in the pool

  ASSERT_TRUE(manager.replaceMasterDataDatabaseWithNewTempMasterDataDatabase());
  auto fresh = manager.masterDataDatabaseQueue();
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(isMarked(*fresh, "idle_one"));
  EXPECT_EQ(originIn(*fresh), "downloaded");
  // A connection lent across the swap keeps reading the file it opened until it is let go...
  EXPECT_EQ(originIn(*lent), "bundle master");
  lent.reset();
  fresh.reset();
  // ...and is then closed instead of pooled.
  auto later = manager.masterDataDatabaseQueue();
  EXPECT_FALSE(isMarked(*later, "lent_one"));
  EXPECT_EQ(originIn(*later), "downloaded");
}

TEST_F(DVDatabaseManagerTest, InstallingAFileOverAnotherDropsItsConnections) {
  setup();
  markConnection(*manager.textResourcesDatabaseQueue(), "pooled_text");
  ASSERT_TRUE(isMarked(*manager.textResourcesDatabaseQueue(), "pooled_text"));
  makeDatabase(bundle / "textresources.sqlite", 2, "bundle text 2");
  ASSERT_TRUE(manager.createAndCheckDatabaseFromPath(bundle / "textresources.sqlite", device("textresources.sqlite"),
                                                     true, false));
  auto queue = manager.textResourcesDatabaseQueue();
  EXPECT_FALSE(isMarked(*queue, "pooled_text"));
  EXPECT_EQ(originIn(*queue), "bundle text 2");

  // After a reset nothing pooled survives into the next set-up.
  markConnection(*queue, "before_reset");
  queue.reset();
  manager.reset();
  setup();
  EXPECT_FALSE(isMarked(*manager.textResourcesDatabaseQueue(), "before_reset"));
}

TEST_F(DVDatabaseManagerTest, ThreadsWritingAtOnceAllCommit) {
  setup();
  manager.userDataDataDatabaseQueue()->inDatabase(
      [](kit::DVDatabase& db) { ASSERT_TRUE(db.executeUpdate("CREATE TABLE counts (thread INTEGER, n INTEGER)")); });
  constexpr int kThreads = 4, kWrites = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int n = 0; n < kWrites; ++n) {
        auto queue = manager.userDataDataDatabaseQueue();
        EXPECT_TRUE(queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
          rollback = !db.executeUpdate("INSERT INTO counts VALUES (?, ?)", kit::DVSqlArguments{t, n});
        }));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(manager.userDataDataDatabaseQueue()->withDatabase([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT count(*) FROM counts");
    return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
  }),
            kThreads * kWrites);
}

TEST_F(DVDatabaseManagerTest, TempMasterCopyReportsAStatementThatFails) {
  setup();
  {
    // A freed page taken by a later index puts the index before its table in storage order, so the
    // copy's index statement runs before its table exists.
    kit::DVDatabase master(device("velmo.sqlite"));
    ASSERT_TRUE(master.open());
    for (const char* sql : {"CREATE TABLE zz_a (x)", "CREATE TABLE zz_b (y)", "DROP TABLE zz_a",
                            "CREATE INDEX zz_i ON zz_b (y)"})
      ASSERT_TRUE(master.executeUpdate(sql)) << sql;
  }
  platform::LogCapture log;
  EXPECT_FALSE(manager.createNewTempMasterDataDatabase());
}

TEST_F(DVDatabaseManagerTest, TempMasterCopyAndSwap) {
  setup();
  platform::LogCapture log;
  EXPECT_FALSE(manager.replaceMasterDataDatabaseWithNewTempMasterDataDatabase());
  EXPECT_EQ(originOf(device("velmo.sqlite")), "bundle master");

  const auto statements = manager.getCreateStatements();
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_NE(statements.back().find("CREATE VIEW"), std::string::npos);  // views after their tables

  std::ofstream(device("temp_velmo.sqlite")) << "old temp";
  ASSERT_TRUE(manager.createNewTempMasterDataDatabase());
  EXPECT_EQ(originOf(device("temp_velmo.sqlite")), "<empty>");  // the schema, no rows
  {
    kit::DVDatabase temp(device("temp_velmo.sqlite"));
    ASSERT_TRUE(temp.openReadOnly());
    auto rows = temp.executeQuery("SELECT COUNT(*) FROM sqlite_master");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumnIndex(0), 3);
  }
  EXPECT_TRUE(manager.replaceMasterDataDatabaseWithNewTempMasterDataDatabase());
  EXPECT_EQ(originOf(device("velmo.sqlite")), "<empty>");
  EXPECT_FALSE(fs::exists(device("temp_velmo.sqlite")));
  EXPECT_FALSE(fs::exists(device("backup_velmo.sqlite")));
  EXPECT_FALSE(log.contains("ERROR:"));
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct LeasedFile {
  const char* name;
  std::shared_ptr<kit::DVDatabaseQueue> (kit::DVDatabaseManager::*queue)();
};
const LeasedFile kLeasedFiles[] = {{"velmo.sqlite", &kit::DVDatabaseManager::masterDataDatabaseQueue},
                                   {"textresources.sqlite", &kit::DVDatabaseManager::textResourcesDatabaseQueue}};

// Connections of the master and text files keep their read between lendings; a writer of the file,
// through the manager or from outside it (another process), still gets through at once, and the next
// reads see what it wrote.
TEST_F(DVDatabaseManagerTest, WritersGetPastConnectionsKeepingTheirReads) {
  setup();
  int round = 0;
  for (const auto& file : kLeasedFiles) {
    for (bool outside : {false, true}) {
      SCOPED_TRACE(std::string(file.name) + (outside ? " from outside" : " through the manager"));
      auto lend = [&] { return (manager.*file.queue)(); };
      // One connection back in the pool and one its holder keeps, both after a read. (The last round's
      // writer had to wait: for a moment after that a connection may not keep its read, either of the two.)
      std::shared_ptr<kit::DVDatabaseQueue> kept, pooled;
      const auto waitFrom = std::chrono::steady_clock::now();
      while (!(kept && kept->hasHeldRead() && pooled->hasHeldRead()) &&
             secondsSince(waitFrom) < testsupport::kPatienceSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kept = lend();
        pooled = lend();
        ASSERT_TRUE(kept && pooled);
        originIn(*kept);
        originIn(*pooled);
      }
      ASSERT_TRUE(kept->hasHeldRead());
      ASSERT_TRUE(pooled->hasHeldRead());
      pooled.reset();

      const std::string origin = "written " + std::to_string(++round);
      const auto start = std::chrono::steady_clock::now();
      if (outside) {
        kit::DVDatabase raw(device(file.name));
        ASSERT_TRUE(raw.open());
        EXPECT_TRUE(raw.executeUpdate("UPDATE marker SET origin = ?", {origin}));
      } else {
        lend()->inDatabase(
            [&](kit::DVDatabase& db) { EXPECT_TRUE(db.executeUpdate("UPDATE marker SET origin = ?", {origin})); });
      }
      EXPECT_LT(secondsSince(start), 5.0);  // well under the busy time-out of 10 s
      EXPECT_EQ(originIn(*lend()), origin);
      EXPECT_EQ(originIn(*kept), origin);
    }
  }
}

// A block reading the master may call code that writes it through another connection: the block's
// kept read gives way instead of making that writer wait out its time-out.
TEST_F(DVDatabaseManagerTest, AWriteFromInsideAReadingBlockDoesNotWait) {
  setup();
  // The block must hold its read. A new round of leases begins only once the set-up's leases have
  // ended, which a slow machine (a sanitizer) may not have done yet: then the block is lent again.
  bool written = false;
  double seconds = 0;
  const auto firstAttempt = std::chrono::steady_clock::now();
  for (int attempt = 0; !written && secondsSince(firstAttempt) < testsupport::kPatienceSeconds; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    manager.masterDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      {
        auto rows = db.executeQuery("SELECT origin FROM marker");
        ASSERT_TRUE(rows && rows->next());
      }
      if (!db.hasHeldRead()) return;
      manager.masterDataDatabaseQueue()->inDatabase(
          [](kit::DVDatabase& inner) { EXPECT_TRUE(inner.executeUpdate("UPDATE marker SET origin = 'nested'")); });
      written = true;
    });
    seconds = secondsSince(start);
  }
  ASSERT_TRUE(written) << "no lending held its read";
  EXPECT_LT(seconds, 5.0);  // well under the busy time-out of 10 s
  EXPECT_EQ(originIn(*manager.masterDataDatabaseQueue()), "nested");
}

// Another process replaces the master by renaming a new file over it. The manager's connections are to
// the old file; a new lending sees the new one as soon as the read leases of the moment end (a few tens
// of milliseconds), while a connection kept across the swap reads the old file until it is let go.
TEST_F(DVDatabaseManagerTest, AFileRenamedOverTheMasterBehindTheManagerIsSeen) {
  setup();
  auto kept = manager.masterDataDatabaseQueue();
  EXPECT_EQ(originIn(*kept), "bundle master");
  EXPECT_EQ(originIn(*manager.masterDataDatabaseQueue()), "bundle master");  // one more, now pooled

  makeDatabase(data.path() / "incoming.sqlite", 7, "renamed over it");
  fs::rename(data.path() / "incoming.sqlite", device("velmo.sqlite"));
  const auto start = std::chrono::steady_clock::now();
  std::string seen;
  // Seen once the pooled connection's lease ends (milliseconds); the bound only keeps a broken build
  // from hanging.
  while ((seen = originIn(*manager.masterDataDatabaseQueue())) != "renamed over it" &&
         secondsSince(start) < testsupport::kPatienceSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(seen, "renamed over it");
  EXPECT_EQ(originIn(*kept), "bundle master");
  // Let go, it may serve the rest of its lease; after that it is reopened on the new file.
  kept.reset();
  const auto letGo = std::chrono::steady_clock::now();
  while (originIn(*manager.masterDataDatabaseQueue()) != "renamed over it" &&
         secondsSince(letGo) < testsupport::kPatienceSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(originIn(*manager.masterDataDatabaseQueue()), "renamed over it");
}

// Readers on several threads, a writer through the manager and one from outside it, all at once on the
// master: every write commits and every read succeeds.
TEST_F(DVDatabaseManagerTest, ReadersAndWritersOfTheMasterAtOnceAllSucceed) {
  setup();
  std::atomic<bool> writing{true};
  std::atomic<int> failedReads{0}, reads{0};
  auto reader = [&] {
    while (writing.load()) {
      const std::string origin = originIn(*manager.masterDataDatabaseQueue());
      if (origin.rfind("bundle", 0) != 0 && origin.rfind("write", 0) != 0) ++failedReads;
      ++reads;
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) readers.emplace_back(reader);
  std::atomic<int> committed{0};
  auto throughManager = [&] {
    for (int i = 0; i < 20; ++i) {
      manager.masterDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
        if (db.executeUpdate("UPDATE marker SET origin = ?", {"write m" + std::to_string(i)})) ++committed;
      });
    }
  };
  auto outside = [&] {
    kit::DVDatabase raw(device("velmo.sqlite"));
    if (!raw.open()) return;
    for (int i = 0; i < 20; ++i) {
      if (raw.executeUpdate("UPDATE marker SET origin = ?", {"write o" + std::to_string(i)})) ++committed;
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::thread first(throughManager), second(outside);
  first.join();
  second.join();
  writing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(committed.load(), 40);
  EXPECT_EQ(failedReads.load(), 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_LT(secondsSince(start), 9.0);
}

TEST(DVDatabaseManagerSharedTest, OneInstanceAndUnitTestFolder) {
  EXPECT_EQ(&kit::DVDatabaseManager::sharedDatabaseManager(), &kit::DVDatabaseManager::sharedDatabaseManager());
  EXPECT_EQ(kit::DVDatabaseManager::unitTestsDocumentsDirectory(), fs::temp_directory_path());
  testsupport::ScopedDataDir data;
  EXPECT_EQ(kit::DVDatabaseManager::applicationDocumentsDirectory(), data.path());
}

}  // namespace

namespace {

// A rebuild keeps the damaged file beside the new one together with its log, so that rows committed to
// the log only are still there to read; a source that is no whole database is never put in place.
TEST_F(DVDatabaseManagerTest, ARebuildKeepsTheOldFileWithItsLogAndPutsOnlyACheckedCopyInPlace) {
  const fs::path target = data.path() / "user.sqlite";
  makeDatabase(target, 8, "device");
  {
    // A committed row left in the log, as a run leaves it for the next one.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(target.c_str(), &db), SQLITE_OK);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; UPDATE marker SET origin = 'in the log'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_TRUE(fs::exists(target.string() + "-wal"));
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data.path()))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) names.push_back(entry.path().filename());
    return names;
  };

  const fs::path garbage = bundle / "garbage.sqlite";
  std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5a');
  const auto refused = manager.rebuildDamagedDatabase(garbage, target);
  EXPECT_EQ(refused.failure, kit::DatabaseFailure::Damaged) << refused.message;
  EXPECT_TRUE(refused.keptAs.empty());
  EXPECT_EQ(originOf(target), "in the log") << "left as it was";
  EXPECT_TRUE(leftovers().empty());

  const auto rebuilt = manager.rebuildDamagedDatabase(bundle / "userdata.sqlite", target);
  ASSERT_EQ(rebuilt.failure, kit::DatabaseFailure::None) << rebuilt.message;
  EXPECT_EQ(originOf(target), "bundle user");
  EXPECT_EQ(manager.detectNewVersion(target), 4);
  EXPECT_FALSE(fs::exists(target.string() + "-wal")) << "the log went with the old file";
  ASSERT_EQ(rebuilt.keptAs.parent_path(), target.parent_path());
  EXPECT_EQ(rebuilt.keptAs.filename().string().rfind("user.sqlite.damaged-", 0), 0u) << rebuilt.keptAs;
  EXPECT_TRUE(fs::exists(rebuilt.keptAs.string() + "-wal"));
  EXPECT_EQ(originOf(rebuilt.keptAs), "in the log");
  EXPECT_TRUE(leftovers().empty());
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The kinds of SQLite's results: only a damaged file or one of another shape may be rebuilt; a full or
// unwritable disk and a lock are said as what they are.
TEST(DatabaseFailure, SQLiteResultsAreToldApart) {
  const struct {
    int code;
    kit::DatabaseFailure kind;
  } cases[] = {
      {SQLITE_OK, kit::DatabaseFailure::None},
      {SQLITE_DONE, kit::DatabaseFailure::None},
      {SQLITE_FULL, kit::DatabaseFailure::StorageFull},
      {SQLITE_IOERR, kit::DatabaseFailure::StorageUnwritable},
      {SQLITE_IOERR_WRITE, kit::DatabaseFailure::StorageUnwritable},
      {SQLITE_IOERR_SHMSIZE, kit::DatabaseFailure::StorageUnwritable},
      {SQLITE_READONLY, kit::DatabaseFailure::StorageUnwritable},
      {SQLITE_CANTOPEN, kit::DatabaseFailure::StorageUnwritable},
      {SQLITE_BUSY, kit::DatabaseFailure::Locked},
      {SQLITE_LOCKED, kit::DatabaseFailure::Locked},
      {SQLITE_CORRUPT, kit::DatabaseFailure::Damaged},
      {SQLITE_NOTADB, kit::DatabaseFailure::Damaged},
      {SQLITE_ERROR, kit::DatabaseFailure::Unfit},
      {SQLITE_NOMEM, kit::DatabaseFailure::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(kit::databaseFailureOf(c.code), c.kind);
  }
  EXPECT_FALSE(kit::isDamage(kit::DatabaseFailure::StorageFull));
  EXPECT_FALSE(kit::isDamage(kit::DatabaseFailure::Locked));
  EXPECT_TRUE(kit::isStorageFailure(kit::DatabaseFailure::StorageUnwritable));
}

}  // namespace
