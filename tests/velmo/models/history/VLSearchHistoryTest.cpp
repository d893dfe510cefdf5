/*
 * Tests the history storage behind VLSearchHistoryList. The list keeps a member's search queries
 * newest first, capped at thirty, and mirrors each change into the VLHistoryEntries table of the
 * user database. VLBaseHistoryEntry is the stored row, with prefix lookup, bulk deletion by
 * history id, a shared identity cache and JSON coding of its data. Static helpers reach the table
 * through the shared database manager to count rows, run raw SQL and write rows directly. That way
 * tests can compare the in-memory list with what is stored, including after forgetRecords drops
 * the cached objects.
 */
#include "velmo/models/history/VLSearchHistoryList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/history/VLBaseHistoryEntry.h"
#include "velmo/models/history/VLSearchHistoryEntry.h"

namespace {

using namespace std::chrono_literals;
using velmo::MemberId;
using velmo::VLBaseHistoryEntry;
using velmo::VLSearchHistoryEntry;
using velmo::VLSearchHistoryList;

// A fresh context with a copy of the built databases and a clock that advances one second
// per reading, so "newest first" never depends on the machine's clock resolution.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.withDatabases();
    ASSERT_TRUE(context_->databaseManager().isSetUp());
    // Held in a shared_ptr so every copy of the clock lambda advances one counter.
    auto ticks = std::make_shared<int>(0);
    context_->setClock([ticks] { return kit::DVDate(std::chrono::seconds(1'425'200'000 + (*ticks)++)); });
  }

  // Returns false when there is no user queue; the statements run straight on the table, bypassing
  // any list.
  static bool userSql(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    return queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
  }
  static std::int64_t rowsOf(const std::string& historyId) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    // -1 means no queue or no result row, so it can never be mistaken for a real count of 0.
    if (!queue) return -1;
    return queue->withDatabase([&](kit::DVDatabase& db) -> std::int64_t {
      auto rows = db.executeQuery("SELECT count(*) FROM VLHistoryEntries WHERE historyId = ?", {historyId});
      return rows && rows->next() ? rows->longForColumnIndex(0) : -1;
    });
  }
  static std::vector<std::string> textsOf(const std::vector<VLSearchHistoryEntry::Ptr>& entries) {
    std::vector<std::string> texts;
    // "<null>" stands for a null query string so it shows up in comparisons.
    for (const auto& entry : entries) texts.push_back(entry->searchQueryString().value_or("<null>"));
    return texts;
  }
  // A stored row of any history, written directly.
  static std::int32_t storeEntry(const std::string& historyId, nlohmann::json data, int second) {
    auto entry = std::make_shared<VLBaseHistoryEntry>();
    entry->setData(std::move(data));
    entry->setHistoryId(historyId);
    entry->setDateModified(kit::DVDate(std::chrono::seconds(1'400'000'000 + second)));
    // EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(entry->insertOrUpdate());
    return entry->id();
  }

  testsupport::ScopedDataDir dataDir_;
  testsupport::FreshContext context_;
};

TEST_F(HistoryTest, IdentifierIsTheFixedWordAndTheMemberId) {
  EXPECT_EQ(VLSearchHistoryList(MemberId(42)).identifier(), "advertsearchhistory_42");
  EXPECT_EQ(VLSearchHistoryList(MemberId(0)).identifier(), "advertsearchhistory_0");
  // The other words build identifiers the same way, as the word, "_" and the member id.
  EXPECT_EQ(VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kDetailHistoryWord, 5), "advertdetailhistory_5");
  EXPECT_EQ(VLBaseHistoryEntry::historyIdentifier(VLBaseHistoryEntry::kFavoritesWord, 7), "advertdetailfavorites_7");
  // A list whose history has no rows has count 0.
  EXPECT_EQ(VLSearchHistoryList(MemberId(0)).count(), 0);
}

TEST_F(HistoryTest, TheSameQueryAgainMovesItsOneEntryToTheFrontWithANewDate) {
  VLSearchHistoryList history(MemberId(42));
  ASSERT_TRUE(history.addToHistory("cid=113&ps=1000"));
  ASSERT_TRUE(history.addToHistory("cid=410&ps=1000"));
  // The date is captured before re-adding so the next check can see it renewed.
  const auto firstDate = history.find("cid=113&ps=1000")->dateModified();
  ASSERT_TRUE(history.addToHistory("cid=113&ps=1000"));

  // Re-adding moves the one existing entry to the front rather than adding a second. The advancing
  // clock makes its new date strictly later.
  EXPECT_EQ(textsOf(history.historyEntries()), (std::vector<std::string>{"cid=113&ps=1000", "cid=410&ps=1000"}));
  EXPECT_EQ(history.count(), 2);
  EXPECT_GT(history.find("cid=113&ps=1000")->dateModified(), firstDate);
  EXPECT_EQ(rowsOf("advertsearchhistory_42"), 2);
  // The stored order agrees.
  EXPECT_EQ(textsOf(VLSearchHistoryList(MemberId(42)).historyEntries()),
            (std::vector<std::string>{"cid=113&ps=1000", "cid=410&ps=1000"}));
}

// The paging parameters pi and ps are left out of identity. A stored query with pi=54&ps=1000 is
// renewed by the same search without them, and keeps its stored text. Other parameters still
// count, so dropping sf=dat is a different search.
TEST_F(HistoryTest, AnEntryStoredWithThePagingIsTheSameSearchWithoutIt) {
  // Written by an earlier version, whose identity named where the list's paging stood.
  {
    VLSearchHistoryList earlier(MemberId(42));
    ASSERT_TRUE(earlier.addToHistory("alng=de&cid=410&pi=54&ps=1000&sf=dat&so=b"));
    ASSERT_TRUE(earlier.addToHistory("alng=de&cid=113&so=b"));
  }
  VLSearchHistoryList history(MemberId(42));
  ASSERT_TRUE(history.addToHistory("alng=de&cid=410&sf=dat&so=b"));
  EXPECT_EQ(history.count(), 2) << "renewed, not added";
  EXPECT_EQ(rowsOf("advertsearchhistory_42"), 2);
  EXPECT_EQ(textsOf(history.historyEntries()),
            (std::vector<std::string>{"alng=de&cid=410&pi=54&ps=1000&sf=dat&so=b", "alng=de&cid=113&so=b"}));
  EXPECT_TRUE(history.contains("alng=de&cid=410&pi=20&sf=dat&so=b"));
  EXPECT_FALSE(history.contains("alng=de&cid=410&so=b"));
}

// Queries are compared as exact text, with no reordering or case folding. The repeat of "a=1&b=2"
// moves its entry to the front.
TEST_F(HistoryTest, KeyOrderAndCaseMakeDifferentEntries) {
  VLSearchHistoryList history(MemberId(1));
  for (const char* query : {"a=1&b=2", "b=2&a=1", "A=1&b=2", "a=1&b=2"}) ASSERT_TRUE(history.addToHistory(query));
  EXPECT_EQ(textsOf(history.historyEntries()), (std::vector<std::string>{"a=1&b=2", "A=1&b=2", "b=2&a=1"}));
  EXPECT_TRUE(history.contains("A=1&b=2"));
  EXPECT_FALSE(history.contains("a=1&B=2"));
}

// At 30 entries, a new distinct query drops the oldest from both the list and the table. Here q=31
// drops q=1, and touching q=2 then makes q=3 the oldest.
TEST_F(HistoryTest, TheThirtyFirstDistinctQueryDropsTheOldestInMemoryAndInTheTable) {
  VLSearchHistoryList history(MemberId(42));
  for (int i = 1; i <= 30; ++i) ASSERT_TRUE(history.addToHistory("q=" + std::to_string(i)));
  EXPECT_EQ(history.count(), 30);
  EXPECT_EQ(rowsOf("advertsearchhistory_42"), 30);

  ASSERT_TRUE(history.addToHistory("q=31"));
  EXPECT_EQ(history.count(), 30);
  EXPECT_EQ(rowsOf("advertsearchhistory_42"), 30);
  EXPECT_FALSE(history.contains("q=1"));
  EXPECT_EQ(history.historyEntries().front()->searchQueryString(), "q=31");
  EXPECT_EQ(history.historyEntries().back()->searchQueryString(), "q=2");

  // Touching an old one does not drop anything.
  ASSERT_TRUE(history.addToHistory("q=2"));
  EXPECT_EQ(history.count(), 30);
  EXPECT_EQ(history.historyEntries().front()->searchQueryString(), "q=2");
  EXPECT_EQ(history.historyEntries().back()->searchQueryString(), "q=3");

  // Dropping cached records makes the reload read the table, so this compares the stored order.
  context_.forgetRecords();
  const auto reloaded = VLSearchHistoryList(MemberId(42)).historyEntries();
  EXPECT_EQ(textsOf(reloaded), textsOf(history.historyEntries()));
}

TEST_F(HistoryTest, EachMemberHasASeparateHistory) {
  auto guest = VLSearchHistoryList::initForMemberId(MemberId(0));
  ASSERT_TRUE(guest->addToHistory("cid=4"));
  ASSERT_TRUE(guest->addToHistory("cid=16"));
  auto member = VLSearchHistoryList::initForMemberId(MemberId(42));
  EXPECT_EQ(member->count(), 0);
  ASSERT_TRUE(member->addToHistory("cid=113"));
  // clearHistory removes only this member's rows.
  ASSERT_TRUE(member->clearHistory());

  // Switching back finds the guest's rows, newest first; the member's clear did not touch them.
  EXPECT_EQ(textsOf(VLSearchHistoryList(MemberId(0)).historyEntries()), (std::vector<std::string>{"cid=16", "cid=4"}));
  EXPECT_EQ(rowsOf("advertsearchhistory_42"), 0);
  EXPECT_EQ(member->count(), 0);
}

TEST_F(HistoryTest, RemovingAndClearing) {
  VLSearchHistoryList history(MemberId(3));
  ASSERT_TRUE(history.addToHistory("x=1"));
  ASSERT_TRUE(history.addToHistory("x=2"));
  // Removing a query that is not there still returns true and deletes no row.
  EXPECT_TRUE(history.removeFromHistory("x=9"));
  EXPECT_EQ(rowsOf("advertsearchhistory_3"), 2);
  EXPECT_TRUE(history.removeFromHistory("x=1"));
  EXPECT_EQ(textsOf(history.historyEntries()), std::vector<std::string>{"x=2"});
  EXPECT_EQ(rowsOf("advertsearchhistory_3"), 1);
  EXPECT_TRUE(history.clearHistory());
  EXPECT_EQ(history.count(), 0);
  EXPECT_EQ(rowsOf("advertsearchhistory_3"), 0);
}

TEST_F(HistoryTest, FailedWritesLeaveTheListAsItWas) {
  VLSearchHistoryList history(MemberId(8));
  ASSERT_TRUE(history.addToHistory("a=1"));
  ASSERT_TRUE(history.addToHistory("b=1"));
  // The touched row vanished behind the list's back: its save fails, yet it moves to the front.
  ASSERT_TRUE(userSql("DELETE FROM VLHistoryEntries WHERE historyId = 'advertsearchhistory_8' AND id = "
                      "(SELECT min(id) FROM VLHistoryEntries WHERE historyId = 'advertsearchhistory_8')"));
  // Captures log output so the final check can see that the database's error was logged.
  platform::LogCapture log;
  EXPECT_FALSE(history.addToHistory("a=1"));
  EXPECT_EQ(textsOf(history.historyEntries()), (std::vector<std::string>{"a=1", "b=1"}));

  // Without the table an insert fails: false and no new entry.
  ASSERT_TRUE(userSql("DROP TABLE VLHistoryEntries"));
  // Each write below fails, returns false and leaves the two entries as they were.
  EXPECT_FALSE(history.addToHistory("c=1"));
  EXPECT_EQ(history.count(), 2);
  EXPECT_FALSE(history.removeFromHistory("b=1"));
  EXPECT_EQ(history.count(), 2);
  EXPECT_FALSE(history.clearHistory());
  EXPECT_EQ(history.count(), 2);
  EXPECT_TRUE(log.contains("Last error: "));
}

// getAllForHistory matches the prefix exactly: it is case-sensitive, "_" and "%" are literal, and
// a quote is bound rather than spliced into the SQL. So "advertdetailhistory" also takes
// "advertdetailhistoryX5", and "advertdetailhistory_" does not.
TEST_F(HistoryTest, PrefixLookupMatchesTheBeginningExactly) {
  storeEntry("advertdetailhistory_5", 5001, 1);
  storeEntry("advertdetailhistory_42", 5002, 2);
  storeEntry("advertsearchhistory_5", "cid=4", 3);
  storeEntry("advertdetailfavorites_5", 5003, 4);
  storeEntry("ADVERTDETAILHISTORY_5", 5004, 5);      // another case: LIKE would take it
  storeEntry("advertdetailhistoryX5", 5005, 6);      // "_" would match any character under LIKE
  storeEntry("o'brien_1", 5006, 7);                  // a quote must not break the statement

  struct Case {
    const char* prefix;
    std::vector<int> data;
  };
  const Case cases[] = {
      {"advertdetailhistory", {5001, 5002, 5005}},
      {"advertdetailhistory_", {5001, 5002}},
      {"advertdetailhistory_4", {5002}},
      {"advertdetail%", {}},
      {"o'brien", {5006}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    std::vector<int> found;
    for (const auto& entry : VLBaseHistoryEntry::getAllForHistory(c.prefix))
      found.push_back(entry->data().is_number() ? entry->data().get<int>() : -1);
    EXPECT_EQ(found, c.data) << c.prefix;
  }
  // A quote in the id does not break the delete either.
  ASSERT_TRUE(VLBaseHistoryEntry::deleteAllForHistoryId("o'brien_1"));
  EXPECT_TRUE(VLBaseHistoryEntry::getAllForHistory("o'brien").empty());
}

TEST_F(HistoryTest, LoadingTakesCachedObjectsAndMakesTheCallersKind) {
  VLSearchHistoryList history(MemberId(9));
  ASSERT_TRUE(history.addToHistory("k=1"));
  const auto inserted = history.historyEntries().front();
  // Inserted entries are in the shared identity cache: a load hands back the same object.
  auto loaded = VLSearchHistoryEntry::getAllForHistoryId("advertsearchhistory_9");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], inserted);
  EXPECT_EQ(VLBaseHistoryEntry::getById(inserted->id()), inserted);

  // Without the cache a load makes new objects of the caller's kind, marked as stored, not cached.
  context_.forgetRecords();
  loaded = VLSearchHistoryEntry::getAllForHistoryId("advertsearchhistory_9");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_NE(loaded[0], inserted);
  EXPECT_EQ(loaded[0]->id(), inserted->id());
  EXPECT_TRUE(loaded[0]->isFromDb());
  EXPECT_EQ(loaded[0]->searchQueryString(), "k=1");
  EXPECT_EQ(loaded[0]->historyId(), "advertsearchhistory_9");
  EXPECT_EQ(loaded[0]->dateModified(), inserted->dateModified());
  // Objects made by a load without the cache are not put into it.
  EXPECT_FALSE(VLBaseHistoryEntry::sharedCache().objectForKey(inserted->id()));
}

TEST_F(HistoryTest, DeletingAHistoryForgetsItsCachedRowsAndSparesTheOthers) {
  const auto kept = storeEntry("advertdetailfavorites_1", 7001, 1);
  const auto gone = storeEntry("advertdetailhistory_1", 7002, 2);
  // The cache holds records weakly: a screen still showing the row keeps it cached.
  const auto shown = VLBaseHistoryEntry::getById(gone);
  // The lookup kept it cached because shown still holds it.
  ASSERT_TRUE(VLBaseHistoryEntry::sharedCache().objectForKey(gone));
  ASSERT_TRUE(VLBaseHistoryEntry::deleteAllForHistoryId("advertdetailhistory_1"));
  EXPECT_FALSE(VLBaseHistoryEntry::sharedCache().objectForKey(gone));
  EXPECT_FALSE(VLBaseHistoryEntry::getById(gone));
  EXPECT_TRUE(VLBaseHistoryEntry::getById(kept));

  // Inside a caller's transaction that rolls back, nothing is deleted.
  auto queue = context_->databaseManager().userDataDataDatabaseQueue();
  ASSERT_TRUE(queue);
  // Passing the caller's database runs the delete inside that transaction, so setting rollback
  // undoes it.
  queue->inTransaction([](kit::DVDatabase& db, bool& rollback) {
    EXPECT_TRUE(VLBaseHistoryEntry::deleteAllForHistoryId("advertdetailfavorites_1", db));
    rollback = true;
  });
  // The favorites row survives because the transaction rolled back.
  EXPECT_EQ(rowsOf("advertdetailfavorites_1"), 1);
}

// encodeData and decodeData round-trip text with escapes, numbers, null and quotes. A missing
// blob, an empty blob and malformed JSON all decode to null.
TEST(HistoryDataCodingTest, DataBlobsRoundTripAndUnreadableBlobsReadAsNull) {
  for (const nlohmann::json& value : {nlohmann::json("cid=113&st=Z%C3%BCrich"), nlohmann::json(5001),
                                      nlohmann::json(nullptr), nlohmann::json("it's")}) {
    EXPECT_EQ(VLBaseHistoryEntry::decodeData(VLBaseHistoryEntry::encodeData(value)), value) << value.dump();
  }
  EXPECT_TRUE(VLBaseHistoryEntry::decodeData(std::nullopt).is_null());
  EXPECT_TRUE(VLBaseHistoryEntry::decodeData(kit::DVBlob{}).is_null());
  EXPECT_TRUE(VLBaseHistoryEntry::decodeData(kit::DVBlob{'{', 'x'}).is_null());
  const auto text = VLBaseHistoryEntry::encodeData("q=1");
  // A string is stored as JSON text, quotes included.
  EXPECT_EQ(std::string(text.begin(), text.end()), "\"q=1\"");
}

}  // namespace
