/*
 * Tests a per-member viewing history. The identifier is built from the member id, entries are
 * stored in VLHistoryEntries under it, the history is capped at thirty, and an advert seen again
 * moves to the front without a second entry. A second test checks that members' histories stay
 * apart and that purging a detail list's adverts keeps every advert some history names.
 */
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/adverts/AdvertReplyReader.h"

using namespace velmo;

namespace {

class VLAdvertDetailHistoryListTest : public adverttest::AdvertDatabaseTest {};

TEST_F(VLAdvertDetailHistoryListTest, KeepsThirtyNewestFirstAndMovesAnAdvertSeenAgainToTheFront) {
  auto history = VLAdvertDetailHistoryList::initForMemberId(7);
  EXPECT_EQ(history->identifier(), "advertdetailhistory_7");
  // After 31 adds the first advert is the one dropped. The row count proves the cap holds in the
  // table, not only in memory.
  for (std::int32_t advertId = 1; advertId <= 31; ++advertId) ASSERT_TRUE(history->addToHistory(AdvertId(advertId)));
  EXPECT_EQ(history->count(), 30);
  EXPECT_FALSE(history->contains(AdvertId(1))) << "the oldest is dropped";
  EXPECT_EQ(history->advertDetailIdSortedByHistoryDateDesc().front(), 31);
  EXPECT_EQ(adverttest::userCount("SELECT count(*) FROM VLHistoryEntries WHERE historyId = 'advertdetailhistory_7'"), 30);

  // Advert 5 already sits in the history, so re-adding it reorders the list: 5 goes before 31 and
  // the count stays 30.
  ASSERT_TRUE(history->addToHistory(AdvertId(5)));
  EXPECT_EQ(history->count(), 30) << "no second entry";
  EXPECT_EQ(history->advertDetailIdSortedByHistoryDateDesc().front(), 5);
  EXPECT_EQ(history->advertDetailIdSortedByHistoryDateDesc()[1], 31);

  // A fresh list for the same member reads the same order back from its stored rows.
  auto reloaded = VLAdvertDetailHistoryList::initForMemberId(7);
  EXPECT_EQ(reloaded->advertDetailIdSortedByHistoryDateDesc(), history->advertDetailIdSortedByHistoryDateDesc());
}

TEST_F(VLAdvertDetailHistoryListTest, MembersHaveSeparateHistoriesAndThePurgeKeepsEveryMembersAdverts) {
  auto mine = VLAdvertDetailHistoryList::initForMemberId(7);
  auto theirs = VLAdvertDetailHistoryList::initForMemberId(8);
  ASSERT_TRUE(mine->addToHistory(AdvertId(101)));
  ASSERT_TRUE(theirs->addToHistory(AdvertId(102)));
  EXPECT_TRUE(mine->contains(AdvertId(101)));
  EXPECT_FALSE(mine->contains(AdvertId(102)));
  // The set spans every member's history, not only one.
  EXPECT_EQ(VLAdvertDetailHistoryList::allHistorizedAdvertIdsAsSet(), (std::set<std::int32_t>{101, 102}));

  for (std::int32_t advertId : {101, 102, 103}) {
    ASSERT_TRUE(AdvertReplyReader::readReply(nlohmann::json{{"Id", advertId}}, nullptr));
  }
  // Of the three stored adverts only 103 is in no history, so it alone is purged.
  ASSERT_TRUE(VLAdvertDetail::deleteAdvertsOnlyInThisDetailList(1));
  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({101, 102, 103})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{101, 102}));

  ASSERT_TRUE(mine->removeFromHistory(AdvertId(101)));
  EXPECT_TRUE(mine->removeFromHistory(AdvertId(999))) << "an advert not held is no failure";
  // After 101 is removed and member 8's history is cleared, no advert id is left in any history.
  ASSERT_TRUE(theirs->clearHistory());
  EXPECT_TRUE(VLAdvertDetailHistoryList::allHistorizedAdvertIdsAsSet().empty());
}

}  // namespace
