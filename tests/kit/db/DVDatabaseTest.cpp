/*
 * Runs DVDatabase and DVDatabaseQueue against real SQLite files in a temporary directory. A
 * fixture opens a fresh database with an untyped table t. The DVDatabase tests bind values and
 * read them back through result sets, and check how binding mismatches, failed statements,
 * closing, held reads and busy hooks behave. The queue tests cover commit and rollback of
 * transaction blocks and refusal of reentrant calls. They also open two queues on one file, in
 * both WAL and DELETE journal modes: a reader sees only committed state, and a second writer waits
 * for the lock instead of failing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVDatabaseQueue.h"
#include "platform/Log.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"

namespace {

// Returns -1 when the query fails or yields no row, so a missing table can be told apart from an
// empty one (0). The table name is concatenated into the SQL, so callers pass only fixed names.
int countRows(kit::DVDatabase& db, const std::string& table) {
  auto rows = db.executeQuery("SELECT COUNT(*) FROM " + table);
  return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
}

// Members are built in declaration order, so dir exists before db opens a file inside it, and db
// is destroyed before dir.
class DVDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open());
    // No declared type: every value keeps the storage class it was bound with.
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY, v, n)"));
  }
  testsupport::TempDir dir;
  kit::DVDatabase db{dir / "test.sqlite"};
};

// One round-trip case: a value to bind and the storage class SQLite's typeof() must then report
// for column v.
struct RoundTrip {
  const char* name;
  kit::DVSqlValue value;
  const char* storedType;  // SQLite's typeof()
};

TEST_F(DVDatabaseTest, BoundValuesComeBackWithTheirStorageClass) {
  // The .25 fraction checks that a date keeps sub-second precision, since it is stored as a real
  // rather than an integer.
  const kit::DVDate date = *kit::DVDateFromSeconds(1700000000.25);
  // The cases reach both ends of int64, and tell an empty blob or empty text apart from NULL. They
  // put zero bytes inside a blob and put quotes and multi-byte UTF-8 in text, none of which may
  // alter the stored value.
  const RoundTrip cases[] = {
      {"null", kit::DVSqlValue(), "null"},
      {"empty blob", kit::DVSqlValue(kit::DVBlob{}), "blob"},
      {"blob", kit::DVSqlValue(kit::DVBlob{0x00, 0xff, 0x10, 0x00}), "blob"},
      {"date", kit::DVSqlValue(date), "real"},
      {"true", kit::DVSqlValue(true), "integer"},
      {"false", kit::DVSqlValue(false), "integer"},
      {"int64 max", kit::DVSqlValue(std::numeric_limits<std::int64_t>::max()), "integer"},
      {"int64 min", kit::DVSqlValue(std::numeric_limits<std::int64_t>::min()), "integer"},
      {"double", kit::DVSqlValue(-1234.5678), "real"},
      {"utf8 text", kit::DVSqlValue("Zürich – 東京 🚲 'quoted' \"x\""), "text"},
      {"empty text", kit::DVSqlValue(""), "text"},
      {"empty optional", kit::DVSqlValue(std::optional<std::string>()), "null"},
      {"null c string", kit::DVSqlValue(static_cast<const char*>(nullptr)), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the table each round frees id 1 again, so the insert cannot clash with the previous
    // case's primary key.
    ASSERT_TRUE(db.executeUpdate("DELETE FROM t"));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {1, c.value}));
    auto rows = db.executeQuery("SELECT v, typeof(v) AS kind FROM t WHERE id = ?", {1});
    ASSERT_TRUE(rows);
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->stringForColumn("kind"), c.storedType);
    EXPECT_EQ(rows->valueForColumn("v"), c.value);
    // Exactly one row must come back per case.
    EXPECT_FALSE(rows->next());
  }
}

TEST_F(DVDatabaseTest, TypedReadersConvertAndTreatNullAsZeroOrAbsent) {
  const kit::DVDate date = *kit::DVDateFromSeconds(1234567890.5);
  // Keys in the parameter map carry no ':' prefix while the SQL placeholders do, and nullptr binds
  // as NULL.
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v, n) VALUES (:id, :v, :n)",
                               kit::DVSqlParameters{{"id", 1}, {"v", date}, {"n", nullptr}}));
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v, n) VALUES (?, ?, ?)", {2, kit::DVBlob{}, true}));
  auto rows = db.executeQuery("SELECT * FROM t ORDER BY id");
  ASSERT_TRUE(rows && rows->next());
  EXPECT_EQ(rows->dateForColumn("v"), date);
  // The date is stored as a real number of seconds, so the plain double reader gets the same
  // 1234567890.5 back.
  EXPECT_DOUBLE_EQ(rows->doubleForColumn("v"), 1234567890.5);
  EXPECT_TRUE(rows->columnIsNull("n"));
  EXPECT_EQ(rows->stringForColumn("n"), std::nullopt);
  EXPECT_EQ(rows->dataForColumn("n"), std::nullopt);
  EXPECT_EQ(rows->dateForColumn("n"), std::nullopt);
  // For NULL, numeric and bool readers give 0 or false, while optional readers give nullopt.
  EXPECT_EQ(rows->intForColumn("n"), 0);
  EXPECT_EQ(rows->longForColumn("n"), 0);
  EXPECT_FALSE(rows->boolForColumn("n"));
  EXPECT_DOUBLE_EQ(rows->doubleForColumn("n"), 0.0);

  ASSERT_TRUE(rows->next());
  EXPECT_FALSE(rows->columnIsNull("v"));
  EXPECT_EQ(rows->dataForColumn("v"), kit::DVBlob{});  // an empty blob is not NULL
  EXPECT_TRUE(rows->boolForColumn("n"));
  EXPECT_FALSE(rows->next());
  // Once the rows are exhausted, further next() calls keep returning false rather than starting
  // over.
  EXPECT_FALSE(rows->next());
}

TEST_F(DVDatabaseTest, ColumnsAreFoundByNameIgnoringCaseAndUnknownNamesReadAsNothing) {
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {7, "seven"}));
  auto rows = db.executeQuery("SELECT id, v AS TheValue FROM t");
  ASSERT_TRUE(rows && rows->next());
  EXPECT_EQ(rows->intForColumn("ID"), 7);
  EXPECT_EQ(rows->stringForColumn("thevalue"), "seven");
  EXPECT_EQ(rows->columnIndexForName("THEVALUE"), 1);
  // The name is reported with the alias's own spelling, though lookups ignore case.
  EXPECT_EQ(rows->columnNameForIndex(1), "TheValue");

  // Unknown names read as 0, nullopt or NULL and are logged. Out-of-range indexes (9, -1) also
  // read as nothing.
  platform::LogCapture log;
  EXPECT_EQ(rows->intForColumn("missing"), 0);
  EXPECT_EQ(rows->stringForColumn("missing"), std::nullopt);
  EXPECT_EQ(rows->dataForColumn("missing"), std::nullopt);
  EXPECT_TRUE(rows->columnIsNull("missing"));
  EXPECT_TRUE(log.contains("could not find the column named 'missing'"));
  EXPECT_EQ(rows->intForColumnIndex(9), 0);
  EXPECT_EQ(rows->stringForColumnIndex(-1), std::nullopt);
}

// Lookups in any order, repeated, and of a name two columns share (the first one wins), on every row.
TEST_F(DVDatabaseTest, ColumnLookupsInAnyOrderFindTheFirstColumnOfTheName) {
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v, n) VALUES (1, 'a', 10), (2, 'b', 20)"));
  // Column indexes are id 0, v 1, n 2, V 3, N 4. V and N match v and n when case is ignored, so
  // they must resolve to the earlier columns 1 and 2.
  auto rows = db.executeQuery("SELECT id, v, n, n * 2 AS V, id AS N FROM t ORDER BY id");
  ASSERT_TRUE(rows);
  for (int id = 1; id <= 2; ++id) {
    ASSERT_TRUE(rows->next());
    // The order mixes first lookups with repeats and the duplicate spellings, so the result cannot
    // depend on which name was resolved first.
    const char* order[] = {"n", "id", "V", "n", "v", "ID", "N"};
    const int expected[] = {2, 0, 1, 2, 1, 0, 2};
    for (std::size_t i = 0; i < std::size(order); ++i) {
      SCOPED_TRACE(order[i]);
      EXPECT_EQ(rows->columnIndexForName(order[i]), expected[i]);
    }
    EXPECT_EQ(rows->stringForColumn("v"), id == 1 ? "a" : "b");
    // On row 2, "n" gives 20 (index 2, the real n), not 2 (the aliased id in column N).
    EXPECT_EQ(rows->intForColumn("n"), id * 10);
  }
}

// Each case mismatches the placeholders in count or kind. The call must fail before running, leave
// an error code and message, and insert nothing.
TEST_F(DVDatabaseTest, BindingMismatchesFailWithoutRunning) {
  struct Case {
    const char* name;
    std::function<bool()> run;
  };
  const Case cases[] = {
      {"too few positional", [&] { return db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {1}); }},
      {"too many positional", [&] { return db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {1, 2, 3}); }},
      {"arguments without placeholders", [&] { return db.executeUpdate("INSERT INTO t (id) VALUES (5)", {1}); }},
      {"missing named",
       [&] { return db.executeUpdate("INSERT INTO t (id, v) VALUES (:id, :v)", kit::DVSqlParameters{{"id", 1}}); }},
      {"named for positional", [&] { return db.executeUpdate("INSERT INTO t (id) VALUES (?)", kit::DVSqlParameters{{"id", 1}}); }},
      {"query with too few", [&] { return db.executeQuery("SELECT * FROM t WHERE id = ? AND v = ?", {1}) != nullptr; }},
  };
  platform::LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.run());
    // The error is read before countRows runs, because the later successful query resets it (as
    // the last two lines of this test show).
    EXPECT_NE(db.lastErrorCode(), 0);
    EXPECT_FALSE(db.lastErrorMessage().empty());
    EXPECT_EQ(countRows(db, "t"), 0);
  }
  EXPECT_TRUE(log.contains("DB Error:"));
  // Extra named values are simply not used.
  EXPECT_TRUE(db.executeUpdate("INSERT INTO t (id) VALUES (:id)", kit::DVSqlParameters{{"id", 1}, {"unused", 2}}));
  // A successful statement clears the error code back to 0.
  EXPECT_EQ(db.lastErrorCode(), 0);
}

TEST_F(DVDatabaseTest, FailedStatementsReportAndTheConnectionStaysUsable) {
  platform::LogCapture log;
  EXPECT_EQ(db.executeQuery("SELECT * FROM nowhere"), nullptr);
  EXPECT_NE(db.lastErrorMessage().find("no such table"), std::string::npos);
  EXPECT_TRUE(log.contains("DB Error: 1 \"no such table: nowhere\""));

  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {1, "a"}));
  // The second insert reuses the statement prepared for the first and fails on the primary key.
  // The next insert shows that this statement still works after the failure.
  EXPECT_FALSE(db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {1, "b"}));  // same cached statement
  EXPECT_NE(db.lastErrorMessage().find("UNIQUE"), std::string::npos);
  EXPECT_TRUE(db.executeUpdate("INSERT INTO t (id, v) VALUES (?, ?)", {2, "c"}));
  // lastInsertRowId and changes reflect only the last successful insert, not the failed one before
  // it.
  EXPECT_EQ(db.lastInsertRowId(), 2);
  EXPECT_EQ(db.changes(), 1);
  // The UNIQUE failure is no longer reported once a later statement has succeeded.
  EXPECT_FALSE(db.hadError());
  EXPECT_EQ(countRows(db, "t"), 2);
}

// Closing the connection ends any result set still open on it. The set then yields no row and
// reads as 0, and new statements fail or return null.
TEST_F(DVDatabaseTest, ResultSetsEndWhenTheConnectionCloses) {
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (id) VALUES (1), (2)"));
  auto rows = db.executeQuery("SELECT id FROM t");
  ASSERT_TRUE(rows && rows->next());
  EXPECT_TRUE(db.close());
  EXPECT_FALSE(rows->next());
  EXPECT_EQ(rows->intForColumn("id"), 0);
  EXPECT_FALSE(db.executeUpdate("INSERT INTO t (id) VALUES (3)"));
  EXPECT_EQ(db.executeQuery("SELECT 1"), nullptr);
}

TEST_F(DVDatabaseTest, UserVersionAndTableLookup) {
  // A newly created file starts at user version 0.
  EXPECT_EQ(db.userVersion(), 0);
  EXPECT_TRUE(db.setUserVersion(4));
  EXPECT_EQ(db.userVersion(), 4);
  EXPECT_TRUE(db.tableExists("T"));
  // A name carrying a quote and an SQL comment must not match any table.
  EXPECT_FALSE(db.tableExists("t' OR 1=1 --"));
}

// One way of writing to db, tried while a held read is active.
struct HeldReadWrite {
  const char* name;
  std::function<bool(kit::DVDatabase&)> write;
};

// A held read keeps the file's shared lock, so nothing may be written inside it: every way of writing
// ends it first, and the write is then committed on its own (another connection sees it and may write).
TEST_F(DVDatabaseTest, AHeldReadIsNoTransactionAndEndsBeforeAnyWrite) {
  ASSERT_TRUE(db.executeUpdate("INSERT INTO t (v) VALUES (0)"));
  kit::DVDatabase other(dir / "test.sqlite");
  ASSERT_TRUE(other.open());
  // A zero timeout makes other's write fail at once while db holds the shared lock, instead of
  // waiting. Logging is off because those failures are expected.
  other.setBusyTimeout(0);
  other.setLogsErrors(false);
  const HeldReadWrite cases[] = {
      {"update", [](kit::DVDatabase& d) { return d.executeUpdate("INSERT INTO t (v) VALUES (1)"); }},
      {"statement list",
       [](kit::DVDatabase& d) { return d.executeStatements("INSERT INTO t (v) VALUES (2); INSERT INTO t (v) VALUES (3)"); }},
      {"query that writes",
       [](kit::DVDatabase& d) {
         auto rows = d.executeQuery("INSERT INTO t (v) VALUES (4) RETURNING id");
         return rows && rows->next();
       }},
      {"write transaction",
       [](kit::DVDatabase& d) {
         return d.beginTransaction() && d.executeUpdate("INSERT INTO t (v) VALUES (5)") && d.commit();
       }},
      {"read transaction", [](kit::DVDatabase& d) { return d.beginDeferredTransaction() && d.commit(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.beginHeldRead());
    const int before = countRows(db, "t");  // takes the shared lock
    EXPECT_TRUE(db.hasHeldRead());
    EXPECT_FALSE(db.isInTransaction());
    EXPECT_FALSE(other.executeUpdate("INSERT INTO t (v) VALUES (99)"));  // cannot commit while it is held
    // Every kind of write returns true even with the read held, because the write ends the held
    // read first.
    EXPECT_TRUE(c.write(db));
    EXPECT_FALSE(db.hasHeldRead());
    EXPECT_FALSE(db.isInTransaction());
    // The other connection already sees the new rows, so the write was committed rather than left
    // pending inside the read.
    EXPECT_GE(countRows(other, "t"), before);
    EXPECT_EQ(countRows(other, "t"), countRows(db, "t"));
    EXPECT_TRUE(other.executeUpdate("INSERT INTO t (v) VALUES (99)"));
    // Removing the probe row keeps the v = 99 rows from piling up across rounds.
    EXPECT_TRUE(other.executeUpdate("DELETE FROM t WHERE v = 99"));
  }
  // Reads keep it; ending it lets writers in.
  ASSERT_TRUE(db.beginHeldRead());
  EXPECT_GT(countRows(db, "t"), 0);
  EXPECT_TRUE(db.tableExists("t"));
  EXPECT_TRUE(db.hasHeldRead());
  EXPECT_FALSE(other.executeUpdate("INSERT INTO t (v) VALUES (99)"));
  // Only after the held read ends may the other connection write.
  db.endHeldRead();
  EXPECT_TRUE(other.executeUpdate("INSERT INTO t (v) VALUES (99)"));
}

// The hook runs while the connection waits (and may free the lock it waits for); the time-out holds.
TEST_F(DVDatabaseTest, TheBusyHookRunsWhileWaitingWithinTheTimeout) {
  kit::DVDatabase blocker(dir / "test.sqlite");
  ASSERT_TRUE(blocker.open());
  // The blocker takes an exclusive lock, so every write attempt by db meets SQLITE_BUSY until the
  // blocker commits.
  ASSERT_TRUE(blocker.executeUpdate("BEGIN EXCLUSIVE TRANSACTION"));
  int calls = 0;
  db.setLogsErrors(false);
  db.setBusyHook([&](kit::DVDatabase& waiting) {
    EXPECT_EQ(&waiting, &db);
    ++calls;
  });
  // The lower bound of 0.15 s leaves slack for timer granularity on the 0.2 s timeout. The 5 s
  // upper bound only catches a wait that never ends.
  db.setBusyTimeout(0.2);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db.executeUpdate("INSERT INTO t (v) VALUES (1)"));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(db.lastErrorCode(), SQLITE_BUSY);
  // More than one call shows the hook runs repeatedly during the wait, not once.
  EXPECT_GT(calls, 1);
  EXPECT_GE(waited, 0.15);
  EXPECT_LT(waited, 5.0);

  ASSERT_TRUE(blocker.commit());
  // The hook now frees the lock itself by committing the blocker on the same thread. The insert
  // then succeeds under the default timeout, and the blocker is no longer in a transaction
  // afterwards.
  db.setBusyHook([&](kit::DVDatabase&) {
    if (blocker.isInTransaction()) blocker.commit();
  });
  db.setBusyTimeout(kit::DVDatabase::kDefaultBusyTimeoutSeconds);
  ASSERT_TRUE(blocker.executeUpdate("BEGIN EXCLUSIVE TRANSACTION"));
  EXPECT_TRUE(db.executeUpdate("INSERT INTO t (v) VALUES (2)"));
  EXPECT_FALSE(blocker.isInTransaction());
}

TEST(DVDatabaseOpenTest, NoPathIsPrivateInMemoryAndReadOnlyNeverCreates) {
  // Connections built without a path each get their own in-memory database, so a table made in one
  // is absent from the other.
  kit::DVDatabase first;
  kit::DVDatabase second;
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  ASSERT_TRUE(first.executeUpdate("CREATE TABLE x (a)"));
  EXPECT_FALSE(second.tableExists("x"));

  testsupport::TempDir dir;
  kit::DVDatabase missing(dir / "absent.sqlite");
  missing.setLogsErrors(false);
  // Both open modes fail on a missing file, and neither creates it.
  EXPECT_FALSE(missing.openReadOnly());
  EXPECT_FALSE(missing.openReadWriteExisting());
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.sqlite"));
}

TEST(DVDatabaseQueueTest, TransactionsCommitUnlessRolledBack) {
  testsupport::TempDir dir;
  auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "q.sqlite");
  ASSERT_TRUE(queue);
  queue->inDatabase([](kit::DVDatabase& db) { ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY)")); });

  // Setting rollback makes the call return false and undo both inserts, so the count stays 0.
  EXPECT_FALSE(queue->inTransactionWithResult([](kit::DVDatabase& db, bool& rollback) {
    EXPECT_TRUE(db.isInTransaction());
    db.executeUpdate("INSERT INTO t (id) VALUES (1)");
    db.executeUpdate("INSERT INTO t (id) VALUES (2)");
    rollback = true;
  }));
  EXPECT_EQ(queue->withDatabase([](kit::DVDatabase& db) { return countRows(db, "t"); }), 0);

  // Leaving rollback untouched commits: ids 3 and 4 are kept, giving 2 rows.
  queue->inTransaction([](kit::DVDatabase& db, bool&) { db.executeUpdate("INSERT INTO t (id) VALUES (3)"); });
  EXPECT_TRUE(queue->inTransactionWithResult(
      [](kit::DVDatabase& db, bool&) { db.executeUpdate("INSERT INTO t (id) VALUES (4)"); }));
  EXPECT_EQ(queue->withDatabase([](kit::DVDatabase& db) { return countRows(db, "t"); }), 2);

  // A block that leaves its own transaction open does not leak it into the next block.
  platform::LogCapture log;
  // The block's own transaction is left open. The queue logs this and ends it without keeping id
  // 5, so the next block sees no transaction and still 2 rows.
  queue->inDatabase([](kit::DVDatabase& db) {
    db.beginTransaction();
    db.executeUpdate("INSERT INTO t (id) VALUES (5)");
  });
  EXPECT_TRUE(log.contains("left a transaction open"));
  queue->inDatabase([](kit::DVDatabase& db) {
    EXPECT_FALSE(db.isInTransaction());
    EXPECT_EQ(countRows(db, "t"), 2);
  });
}

TEST(DVDatabaseQueueTest, ReentrantUseIsRefusedAndUnopenableQueuesAreNull) {
  testsupport::TempDir dir;
  auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "q.sqlite");
  ASSERT_TRUE(queue);
  platform::LogCapture log;
  bool innerRan = false;
  // The inner call on the same queue is refused and logged instead of running its block.
  queue->inDatabase([&](kit::DVDatabase&) { queue->inDatabase([&](kit::DVDatabase&) { innerRan = true; }); });
  EXPECT_FALSE(innerRan);
  EXPECT_TRUE(log.contains("called back into its own queue"));

  // A path in a missing folder yields a null queue, and so does a read-only queue on an absent
  // file.
  EXPECT_EQ(kit::DVDatabaseQueue::databaseQueueWithPath(dir / "no" / "such" / "folder.sqlite"), nullptr);
  EXPECT_EQ(kit::DVDatabaseQueue::databaseQueueWithPath(dir / "absent.sqlite", kit::DVDatabaseQueue::OpenMode::ReadOnly),
            nullptr);
}

class TwoConnectionsTest : public ::testing::TestWithParam<const char*> {};

// A main-thread read while the reply queue holds a write transaction must not fail.
TEST_P(TwoConnectionsTest, ReadDuringAnotherConnectionsWriteTransactionSucceeds) {
  testsupport::TempDir dir;
  auto writer = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "shared.sqlite");
  auto reader = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "shared.sqlite");
  ASSERT_TRUE(writer && reader);
  writer->inDatabase([&](kit::DVDatabase& db) {
    db.executeUpdate(std::string("PRAGMA journal_mode = ") + GetParam());
    db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    db.executeUpdate("INSERT INTO t (id) VALUES (1)");
  });

  int seen = -1;
  bool committed = writer->inTransactionWithResult([&](kit::DVDatabase& db, bool&) {
    db.executeUpdate("INSERT INTO t (id) VALUES (2)");
    // The reader runs on the same thread while the writer's transaction is still open. It must
    // succeed and count only the one committed row.
    seen = reader->withDatabase([](kit::DVDatabase& other) { return countRows(other, "t"); });
  });
  EXPECT_TRUE(committed);
  EXPECT_EQ(seen, 1);  // the other connection sees the last committed state
  EXPECT_EQ(reader->withDatabase([](kit::DVDatabase& other) { return countRows(other, "t"); }), 2);
}

// A second writer waits for the first one's commit instead of failing at once.
TEST_P(TwoConnectionsTest, ConcurrentWriterWaitsForTheLock) {
  testsupport::TempDir dir;
  auto first = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "shared.sqlite");
  auto second = kit::DVDatabaseQueue::databaseQueueWithPath(dir / "shared.sqlite");
  ASSERT_TRUE(first && second);
  first->inDatabase([&](kit::DVDatabase& db) {
    db.executeUpdate(std::string("PRAGMA journal_mode = ") + GetParam());
    db.executeUpdate("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  });

  // Without a busy timeout the second writer gives up immediately.
  first->inTransaction([&](kit::DVDatabase& db, bool&) {
    db.executeUpdate("INSERT INTO t (id) VALUES (1)");
    // With timeout 0, second's beginTransaction fails at once while first's transaction holds the
    // lock. The default timeout and logging are then restored for the rest of the test.
    second->inDatabase([](kit::DVDatabase& other) {
      other.setLogsErrors(false);
      other.setBusyTimeout(0);
      EXPECT_FALSE(other.beginTransaction());
      other.setBusyTimeout(kit::DVDatabase::kDefaultBusyTimeoutSeconds);
      other.setLogsErrors(true);
    });
  });

  // Every connection waits for a lock by default.
  second->inDatabase([](kit::DVDatabase& other) {
    // SQLite reports busy_timeout in milliseconds, hence the default seconds times 1000.
    auto rows = other.executeQuery("PRAGMA busy_timeout");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumnIndex(0), static_cast<int>(kit::DVDatabase::kDefaultBusyTimeoutSeconds * 1000));
  });

  // A gate instead of a sleep: the busy handler tells the first writer that the second one has met
  // the lock, and keeps it waiting (as the busy timeout does) until the lock is free.
  struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool blocked = false;
  } gate;
  second->inDatabase([&](kit::DVDatabase& other) {
    // Installing this handler on second's raw handle replaces its busy timeout for the rest of the
    // test, since SQLite keeps one busy handler per connection.
    sqlite3_busy_handler(
        other.sqliteHandle(),
        [](void* context, int attempts) -> int {
          auto* g = static_cast<Gate*>(context);
          {
            std::lock_guard lock(g->mutex);
            g->blocked = true;
          }
          g->cv.notify_all();
          sqlite3_sleep(1);
          // Returning 1 retries after a sleep of at least 1 ms. Returning 0, after 10000 attempts,
          // makes the statement fail as busy.
          return attempts < 10000 ? 1 : 0;
        },
        &gate);
  });
  std::atomic<bool> secondCommitted{false};
  std::thread writerThread;
  first->inTransaction([&](kit::DVDatabase& db, bool&) {
    db.executeUpdate("INSERT INTO t (id) VALUES (2)");
    // The second writer runs on its own thread because it blocks until first commits. First's
    // transaction stays open until the handler reports the wait, and returning from the block
    // commits it, which lets second finish.
    writerThread = std::thread([&] {
      secondCommitted = second->inTransactionWithResult(
          [](kit::DVDatabase& other, bool&) { EXPECT_TRUE(other.executeUpdate("INSERT INTO t (id) VALUES (3)")); });
    });
    std::unique_lock lock(gate.mutex);
    // The predicate covers a notification sent before the wait starts as well as spurious
    // wake-ups. The wait is bounded by the test patience.
    EXPECT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds)), [&] { return gate.blocked; }));
  });
  writerThread.join();
  EXPECT_TRUE(secondCommitted);
  // Ids 1 and 2 come from first and 3 from second, so all three commits landed.
  EXPECT_EQ(first->withDatabase([](kit::DVDatabase& db) { return countRows(db, "t"); }), 3);
}

// Each two-connection test runs once in WAL and once in DELETE journal mode.
INSTANTIATE_TEST_SUITE_P(JournalModes, TwoConnectionsTest, ::testing::Values("WAL", "DELETE"));

}  // namespace
