/*
 * Exercises the entity layer on a fresh SQLite file per test: two record classes map a Notes table
 * by hand, and two more get their whole mapping from a DVColumns list over an Items table. Records
 * reach the file only through testQueue, which reads gDatabasePath, so SetUp must set the path
 * before any record call, and clearing it stands for having no database. Each fixture holds a
 * ScopedCaches, so the identity caches that getById, getAll, insert and delete consult start empty
 * in every test. The Notes fixture also keeps its own queue on the same file, to create the table
 * and to change or count rows behind the records' backs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVColumns.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Where the test records live; null means "no database" (the queue cannot be made).
fs::path gDatabasePath;

// Asks databaseQueueWithPath for a queue on each call, so a record sees a change of gDatabasePath
// at once; an empty path gives null, which later tests use to check the behaviour with no database
// at all.
std::shared_ptr<kit::DVDatabaseQueue> testQueue() {
  if (gDatabasePath.empty()) return nullptr;
  return kit::DVDatabaseQueue::databaseQueueWithPath(gDatabasePath);
}

// A database manager of the test's own, installed for its length as a context's is: the identity caches
// start empty and go with it.
class ScopedCaches {
 public:
  // Installs this object's manager as the shared one for its lifetime; the destructor installs
  // null rather than whatever was installed before.
  ScopedCaches() { kit::DVDatabaseManager::installShared(manager_); }
  ~ScopedCaches() { kit::DVDatabaseManager::installShared(nullptr); }
  // Copying is deleted because a copy's destructor would also install null while the original is
  // still in scope.
  ScopedCaches(const ScopedCaches&) = delete;
  ScopedCaches& operator=(const ScopedCaches&) = delete;
  // As a restart over the same file: the next load reads the row.
  void forget() const { manager_->dropEntityCaches(); }

 private:
  // Each ScopedCaches makes its own manager, so a nested one (as in the first test) starts with
  // empty caches of its own.
  std::shared_ptr<kit::DVDatabaseManager> manager_ = std::make_shared<kit::DVDatabaseManager>();
};

// Shared fields and row mapping of the two test record classes.
template <class Derived>
class NoteBase : public kit::DVEntity<Derived> {
 public:
  // Read on every call, so records follow whatever gDatabasePath holds at that moment.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue() { return testQueue(); }
  static std::string tableName() { return "Notes"; }
  // The three '?' are bound in the order argumentsForUpdate gives them: title, created, then the
  // id for the WHERE.
  static std::string sqlFormatStringForUpdate() { return "title = ?, created = ? WHERE id = ?"; }
  // Reads only title and created; loaded records still report their row's id (checked further
  // down), so the id is assigned outside this function.
  static std::shared_ptr<Derived> instanceFromResultSet(kit::DVResultSet& row) {
    auto note = std::make_shared<Derived>();
    note->setTitle(row.stringForColumn("title"));
    note->created = row.dateForColumn("created");
    return note;
  }
  // Must stay in step with the placeholder order of sqlFormatStringForUpdate; swapping two entries
  // would store each value in the other column.
  kit::DVSqlArguments argumentsForUpdate() const override { return {title(), created, this->id()}; }

  // title_ is read and written only under the record's fieldsMutex, and the getter returns a copy,
  // so a caller never holds a reference into the locked field.
  std::optional<std::string> title() const {
    std::lock_guard lock(this->fieldsMutex());
    return title_;
  }
  void setTitle(std::optional<std::string> title) {
    std::lock_guard lock(this->fieldsMutex());
    title_ = std::move(title);
  }
  std::optional<kit::DVDate> created;

 private:
  std::optional<std::string> title_;
};

// The table numbers the rows.
class AutoNote : public NoteBase<AutoNote> {
 public:
  // No id column: the INTEGER PRIMARY KEY numbers the row, which is why the first two inserts
  // below get ids 1 and 2. The :names match the keys of parametersForInsertOrUpdate.
  static std::string sqlFormatStringForInsert() { return "(title, created)  VALUES (:title, :created)"; }
  kit::DVSqlParameters parametersForInsertOrUpdate() const override { return {{"title", title()}, {"created", created}}; }
};

// The id comes from elsewhere (a server) and is written explicitly.
class ServerNote : public NoteBase<ServerNote> {
 public:
  // The id is written, so two records with the same id collide on the primary key (see
  // DuplicateExplicitIdFails...).
  static std::string sqlFormatStringForInsert() { return "(id, title, created) VALUES (:id, :title, :created)"; }
  kit::DVSqlParameters parametersForInsertOrUpdate() const override {
    return {{"id", id()}, {"title", title()}, {"created", created}};
  }
};

// With the default id 0 the record looks new, as NewObjectsStartEmpty shows for a
// default-constructed one.
template <class T>
std::shared_ptr<T> note(std::string title, std::int32_t id = 0) {
  auto n = std::make_shared<T>();
  n->setTitle(std::move(title));
  n->setId(id);
  return n;
}

// Members are built in declaration order: caches_ first, then dir, then raw, whose initializer
// uses dir; destruction runs the other way, so raw closes before the folder goes.
class DVBaseEntityTest : public ::testing::Test {
 protected:
  // Sets the path before creating the table, so every record call in the test finds the file that
  // raw opened.
  void SetUp() override {
    gDatabasePath = dir / "entities.sqlite";
    raw.inDatabase([](kit::DVDatabase& db) {
      ASSERT_TRUE(db.executeUpdate("CREATE TABLE Notes (id INTEGER PRIMARY KEY, title VARCHAR, created REAL)"));
    });
  }
  // Clearing the path leaves records without a database between tests.
  void TearDown() override { gDatabasePath.clear(); }

  // Runs SQL on raw's connection without going through the records, so a test can change rows
  // under objects that are already cached.
  void sql(const std::string& statement, const kit::DVSqlArguments& args = {}) {
    raw.inDatabase([&](kit::DVDatabase& db) { ASSERT_TRUE(db.executeUpdate(statement, args)); });
  }
  // Gives -1 when the query fails or returns no row, so a missing table is not mistaken for an
  // empty one.
  int rowCount() {
    return raw.withDatabase([](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT COUNT(*) FROM Notes");
      return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    });
  }

  ScopedCaches caches_;
  testsupport::TempDir dir;
  kit::DVDatabaseQueue raw{[this] {
    auto db = std::make_unique<kit::DVDatabase>(dir / "entities.sqlite");
    db->open();
    return db;
  }()};
};

// Each manager (each context) has its own identity caches: a record of one is never handed out by the
// next, and a record that outlives its manager leaves the next one's cache entry for its id alone.
TEST_F(DVBaseEntityTest, IdentityCachesBelongToTheInstalledManager) {
  // The first record is inserted (id 1) and cached under the outer manager. The inner manager's
  // cache starts at 0 entries, so getById reads the row into a new object. Dropping first while
  // the inner manager is installed must leave readAgain's entry in place, so the count stays at 1.
  auto first = note<AutoNote>("first");
  ASSERT_TRUE(first->insertOrUpdate());
  ASSERT_EQ(AutoNote::getById(first->id()), first);
  {
    ScopedCaches next;
    EXPECT_EQ(AutoNote::sharedCache().count(), 0u);
    auto readAgain = AutoNote::getById(first->id());
    ASSERT_TRUE(readAgain);
    EXPECT_NE(readAgain, first);
    first.reset();  // dies while the next manager is installed
    EXPECT_EQ(AutoNote::getById(readAgain->id()), readAgain);
    EXPECT_EQ(AutoNote::sharedCache().count(), 1u);
  }
}

// A default-constructed record has id 0 and counts as new, not from the database.
TEST_F(DVBaseEntityTest, NewObjectsStartEmpty) {
  AutoNote n;
  EXPECT_EQ(n.id(), 0);
  EXPECT_FALSE(n.isFromDb());
  EXPECT_TRUE(n.isNew());
}

// Ids come from the table: 1 for the first insert, 2 for the one through save. The created value
// 1600000000.5 must come back equal through the REAL column, half second included. After forget,
// getById(1) reads the row into a new object.
TEST_F(DVBaseEntityTest, InsertTakesTheAssignedIdAndCachesTheObject) {
  auto first = note<AutoNote>("first");
  first->created = kit::DVDateFromSeconds(1600000000.5);
  ASSERT_TRUE(first->insertOrUpdate());
  EXPECT_TRUE(first->isFromDb());
  EXPECT_EQ(first->id(), 1);
  auto second = note<AutoNote>("second");
  ASSERT_TRUE(second->save());
  EXPECT_EQ(second->id(), 2);
  EXPECT_EQ(AutoNote::getById(1), first);
  EXPECT_EQ(AutoNote::getById(2), second);
  EXPECT_EQ(AutoNote::sharedCache().count(), 2u);

  caches_.forget();
  auto loaded = AutoNote::getById(1);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded, first);
  EXPECT_TRUE(loaded->isFromDb());
  EXPECT_EQ(loaded->id(), 1);
  EXPECT_EQ(loaded->title(), "first");
  EXPECT_EQ(loaded->created, first->created);
}

// Once id 5 is cached, getById returns the cached object without asking the database: neither the
// deleted row nor a null queue (empty path) changes the answer.
TEST_F(DVBaseEntityTest, CachedGetByIdDoesNotReadTheDatabase) {
  sql("INSERT INTO Notes (id, title) VALUES (5, 'five')");
  auto first = AutoNote::getById(5);
  ASSERT_TRUE(first);
  sql("DELETE FROM Notes");
  EXPECT_EQ(AutoNote::getById(5), first);
  gDatabasePath.clear();  // no database at all: still served from the cache
  EXPECT_EQ(AutoNote::getById(5), first);
}

// A miss gives null and leaves no entry behind.
TEST_F(DVBaseEntityTest, UnknownIdGivesNullAndCachesNothing) {
  EXPECT_EQ(AutoNote::getById(42), nullptr);
  EXPECT_EQ(AutoNote::sharedCache().count(), 0u);
}

// getAll puts the cached object in place of its row and does not refresh it ("two", not
// "changed"). The rows it builds itself are not added to the cache (count stays 1), so a later
// getById(1) builds yet another object even though all[0] is still held.
TEST_F(DVBaseEntityTest, GetAllTakesCachedObjectsAndCachesNoNewOnes) {
  EXPECT_TRUE(AutoNote::getAll().empty());
  sql("INSERT INTO Notes (id, title) VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  auto cached = AutoNote::getById(2);
  ASSERT_TRUE(cached);
  sql("UPDATE Notes SET title = 'changed' WHERE id = 2");

  auto all = AutoNote::getAll();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1], cached);
  EXPECT_EQ(all[1]->title(), "two");  // a cached object is not refreshed
  EXPECT_EQ(all[0]->title(), "one");
  EXPECT_TRUE(all[0]->isFromDb());
  EXPECT_EQ(all[2]->id(), 3);
  EXPECT_EQ(AutoNote::sharedCache().count(), 1u);
  EXPECT_NE(AutoNote::getById(1), all[0]);
}

// A second record inserting id 7 hits the primary key. The failure is logged; the record stays new
// with id 7, the cache keeps the original, and the table keeps one row.
TEST_F(DVBaseEntityTest, DuplicateExplicitIdFailsAndLeavesTheObjectUnchanged) {
  auto original = note<ServerNote>("original", 7);
  ASSERT_TRUE(original->insertOrUpdate());
  EXPECT_EQ(original->id(), 7);

  platform::LogCapture log;
  auto duplicate = note<ServerNote>("duplicate", 7);
  EXPECT_FALSE(duplicate->insertOrUpdate());
  EXPECT_TRUE(log.contains("Last error: UNIQUE constraint failed: Notes.id"));
  EXPECT_TRUE(duplicate->isNew());
  EXPECT_EQ(duplicate->id(), 7);
  EXPECT_EQ(ServerNote::getById(7), original);
  EXPECT_EQ(rowCount(), 1);
}

// A record from the database is updated, not inserted again; a nullopt created is stored as NULL.
// Once its row is gone, the update fails with the logged message, writes no new row, and the
// record still counts as from the database.
TEST_F(DVBaseEntityTest, UpdateStoresChangesAndFailsWhenTheRowIsGone) {
  auto n = note<ServerNote>("before", 3);
  ASSERT_TRUE(n->insertOrUpdate());
  n->setTitle("after");
  n->created = std::nullopt;
  ASSERT_TRUE(n->insertOrUpdate());
  caches_.forget();
  auto reloaded = ServerNote::getById(3);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->title(), "after");
  EXPECT_EQ(rowCount(), 1);

  sql("DELETE FROM Notes");
  platform::LogCapture log;
  reloaded->setTitle("lost");
  EXPECT_FALSE(reloaded->insertOrUpdate());
  EXPECT_TRUE(log.contains("Last error: no row of Notes with id 3 to update"));
  EXPECT_TRUE(reloaded->isFromDb());
  EXPECT_EQ(rowCount(), 0);
}

// Deleting a record that was never stored returns false and logs no error. A stored one is
// deleted, becomes new again, keeps id 9, and leaves the cache; a second delete returns false.
TEST_F(DVBaseEntityTest, DeleteRules) {
  platform::LogCapture log;
  auto fresh = note<ServerNote>("new", 9);
  EXPECT_FALSE(fresh->deleteEntity());
  EXPECT_FALSE(log.contains("Last error"));

  ASSERT_TRUE(fresh->insertOrUpdate());
  EXPECT_TRUE(fresh->deleteEntity());
  EXPECT_TRUE(fresh->isNew());
  EXPECT_EQ(fresh->id(), 9);
  EXPECT_EQ(ServerNote::sharedCache().objectForKey(9), nullptr);
  EXPECT_FALSE(fresh->deleteEntity());
  EXPECT_EQ(rowCount(), 0);

  // Deleted objects keep their id and are inserted afresh.
  ASSERT_TRUE(fresh->insertOrUpdate());
  // The re-insert writes the kept id 9 again, since ServerNote writes its id.
  EXPECT_EQ(fresh->id(), 9);
  EXPECT_EQ(rowCount(), 1);
}

// The InDb variants work on the connection they are given, so all three steps share raw's
// transaction; leaving the rollback flag false commits. Three inserts give ids 1 to 3, and
// deleting id 2 leaves 2 rows.
TEST_F(DVBaseEntityTest, OneConnectionForSeveralStepsInOneTransaction) {
  raw.inTransaction([](kit::DVDatabase& db, bool&) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(note<AutoNote>("n" + std::to_string(i))->insertOrUpdateInDb(db));
    EXPECT_EQ(AutoNote::getAllInDb(db).size(), 3u);
    auto second = AutoNote::getById(2, db);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->deleteInDb(db));
  });
  EXPECT_EQ(rowCount(), 2);
  // A rolled-back transaction leaves no rows (the objects themselves keep what they were told).
  raw.inTransaction([](kit::DVDatabase& db, bool& rollback) {
    // Setting rollback discards this insert; the record object itself is not told.
    note<AutoNote>("gone")->insertOrUpdateInDb(db);
    rollback = true;
  });
  EXPECT_EQ(rowCount(), 2);
}

// Without the table, reads give empty or null and the SQLite error is logged. Without a path (null
// queue) the insert fails, the record stays new, and getAll is empty.
TEST_F(DVBaseEntityTest, FailuresWithoutDatabaseOrTable) {
  platform::LogCapture log;
  sql("DROP TABLE Notes");
  EXPECT_TRUE(AutoNote::getAll().empty());
  EXPECT_EQ(AutoNote::getById(1), nullptr);
  EXPECT_TRUE(log.contains("Last error: no such table: Notes"));

  gDatabasePath.clear();
  auto n = note<AutoNote>("nowhere");
  EXPECT_FALSE(n->insertOrUpdate());
  EXPECT_TRUE(n->isNew());
  EXPECT_TRUE(AutoNote::getAll().empty());
}

// Four threads load id 1 at once, and every thread must get one and the same object, not one per
// thread.
TEST_F(DVBaseEntityTest, ConcurrentLoadsOfOneIdShareOneObject) {
  sql("INSERT INTO Notes (id, title) VALUES (1, 'shared')");
  constexpr int kThreads = 4;
  std::vector<std::shared_ptr<AutoNote>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&seen, i] { seen[i] = AutoNote::getById(1); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

// The cache does not keep records alive: once the only holder of record 2 lets go, it dies, the
// count drops to 1, and the slot reads null.
TEST_F(DVBaseEntityTest, TheCacheKeepsARecordOnlyWhileSomeoneHoldsIt) {
  auto held = note<AutoNote>("held");
  ASSERT_TRUE(held->insertOrUpdate());
  std::weak_ptr<AutoNote> dropped;
  {
    auto temporary = note<AutoNote>("dropped");
    ASSERT_TRUE(temporary->insertOrUpdate());
    dropped = temporary;
    EXPECT_EQ(AutoNote::getById(temporary->id()), temporary);
  }
  // Nobody holds the second record any more: the cache did not keep it alive.
  EXPECT_TRUE(dropped.expired());
  EXPECT_EQ(AutoNote::sharedCache().count(), 1u);
  EXPECT_EQ(AutoNote::sharedCache().objectForKey(2), nullptr);
  EXPECT_EQ(AutoNote::getById(1), held);

  // Loaded again it is a new object, and then the same one for as long as it is held.
  auto reloaded = AutoNote::getById(2);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->title(), "dropped");
  EXPECT_EQ(AutoNote::getById(2), reloaded);
  EXPECT_EQ(AutoNote::sharedCache().count(), 2u);
}

// Each shared_ptr from getById is a temporary that dies at the end of the push_back, so all 500
// records die at once; the count of 0 shows that dead entries are not counted.
TEST_F(DVBaseEntityTest, ManyDroppedRecordsLeaveNothingCached) {
  std::vector<std::weak_ptr<AutoNote>> seen;
  raw.inTransaction([](kit::DVDatabase& db, bool&) {
    for (int i = 1; i <= 500; ++i) db.executeUpdate("INSERT INTO Notes (id, title) VALUES (?, 'row')", kit::DVSqlArguments{i});
  });
  for (int id = 1; id <= 500; ++id) seen.push_back(AutoNote::getById(id));
  for (const auto& weak : seen) EXPECT_TRUE(weak.expired());
  EXPECT_EQ(AutoNote::sharedCache().count(), 0u);
  // A slot whose record died is free for the next load of that id.
  auto again = AutoNote::getById(7);
  ASSERT_TRUE(again);
  EXPECT_EQ(AutoNote::sharedCache().objectForKey(7), again);
}

// setObject puts second under id 5 while first still lives; when first then dies, second must keep
// the slot, and addIfAbsent returns second instead of the new object it was offered.
TEST_F(DVBaseEntityTest, AnObjectReplacingADeadOneUnderItsIdStaysCached) {
  auto first = note<ServerNote>("first", 5);
  ASSERT_TRUE(first->insertOrUpdate());
  auto second = std::make_shared<ServerNote>();
  second->setId(5);
  // The new object takes the id while the old one is still held; the old one dying must not evict it.
  ServerNote::sharedCache().setObject(5, second);
  first.reset();
  EXPECT_EQ(ServerNote::sharedCache().objectForKey(5), second);
  EXPECT_EQ(ServerNote::sharedCache().addIfAbsent(5, std::make_shared<ServerNote>()), second);
}

// ---- a record class that declares only its columns gets the whole protocol ----

struct ItemFields {
  // Plain values; the defaulted == compares every field, including a nullopt title or posted date.
  std::optional<std::string> title;
  double price = 0;
  bool sold = false;
  std::optional<kit::DVDate> posted;
  bool operator==(const ItemFields&) const = default;
};

// Fields behind the record's lock; the columns and the field access private, as records keep them.
template <class Derived, kit::IdColumn Id>
class Item : public kit::DVEntity<Derived> {
 public:
  // Like NoteBase, reached through testQueue on every call.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue() { return testQueue(); }
  static std::string tableName() { return "Items"; }

  ItemFields publicFields() const { return fields(); }
  void assign(ItemFields f) { setFields(std::move(f)); }

 private:
  // Lets DVEntity<Derived> reach the private columns(), fields() and setFields().
  friend class kit::DVEntity<Derived>;
  // A function-local static, built once on first use. The Id argument decides whether id leads the
  // insert, and the order of the list is the order of every fragment and argument list.
  static const kit::DVColumns<ItemFields>& columns() {
    static const kit::DVColumns<ItemFields> c{Id,
                                              {
                                                  {"title", &ItemFields::title},
                                                  {"price", &ItemFields::price},
                                                  {"sold", &ItemFields::sold},
                                                  {"posted", &ItemFields::posted},
                                              }};
    return c;
  }
  // Each access copies the whole ItemFields under the lock, so a reader never sees half of an
  // assign.
  ItemFields fields() const {
    std::lock_guard lock(this->fieldsMutex());
    return fields_;
  }
  void setFields(ItemFields f) {
    std::lock_guard lock(this->fieldsMutex());
    fields_ = std::move(f);
  }
  ItemFields fields_;
};

// Generated leaves the id out of the insert (the table numbers the row); Written binds it, as the
// next test shows.
class StoreItem : public Item<StoreItem, kit::IdColumn::Generated> {};
class ServerItem : public Item<ServerItem, kit::IdColumn::Written> {};

// SetUp sets the path before asking for the queue, since testQueue returns null on an empty path.
class DVColumnEntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDatabasePath = dir / "items.sqlite";
    auto queue = testQueue();
    queue->inDatabase([](kit::DVDatabase& db) {
      ASSERT_TRUE(db.executeUpdate(
          "CREATE TABLE Items (id INTEGER PRIMARY KEY, title VARCHAR, price REAL, sold INTEGER, posted REAL)"));
    });
  }
  void TearDown() override { gDatabasePath.clear(); }
  ScopedCaches caches_;
  testsupport::TempDir dir;
};

// Filled on every field, so a round trip through the table can be checked with ==.
const ItemFields kFull{.title = "Velo", .price = 120.5, .sold = true, .posted = kit::DVDateFromSeconds(1425200700)};

// The fragments follow the column list in order. argumentsForUpdate gives the four values, then
// the id 7 for the WHERE, matching the update fragment.
TEST_F(DVColumnEntityTest, TheProtocolComesFromTheColumns) {
  EXPECT_EQ(StoreItem::sqlFormatStringForInsert(), "(title, price, sold, posted) VALUES (:title, :price, :sold, :posted)");
  EXPECT_EQ(ServerItem::sqlFormatStringForInsert(),
            "(id, title, price, sold, posted) VALUES (:id, :title, :price, :sold, :posted)");
  EXPECT_EQ(StoreItem::sqlFormatStringForUpdate(), "title = ?, price = ?, sold = ?, posted = ? WHERE id = ?");

  ServerItem item;
  item.setId(7);
  item.assign(kFull);
  EXPECT_EQ(item.parametersForInsertOrUpdate().at("id"), kit::DVSqlValue(7));
  EXPECT_EQ(item.argumentsForUpdate(), (kit::DVSqlArguments{"Velo", 120.5, true, *kFull.posted, 7}));
}

// The generated record gets row id 1; the written one keeps 500. Assigning {} and saving again
// updates row 500 with every column cleared. After forget, loads read from the table, and getAll
// finds both rows.
TEST_F(DVColumnEntityTest, RecordsOfBothKindsStoreUpdateLoadAndDelete) {
  auto generated = std::make_shared<StoreItem>();
  generated->assign(kFull);
  ASSERT_TRUE(generated->insertOrUpdate());
  EXPECT_EQ(generated->id(), 1) << "the store numbers the row";

  auto written = std::make_shared<ServerItem>();
  written->setId(500);
  written->assign(kFull);
  ASSERT_TRUE(written->insertOrUpdate());
  EXPECT_EQ(written->id(), 500) << "the record's own id is the row's";
  written->assign({});
  ASSERT_TRUE(written->insertOrUpdate());

  caches_.forget();
  auto loaded = StoreItem::getById(1);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.get(), generated.get());
  EXPECT_TRUE(loaded->isFromDb());
  EXPECT_EQ(loaded->publicFields(), kFull);
  auto loadedWritten = ServerItem::getById(500);
  ASSERT_TRUE(loadedWritten);
  EXPECT_EQ(loadedWritten->publicFields(), ItemFields{}) << "the update cleared every column";
  EXPECT_EQ(StoreItem::getAll().size(), 2u);

  ASSERT_TRUE(loadedWritten->deleteEntity());
  EXPECT_FALSE(ServerItem::getById(500));
}

}  // namespace
