// Favourite rows as the app has always written them: a row put in with plain SQL loads, and an entry
// writes the same encodings (the advert id as JSON text in the BLOB, a REAL date).

#include <gtest/gtest.h>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteEntry.h"

using namespace velmo;
using adverttest::at;
using adverttest::storedRow;
using adverttest::userSql;

namespace {

// Each test has a context of its own, so its caches start empty.
class FavoriteStoredRowsTest : public adverttest::AdvertDatabaseTest {};

TEST_F(FavoriteStoredRowsTest, FavouriteRowsKeepTheirStoredEncodingsBothWays) {
  ASSERT_TRUE(userSql("INSERT INTO VLHistoryEntries (id, data, dateModified, historyId) VALUES "
                      "(3, CAST('1234' AS BLOB), 1425290400.0, 'advertdetailfavorites_42'), "
                      "(4, NULL, NULL, 'advertdetailfavorites_42')"));
  auto stored = VLAdvertDetailFavoriteEntry::getAllForHistoryId("advertdetailfavorites_42");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]->id(), 3);
  EXPECT_EQ(stored[0]->advertDetailId(), AdvertId(1234));
  EXPECT_EQ(stored[0]->dateModified(), at(1425290400));
  EXPECT_EQ(stored[0]->historyId(), "advertdetailfavorites_42");
  EXPECT_EQ(stored[1]->advertDetailId(), AdvertId(0)) << "a row without data is no advert";
  EXPECT_FALSE(stored[1]->dateModified());

  auto entry = VLAdvertDetailFavoriteEntry::initWithAdvertDetailId(AdvertId(777));
  entry->setDateModified(at(1425300000));
  entry->setHistoryId("advertdetailfavorites_42");
  ASSERT_TRUE(entry->insertOrUpdate());
  EXPECT_EQ(storedRow("VLHistoryEntries", entry->id()),
            (std::map<std::string, std::string>{{"id", "integer:" + std::to_string(entry->id())},
                                                {"data", "blob:777"},
                                                {"dateModified", "real:1425300000.0"},
                                                {"historyId", "text:advertdetailfavorites_42"}}));
  entry->setDateModified(std::nullopt);
  entry->setHistoryId(std::nullopt);
  ASSERT_TRUE(entry->insertOrUpdate());
  EXPECT_EQ(storedRow("VLHistoryEntries", entry->id()).at("dateModified"), "null:");
  EXPECT_EQ(storedRow("VLHistoryEntries", entry->id()).at("historyId"), "null:");

  context_.forgetRecords();
  auto loaded = VLAdvertDetailFavoriteEntry::getAllForHistory("advertdetailfavorites_");
  ASSERT_EQ(loaded.size(), 2u) << "the entry without a history id is nobody's";
}

}  // namespace
