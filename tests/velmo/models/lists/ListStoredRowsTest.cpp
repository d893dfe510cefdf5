// Lists and viewing-history rows as the app has always written them: rows put in with plain SQL load
// field for field, and each record writes every column in the same encoding.

#include <gtest/gtest.h>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/lists/VLAdvertDetailHistoryEntry.h"
#include "velmo/models/lists/VLAdvertDetailList.h"

using namespace velmo;
using adverttest::at;
using adverttest::storedRow;
using adverttest::userSql;

namespace {

// Each test has a context of its own, so its caches start empty.
class ListStoredRowsTest : public adverttest::AdvertDatabaseTest {};

// Row 4 stores the offset as an integer and row 5 stores it as a BLOB, but the loop expects 40 and
// 60 as plain integers. So the loader must turn either storage class into the same value, and it
// must keep the other columns apart from the offset.
TEST_F(ListStoredRowsTest, ListRowsInTheStoredLayoutLoadFieldForField) {
  // Rows of ours hold the offset as an integer; older rows hold its text in the BLOB.
  ASSERT_TRUE(userSql("INSERT INTO VLAdvertDetailLists (id, offset, searchParameterId, name, pageSize) VALUES "
                      "(4, 40, 4, 'saved', 20), (5, CAST('60' AS BLOB), 9, 'older', 10)"));
  struct Case {
    std::int32_t id;
    std::string name;
    std::int32_t offset, searchParameterId, pageSize;
  };
  // Each case is traced by its name, so a failure shows which of the two storage forms broke.
  for (const Case& c : {Case{4, "saved", 40, 4, 20}, Case{5, "older", 60, 9, 10}}) {
    SCOPED_TRACE(c.name);
    auto list = VLAdvertDetailList::getById(c.id);
    ASSERT_TRUE(list);
    // isFromDb shows the record was read from the table rather than built fresh when no row was
    // found.
    EXPECT_TRUE(list->isFromDb());
    EXPECT_EQ(list->name(), c.name);
    EXPECT_EQ(list->offset(), c.offset);
    EXPECT_EQ(list->searchParameterId(), c.searchParameterId);
    EXPECT_EQ(list->pageSize(), c.pageSize);
  }
}

// listWithId writes its row at once. storedRow reports each column as storage class and value, so
// the expectation pins both; a new list has searchParameterId equal to its id (6) and zero offset
// and page size.
TEST_F(ListStoredRowsTest, ListRowKeepsItsStoredEncodingsAndComesBack) {
  auto list = VLAdvertDetailList::listWithId(6, "mine");
  ASSERT_TRUE(list);
  EXPECT_EQ(storedRow("VLAdvertDetailLists", 6),
            (std::map<std::string, std::string>{{"id", "integer:6"},
                                                {"offset", "integer:0"},
                                                {"searchParameterId", "integer:6"},
                                                {"name", "text:mine"},
                                                {"pageSize", "integer:0"}}));
  list->setName("renamed");
  // The update rewrites the name in place; the row keeps its text encoding.
  ASSERT_TRUE(list->insertOrUpdate());
  EXPECT_EQ(storedRow("VLAdvertDetailLists", 6).at("name"), "text:renamed");

  // Dropping the cached records forces getById to read the table again. EXPECT_NE on the pointers
  // proves a new object was built rather than the held one returned.
  context_.forgetRecords();
  auto loaded = VLAdvertDetailList::getById(6);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.get(), list.get());
  EXPECT_EQ(loaded->name(), "renamed");
  EXPECT_EQ(loaded->searchParameterId(), 6);
  EXPECT_EQ(loaded->offset(), 0);
}

TEST_F(ListStoredRowsTest, ViewingHistoryRowsKeepTheirStoredEncodingsBothWays) {
  // The advert id is stored as BLOB text and the date as REAL seconds, the same layout the record
  // itself writes below.
  ASSERT_TRUE(userSql("INSERT INTO VLHistoryEntries (id, data, dateModified, historyId) VALUES "
                      "(3, CAST('1234' AS BLOB), 1425290400.0, 'advertdetailhistory_42')"));
  auto stored = VLAdvertDetailHistoryEntry::getAllForHistoryId("advertdetailhistory_42");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->id(), 3);
  // The BLOB text '1234' must come back as the integer 1234, and the REAL seconds as the same time
  // point at() builds.
  EXPECT_EQ(stored[0]->advertDetailId(), 1234);
  EXPECT_EQ(stored[0]->dateModified(), at(1425290400));

  auto entry = VLAdvertDetailHistoryEntry::initWithAdvertDetailId(777);
  entry->setDateModified(at(1425300000));
  entry->setHistoryId("advertdetailhistory_42");
  // insertOrUpdate assigns the id, so the expected row reads it back from the entry rather than
  // fixing a number.
  ASSERT_TRUE(entry->insertOrUpdate());
  EXPECT_EQ(storedRow("VLHistoryEntries", entry->id()),
            (std::map<std::string, std::string>{{"id", "integer:" + std::to_string(entry->id())},
                                                {"data", "blob:777"},
                                                {"dateModified", "real:1425300000.0"},
                                                {"historyId", "text:advertdetailhistory_42"}}));
  context_.forgetRecords();
  auto loaded = VLAdvertDetailHistoryEntry::getAllForHistoryId("advertdetailhistory_42");
  // Both rows load after the cache is dropped. 1425300000 is later than 1425290400, so the new
  // entry comes first.
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->advertDetailId(), 777) << "newest first";
  EXPECT_EQ(loaded[0]->dateModified(), at(1425300000));
}

}  // namespace
