/*
 * Tests VLAdvertDetailFavoriteList: the current member's favourite adverts, kept on the device as
 * VLHistoryEntries rows under the history id "advertdetailfavorites_" plus the member id, and on
 * the back-end under favorites. FavoriteListTest logs in member 42 and collects adverts that are
 * not yet that member's favourites. Each operation starts async, is watched through an adapter
 * from progressAdapter, and runs to its end by pumping until the adapter hears an outcome. The
 * cases cover adds and removals that change the device only after the back-end accepted them,
 * fetches that merge the back-end's list or refuse unreadable replies, the kMaximumEntries bound,
 * rows changed by another process, and requests through a relay that ends kept-alive connections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "tests/velmo/models/member/MemberTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "tests/support/backend/HeldReply.h"
#include "tests/support/relay/ConnectionRelay.h"

namespace membertest {
namespace {

using nlohmann::json;
using velmo::AdvertId;
using velmo::MemberId;
using velmo::VLAdvertDetailFavoriteList;

// Records the deserialization progress values and the outcome of one kind.
struct Progress {
  // Percentages of the deserialization progress type only, in the order reported.
  std::vector<std::int32_t> deserialization;
  // One entry per outcome heard: "success", "failure" or "cancel".
  std::vector<std::string> events;
  // Weak: the target may be the list, whose observer collection holds the adapter that holds this.
  std::weak_ptr<kit::DVOperationTarget> target;
  // -1 until a success or failure reports a status; a cancel leaves it unchanged.
  std::int32_t status = -1;
  bool finished() const { return !events.empty(); }
};

kit::DVOperationObserverAdapterPtr progressAdapter(const std::shared_ptr<Progress>& p) {
  // The blocks follow in this order: start, progress, success, failure and cancel; start records
  // nothing.
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {},
      [p](std::int32_t type, std::int32_t percent) {
        if (type == kit::DVOperationProgressTypeDeserialization) p->deserialization.push_back(percent);
      },
      [p](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        p->events.push_back("success");
        p->target = target;
        p->status = status;
      },
      [p](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status, const kit::DVOptionalError&) {
        p->events.push_back("failure");
        p->target = target;
        p->status = status;
      },
      [p] { p->events.push_back("cancel"); });
}

// Counts the rows under one history id with SQL of its own, so the count does not depend on the
// list's own view; -1 when the query gives no row.
int rowCount(const std::string& historyId) {
  auto queue = velmo::userDataDatabaseQueue();
  return queue->withDatabase([&](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT COUNT(*) FROM VLHistoryEntries WHERE historyId = ?",
                                kit::DVSqlArguments{kit::DVSqlValue(historyId)});
    return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
  });
}

// Advert ids in the list's order, which the tests read as newest first.
std::vector<std::int32_t> idsOf(const VLAdvertDetailFavoriteList& list) {
  std::vector<std::int32_t> ids;
  for (const auto& entry : list.favoriteEntries()) ids.push_back(entry->advertDetailId().value());
  return ids;
}

class FavoriteListTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    member_ = context_->currentMember();
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    // The log-in is expected to make member 42 current, whose rows are "advertdetailfavorites_42".
    ASSERT_EQ(member_->id(), 42);
    list_ = context_->advertDetailFavoriteList();
    ASSERT_TRUE(list_);
    ASSERT_EQ(list_->memberId(), MemberId(42));
    // Drops the log-in's requests, so requestsTo and requestCount see only what the test sends.
    server_->clearRequests();
    const auto ids = server_->store().advertIds();
    const auto favorites = server_->store().favoriteIds(42);
    // freeIds_ keeps the back-end's advert order, leaving out ids that are already favourites of
    // 42.
    for (int id : ids)
      if (std::find(favorites.begin(), favorites.end(), id) == favorites.end()) freeIds_.push_back(id);
    // Tests use up to freeIds_[2].
    ASSERT_GE(freeIds_.size(), 3u);
  }

  // The adapter stays registered until the end of the test, so it hears every later add.
  std::shared_ptr<Progress> watchAdds() {
    auto p = std::make_shared<Progress>();
    list_->addObserverForAddAdvertDetailFavoriteOperation(progressAdapter(p));
    return p;
  }

  // Runs one fetch of the favourites to its end, watched by `p`: it starts and it ends.
  ::testing::AssertionResult fetchedFavorites(std::shared_ptr<Progress>& p) {
    // A new Progress for each fetch, so events from an earlier fetch never count.
    p = std::make_shared<Progress>();
    auto adapter = progressAdapter(p);
    list_->addObserverForGetAdvertDetailFavoritesOperation(adapter);
    // asyncUpdateFavorites returns null when it starts nothing; the pump is then skipped.
    const bool started = list_->asyncUpdateFavorites() != nullptr;
    const bool ended = started && pump([&] { return p->finished(); });
    // Removed on every path, so a later fetch reports only to its own adapter.
    list_->removeObserverForGetAdvertDetailFavoritesOperation(adapter);
    if (!started) return ::testing::AssertionFailure() << "the fetch did not start";
    if (!ended) return ::testing::AssertionFailure() << "the fetch did not end";
    return ::testing::AssertionSuccess();
  }

  velmo::VLMember::Ptr member_;
  VLAdvertDetailFavoriteList::Ptr list_;
  std::vector<int> freeIds_;  // adverts of the stand-in that are not yet favourites of member 42
};

TEST_F(FavoriteListTest, AddGoesToTheServerFirstThenToTheDevice) {
  const int advert = freeIds_[0];
  auto heard = watchAdds();
  auto target = std::make_shared<kit::DVOperationTarget>();
  // Right after the start the device is unchanged: the advert is listed only once the back-end has
  // accepted it.
  ASSERT_TRUE(list_->asyncAddToFavorites(AdvertId(advert), target));
  EXPECT_FALSE(list_->contains(AdvertId(advert)));
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  ASSERT_EQ(heard->events, std::vector<std::string>{"success"});
  // The target passed to asyncAddToFavorites comes back with the success.
  EXPECT_EQ(heard->target.lock(), target);

  auto requests = requestsTo("PUT", "favorites/" + std::to_string(advert));
  ASSERT_EQ(requests.size(), 1u);
  // The PUT carries the log-in's credentials as basic authorization and has no body.
  EXPECT_EQ(requests[0].header("Authorization"), standin::BackendStandin::basicAuthorization("max", "max-secret"));
  EXPECT_TRUE(requests[0].body.empty());
  ASSERT_FALSE(list_->favoriteEntries().empty());
  EXPECT_EQ(list_->favoriteEntries().front()->advertDetailId(), AdvertId(advert));
  // The rows, the list and the member's favourite count agree after the add.
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), list_->count());
  EXPECT_EQ(member_->favoritesCount(), list_->count());
  const auto server = server_->store().favoriteIds(42);
  EXPECT_NE(std::find(server.begin(), server.end(), advert), server.end());
}

TEST_F(FavoriteListTest, AnAcceptedAddWhoseReplyHasABodyIsASuccess) {
  // A reply with a body still counts as an accepted add.
  server_->script("PUT", "favorites/" + std::to_string(freeIds_[0]), reply(R"({"Message":"ok"})"));
  auto heard = watchAdds();
  list_->asyncAddToFavorites(AdvertId(freeIds_[0]));
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->events, std::vector<std::string>{"success"});
  EXPECT_TRUE(list_->contains(AdvertId(freeIds_[0])));
}

TEST_F(FavoriteListTest, RefusedAddChangesNothing) {
  server_->script("PUT", "favorites/" + std::to_string(freeIds_[0]), reply(R"({"Message":"no"})", 500));
  auto heard = watchAdds();
  list_->asyncAddToFavorites(AdvertId(freeIds_[0]));
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->events, std::vector<std::string>{"failure"});
  EXPECT_EQ(heard->status, 500);
  EXPECT_FALSE(list_->contains(AdvertId(freeIds_[0])));
  // A refused add writes no rows.
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), 0);
}

TEST_F(FavoriteListTest, QuickAddsOfDifferentAdvertsAllGoThroughAndARepeatAnswersTheRunningOne) {
  auto heard = watchAdds();
  auto first = list_->asyncAddToFavorites(AdvertId(freeIds_[0]));
  auto second = list_->asyncAddToFavorites(AdvertId(freeIds_[1]));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  // A repeat add of an advert whose add is still running returns that operation, and no second PUT
  // goes out.
  EXPECT_EQ(list_->asyncAddToFavorites(AdvertId(freeIds_[0])), first);
  ASSERT_TRUE(pump([&] { return heard->events.size() == 2; }));
  EXPECT_EQ(heard->events, (std::vector<std::string>{"success", "success"}));
  EXPECT_TRUE(list_->contains(AdvertId(freeIds_[0])));
  EXPECT_TRUE(list_->contains(AdvertId(freeIds_[1])));
  EXPECT_EQ(requestsTo("PUT", "favorites/" + std::to_string(freeIds_[0])).size(), 1u);
  EXPECT_EQ(requestsTo("PUT", "favorites/" + std::to_string(freeIds_[1])).size(), 1u);
  // Both adds count towards the member: 2.
  EXPECT_EQ(member_->favoritesCount(), 2);
}

TEST_F(FavoriteListTest, AddingAFavouriteAgainSendsNothingAndSucceedsAtOnce) {
  // The plain addToFavorites changes the device only; requestCount stays 0 below.
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[0])));
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[1])));
  auto heard = watchAdds();
  // An advert that is already a favourite gets no operation, yet the adapter hears a success with
  // status 200 at once, without any pump.
  EXPECT_FALSE(list_->asyncAddToFavorites(AdvertId(freeIds_[0])));
  EXPECT_EQ(heard->events, std::vector<std::string>{"success"});
  EXPECT_EQ(heard->status, 200);
  // Added 0 then 1, so 1 was the newest; the repeat add brings 0 back to the front.
  EXPECT_EQ(idsOf(*list_), (std::vector<std::int32_t>{freeIds_[0], freeIds_[1]}));
  EXPECT_EQ(server_->requestCount(), 0u);
}

TEST_F(FavoriteListTest, RemoveAndRemoveAllChangeTheDeviceAfterTheServer) {
  auto heardAdd = watchAdds();
  list_->asyncAddToFavorites(AdvertId(freeIds_[0]));
  list_->asyncAddToFavorites(AdvertId(freeIds_[1]));
  ASSERT_TRUE(pump([&] { return heardAdd->events.size() == 2; }));

  auto removed = std::make_shared<Progress>();
  list_->addObserverForRemoveAdvertDetailFavoriteOperation(progressAdapter(removed));
  ASSERT_TRUE(list_->asyncRemoveFromFavorites(AdvertId(freeIds_[0])));
  // Still listed while its DELETE runs.
  EXPECT_TRUE(list_->contains(AdvertId(freeIds_[0])));
  ASSERT_TRUE(pump([&] { return removed->finished(); }));
  EXPECT_FALSE(list_->contains(AdvertId(freeIds_[0])));
  EXPECT_EQ(member_->favoritesCount(), 1);

  auto all = std::make_shared<Progress>();
  list_->addObserverForRemoveAllFavoritesOperation(progressAdapter(all));
  ASSERT_TRUE(list_->asyncRemoveAllFavorites());
  ASSERT_TRUE(pump([&] { return all->finished(); }));
  EXPECT_EQ(all->events, std::vector<std::string>{"success"});
  EXPECT_EQ(list_->count(), 0);
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), 0);
  EXPECT_EQ(member_->favoritesCount(), 0);
  EXPECT_TRUE(server_->store().favoriteIds(42).empty());
  auto requests = requestsTo("DELETE", "favorites");
  ASSERT_EQ(requests.size(), 1u);
  // Removing all sends one DELETE on favorites, with this query.
  EXPECT_EQ(requests[0].query, "language=de");
}

TEST_F(FavoriteListTest, MergeLetsTheServerWinAndReReadsOnlyNewerAdverts) {
  const auto& formatter = velmo::VLApiClient::sharedApiDateFormatter();
  const auto storedDate = *formatter.dateFromString("2015-03-01T10:00:00");
  struct Case {
    const char* name;
    const char* modifiedOf2;
    // reReads lists the adverts that the store must read again over their stored copy: only those
    // whose Modified is later than storedDate.
    std::vector<int> reReads;
  };
  const Case cases[] = {
      {"newer", "2015-03-02T10:00:00", {2}},
      {"unchanged", "2015-03-01T10:00:00", {}},
      {"older", "2015-02-01T10:00:00", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(list_->clearFavorites());
    ASSERT_TRUE(list_->addToFavorites(AdvertId(1)));
    ASSERT_TRUE(list_->addToFavorites(AdvertId(2)));
    std::vector<int> reReads, firstReads;
    VLAdvertDetailFavoriteList::AdvertStore store;
    // Adverts 1 and 2 are found stored at storedDate; every other id is not stored.
    store.find = [&](AdvertId id, kit::DVDatabase&) -> std::optional<VLAdvertDetailFavoriteList::AdvertStore::Stored> {
      if (id.value() == 1 || id.value() == 2) return VLAdvertDetailFavoriteList::AdvertStore::Stored{storedDate};
      return std::nullopt;
    };
    // Records each element read, split by whether a stored copy existed; always accepts.
    store.read = [&](const json& element, bool stored, kit::DVDatabase&) {
      (stored ? reReads : firstReads).push_back(element["Id"].get<int>());
      return true;
    };
    list_->setAdvertStore(store);
    // The reply holds 2 and 3 but not 1, so the merge drops 1: the back-end's list wins.
    server_->script("GET", "favorites",
                    reply(json::array({{{"Id", 2}, {"Modified", c.modifiedOf2}},
                                       {{"Id", 3}, {"Modified", "2015-03-02T10:00:00"}}})
                              .dump()));
    std::shared_ptr<Progress> p;
    ASSERT_TRUE(fetchedFavorites(p));
    EXPECT_EQ(p->events, std::vector<std::string>{"success"});
    // Two elements: 0 at the start, 50 after the first, 100 after the second, then one more 100.
    EXPECT_EQ(p->deserialization, (std::vector<std::int32_t>{0, 50, 100, 100}));
    // The reply is newest first, and so is the list after it.
    EXPECT_EQ(idsOf(*list_), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(reReads, c.reReads);
    // Advert 3 had no stored copy, so it is read once as new, in every case.
    EXPECT_EQ(firstReads, std::vector<int>{3});
    EXPECT_EQ(rowCount("advertdetailfavorites_42"), 2);
    EXPECT_EQ(member_->favoritesCount(), 2);
  }
}

TEST_F(FavoriteListTest, MergeAgainstTheStandInTakesTheServersFavourites) {
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[0])));
  auto p = std::make_shared<Progress>();
  list_->addObserverForGetAdvertDetailFavoritesOperation(progressAdapter(p));
  ASSERT_TRUE(list_->asyncUpdateFavorites());
  // A fetch started while one runs returns the running operation; only one GET goes out.
  EXPECT_EQ(list_->asyncUpdateFavorites(), list_->getAdvertDetailFavoritesOperation());
  ASSERT_TRUE(pump([&] { return p->finished(); }));
  ASSERT_EQ(p->events, std::vector<std::string>{"success"});
  auto expected = server_->store().favoriteIds(42);
  auto got = idsOf(*list_);
  // Sorted on both sides because only membership is compared here.
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, std::vector<std::int32_t>(expected.begin(), expected.end()));
  EXPECT_EQ(requestsTo("GET", "favorites").size(), 1u);
  // The favourites' adverts came with the reply and are stored, so the favourites screen can show them.
  for (int id : expected) {
    // Each favourite's advert was stored from the reply with a title.
    auto advert = velmo::VLAdvertDetail::getById(id);
    ASSERT_TRUE(advert) << id;
    EXPECT_TRUE(advert->title()) << id;
  }
  EXPECT_EQ(list_->favoritesSortedByAdditionDateDesc().size(), expected.size());
}

// A reply with entries that name no advert cannot be merged: each of them could be any favourite, so
// taking the rest as the whole list would drop what the member has. It is refused and the list stays.
TEST_F(FavoriteListTest, AReplyWithUnreadableEntriesIsRefusedAndTheListStays) {
  const std::vector<int> had = {freeIds_[0], freeIds_[1], freeIds_[2], 1};
  ASSERT_TRUE(list_->clearFavorites());
  // Added in reverse so that `had` is newest first, as idsOf reads it.
  for (auto it = had.rbegin(); it != had.rend(); ++it) ASSERT_TRUE(list_->addToFavorites(AdvertId(*it)));
  ASSERT_EQ(idsOf(*list_), std::vector<std::int32_t>(had.begin(), had.end()));
  VLAdvertDetailFavoriteList::AdvertStore store;
  // read accepts every element, so only the unreadable entries decide the outcome.
  store.read = [](const json&, bool, kit::DVDatabase&) { return true; };
  list_->setAdvertStore(store);
  // One readable element in every case, to show that it alone is not taken as the whole list.
  const json readable = {{"Id", had[0]}, {"Modified", "2015-03-02T10:00:00"}};
  struct Case {
    const char* name;
    json reply;
  };
  const Case cases[] = {
      {"a number, null and a text", json::array({readable, 7, nullptr, "z"})},
      {"objects without an id", json::array({readable, json::object(), {{"Title", "x"}}, {{"Id", nullptr}}})},
      {"ids of the wrong type", json::array({readable, {{"Id", "4001"}}, {{"Id", 1.5}}, {{"Id", json::array()}}})},
      {"ids out of range", json::array({readable, {{"Id", 0}}, {{"Id", -3}}, {{"Id", 4294967296LL}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->script("GET", "favorites", reply(c.reply.dump()));
    std::shared_ptr<Progress> p;
    ASSERT_TRUE(fetchedFavorites(p));
    EXPECT_EQ(p->events, std::vector<std::string>{"failure"});
    // Refused with the rejected status; the four ids and rows stay.
    EXPECT_EQ(p->status, kit::DVOperationStatusRejected);
    EXPECT_EQ(idsOf(*list_), std::vector<std::int32_t>(had.begin(), had.end()));
    EXPECT_EQ(rowCount("advertdetailfavorites_42"), 4);
  }
}

// The reply is read element by element from its text, never as one tree: it takes what the whole reply
// would say and refuses what it would refuse, wherever in the text the fault lies, and a refused reply
// leaves the list as it was.
TEST_F(FavoriteListTest, AReplyReadElementByElementSaysWhatTheWholeReplySays) {
  const std::vector<int> had = {freeIds_[0], freeIds_[1]};
  VLAdvertDetailFavoriteList::AdvertStore store;
  store.read = [](const json&, bool, kit::DVDatabase&) { return true; };
  list_->setAdvertStore(store);
  const std::string first = std::to_string(freeIds_[2]);
  // 600 nested brackets, deeper than the reader accepts.
  const std::string nested = std::string(600, '[') + std::string(600, ']');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::int32_t> taken;  // empty: refused
    bool rejected;                    // refused by the reader, not by the transfer
  };
  const std::vector<Case> cases = {
      {"a mark and spaces before, an id given twice (the last counts)",
       "\xEF\xBB\xBF \n[ {\"Id\":\"x\",\"Title\":\"a ] , [ in a text\",\"Id\":" + first + "} ,\n{\"Id\":1}]\n",
       {freeIds_[2], 1}, false},
      {"an empty list", "[]", {}, false},
      {"an element nested past the bound", "[{\"Id\":" + first + "},{\"Id\":1,\"Deep\":" + nested + "}]", {}, true},
      {"an id given twice, the last unreadable", "[{\"Id\":" + first + ",\"Id\":\"x\"}]", {}, true},
      {"an object instead of a list", "{\"Id\":" + first + "}", {}, true},
      {"a list cut after an element", "[{\"Id\":" + first + "},", {}, false},
      {"damage in the last element", "[{\"Id\":" + first + "},{\"Id\":1,}]", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(list_->clearFavorites());
    for (auto it = had.rbegin(); it != had.rend(); ++it) ASSERT_TRUE(list_->addToFavorites(AdvertId(*it)));
    server_->script("GET", "favorites", reply(c.text));
    std::shared_ptr<Progress> p;
    ASSERT_TRUE(fetchedFavorites(p));
    // "[]" succeeds with an empty list; without this flag an empty `taken` would read as a
    // refusal.
    const bool emptyList = c.text == "[]";
    if (!c.taken.empty() || emptyList) {
      EXPECT_EQ(p->events, std::vector<std::string>{"success"});
      EXPECT_EQ(idsOf(*list_), c.taken);
      continue;
    }
    EXPECT_EQ(p->events, std::vector<std::string>{"failure"});
    // Only refusals by the reader must carry the rejected status; a broken transfer may report
    // another status.
    if (c.rejected) {
      EXPECT_EQ(p->status, kit::DVOperationStatusRejected);
    }
    EXPECT_EQ(idsOf(*list_), std::vector<std::int32_t>(had.begin(), had.end()));
    EXPECT_EQ(rowCount("advertdetailfavorites_42"), 2);
  }
}

// The back-end lists the favourites newest first. After a fetch the newest comes first, on a device
// that had none of them as on the one that added them (whose own order the reply confirms).
TEST_F(FavoriteListTest, AfterAFetchTheNewestFavouriteComesFirstOnEveryDevice) {
  ASSERT_TRUE(list_->clearFavorites());
  // Clears the member's favourites on the back-end too, so both sides start empty.
  ASSERT_EQ(server_->store().removeAllFavorites(42).status, 200);
  // Added one after the other, within the same second on the back-end.
  for (int advert : {freeIds_[0], freeIds_[1]}) {
    auto heard = watchAdds();
    ASSERT_TRUE(list_->asyncAddToFavorites(AdvertId(advert), nullptr));
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
  }
  // Added 0 then 1, so 1 is the newest on the device and on the back-end.
  const std::vector<std::int32_t> newestFirst = {freeIds_[1], freeIds_[0]};
  ASSERT_EQ(idsOf(*list_), newestFirst);
  EXPECT_EQ(server_->store().favoriteIds(42), std::vector<int>(newestFirst.begin(), newestFirst.end()));

  auto fetch = [&] {
    std::shared_ptr<Progress> p;
    EXPECT_TRUE(fetchedFavorites(p));
    EXPECT_EQ(p->events, std::vector<std::string>{"success"});
  };
  // The device that added them.
  fetch();
  EXPECT_EQ(idsOf(*list_), newestFirst);
  // A device that has none of them yet.
  ASSERT_TRUE(list_->clearFavorites());
  fetch();
  EXPECT_EQ(idsOf(*list_), newestFirst);
  // The addition-date order agrees with the list's order.
  EXPECT_EQ(list_->favoritesSortedByAdditionDateDesc(),
            (std::vector<AdvertId>{AdvertId(newestFirst[0]), AdvertId(newestFirst[1])}));
  // A device that had them the other way round takes the back-end's order.
  ASSERT_TRUE(list_->clearFavorites());
  // Added 1 then 0, so locally 0 is the newest, the opposite of the back-end's order.
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[1])));
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[0])));
  fetch();
  EXPECT_EQ(idsOf(*list_), newestFirst);
  // And keeps it when it loads the rows again.
  auto reloaded = VLAdvertDetailFavoriteList::initForMemberId(MemberId(42));
  EXPECT_EQ(idsOf(*reloaded), newestFirst);
}

TEST_F(FavoriteListTest, AFetchReplyForAMemberWhoLeftChangesNothing) {
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[0])));
  testsupport::HeldReply slow;
  server_->script("GET", "favorites", slow.reply(json::array({{{"Id", 3}, {"Modified", "2015-03-02T10:00:00"}}}).dump()));
  auto p = std::make_shared<Progress>();
  list_->addObserverForGetAdvertDetailFavoritesOperation(progressAdapter(p));
  ASSERT_TRUE(list_->asyncUpdateFavorites());
  // Another member is current when the reply arrives (as after a switch of accounts).
  client_->setMemberIdProvider([] { return 55; });
  slow.release();
  ASSERT_TRUE(pump([&] { return p->finished(); }));
  EXPECT_EQ(idsOf(*list_), std::vector<std::int32_t>{freeIds_[0]});
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), 1);
  EXPECT_EQ(rowCount("advertdetailfavorites_55"), 0);
}

TEST_F(FavoriteListTest, LogOutCancelsTheFetchAndEmptiesTheList) {
  ASSERT_TRUE(list_->addToFavorites(AdvertId(freeIds_[0])));
  testsupport::HeldReply slow;
  server_->script("GET", "favorites", slow.reply(json::array({{{"Id", 3}, {"Modified", "2015-03-02T10:00:00"}}}).dump()));
  auto p = std::make_shared<Progress>();
  list_->addObserverForGetAdvertDetailFavoritesOperation(progressAdapter(p));
  ASSERT_TRUE(list_->asyncUpdateFavorites());
  // Logging out while the reply is held: the list empties and drops its operation at once, and the
  // adapter then hears a cancel, not the late reply.
  member_->logout();
  slow.release();
  EXPECT_EQ(list_->count(), 0);
  EXPECT_FALSE(list_->getAdvertDetailFavoritesOperation());
  ASSERT_TRUE(pump([&] { return p->finished(); }));
  EXPECT_EQ(p->events, std::vector<std::string>{"cancel"});
  // The member's rows are gone from the device as well.
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), 0);
  // The context's list now belongs to nobody (member 0).
  EXPECT_EQ(context_->advertDetailFavoriteList()->memberId(), MemberId(0));
}

// Another process sharing the data folder (kivano-cli beside the app) changes the favourites on the
// back-end and in the stored rows while this list is made: every change of the list starts from the rows
// as they are then, so no advert is stored twice and none it removed comes back; a fetch leaves the
// back-end's list, each advert once.
TEST_F(FavoriteListTest, ChangesStartFromTheRowsAnotherProcessChangedMeanwhile) {
  const std::string history = "advertdetailfavorites_42";
  auto queue = velmo::userDataDatabaseQueue();
  // Changes the back-end and writes a row straight into the table, so the list knows nothing of
  // it.
  auto otherProcessAdds = [&](int advert) {
    ASSERT_EQ(server_->store().addFavorite(42, advert).status, 200);
    queue->inDatabase([&](kit::DVDatabase& db) {
      ASSERT_TRUE(db.executeUpdate(
          "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
          kit::DVSqlArguments{kit::DVSqlValue(velmo::VLBaseHistoryEntry::encodeData(advert)),
                              kit::DVSqlValue(kit::DVDateOf(std::chrono::system_clock::now())),
                              kit::DVSqlValue(history)}));
    });
  };
  // Removes on the back-end and deletes the row straight from the table, so the list knows nothing
  // of it.
  auto otherProcessRemoves = [&](int advert) {
    ASSERT_EQ(server_->store().removeFavorite(42, advert).status, 200);
    queue->inDatabase([&](kit::DVDatabase& db) {
      ASSERT_TRUE(db.executeUpdate("DELETE FROM VLHistoryEntries WHERE historyId = ? AND data = ?",
                                   kit::DVSqlArguments{kit::DVSqlValue(history),
                                                       kit::DVSqlValue(velmo::VLBaseHistoryEntry::encodeData(advert))}));
    });
  };
  auto add = [&](int advert) {
    auto heard = watchAdds();
    list_->asyncAddToFavorites(AdvertId(advert));
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
    EXPECT_EQ(heard->events, std::vector<std::string>{"success"});
  };
  auto rowsOf = [&](int advert) {
    return queue->withDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT COUNT(*) FROM VLHistoryEntries WHERE historyId = ? AND data = ?",
                                  kit::DVSqlArguments{kit::DVSqlValue(history),
                                                      kit::DVSqlValue(velmo::VLBaseHistoryEntry::encodeData(advert))});
      return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    });
  };
  ASSERT_EQ(list_->count(), 0);

  otherProcessAdds(freeIds_[0]);
  // The add must find the row the other process wrote and not store the advert a second time.
  add(freeIds_[0]);  // the member taps the same advert in the app
  EXPECT_EQ(rowsOf(freeIds_[0]), 1) << "stored once";
  EXPECT_EQ(idsOf(*list_), std::vector<std::int32_t>{freeIds_[0]});

  add(freeIds_[1]);
  // Removed behind the list's back, between two adds; the next add starts from the rows and must
  // not bring it back.
  otherProcessRemoves(freeIds_[1]);
  add(freeIds_[2]);
  EXPECT_EQ(rowsOf(freeIds_[1]), 0);
  // Newest first: freeIds_[2], then freeIds_[0]; freeIds_[1] is gone.
  EXPECT_EQ(idsOf(*list_), (std::vector<std::int32_t>{freeIds_[2], freeIds_[0]})) << "the removed one is not shown";
  EXPECT_EQ(member_->favoritesCount(), 2);

  // After this removal the fetch must leave exactly the back-end's list, each advert once, in the
  // list and in the rows.
  otherProcessRemoves(freeIds_[0]);
  auto p = std::make_shared<Progress>();
  list_->addObserverForGetAdvertDetailFavoritesOperation(progressAdapter(p));
  ASSERT_TRUE(list_->asyncUpdateFavorites());
  ASSERT_TRUE(pump([&] { return p->finished(); }));
  EXPECT_EQ(p->events, std::vector<std::string>{"success"});
  const auto server = server_->store().favoriteIds(42);
  EXPECT_EQ(idsOf(*list_), std::vector<std::int32_t>(server.begin(), server.end()));
  EXPECT_EQ(rowCount(history), static_cast<int>(server.size()));
  EXPECT_NE(std::find(server.begin(), server.end(), freeIds_[2]), server.end());
  for (int gone : {freeIds_[0], freeIds_[1]}) EXPECT_EQ(std::find(server.begin(), server.end(), gone), server.end());
}

TEST_F(FavoriteListTest, TheTenThousandthFavouriteEvictsTheOldest) {
  const std::string history = "advertdetailfavorites_77";
  auto queue = velmo::userDataDatabaseQueue();
  // The rows are written in one transaction, one second apart and starting a day ago, so advert 1
  // is the oldest and advert kMaximumEntries the newest.
  queue->inTransaction([&](kit::DVDatabase& db, bool&) {
    const auto base = kit::DVDateOf(std::chrono::system_clock::now() - std::chrono::hours(24));
    for (int i = 1; i <= VLAdvertDetailFavoriteList::kMaximumEntries; ++i) {
      ASSERT_TRUE(db.executeUpdate(
          "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
          kit::DVSqlArguments{kit::DVSqlValue(velmo::VLBaseHistoryEntry::encodeData(i)),
                         kit::DVSqlValue(base + std::chrono::seconds(i)), kit::DVSqlValue(history)}));
    }
  });
  auto list = VLAdvertDetailFavoriteList::initForMemberId(MemberId(77));
  // The list holds 9999 entries, its full bound.
  ASSERT_EQ(list->count(), 9999);
  // The back of the list holds the oldest entry, advert 1.
  EXPECT_EQ(list->favoriteEntries().back()->advertDetailId(), AdvertId(1));
  ASSERT_TRUE(list->addToFavorites(AdvertId(10000)));
  // Adding one more keeps the count at 9999: the oldest, advert 1, is evicted, and the new advert
  // comes first.
  EXPECT_EQ(list->count(), 9999);
  EXPECT_FALSE(list->contains(AdvertId(1)));
  EXPECT_EQ(list->favoriteEntries().front()->advertDetailId(), AdvertId(10000));
  // The eviction also removes the row, not just the list entry.
  EXPECT_EQ(rowCount(history), 9999);
}

// A member with more favourites than the device keeps: the back-end lists them newest first (each added
// on its own minute), and the device keeps the newest, whatever it held before; the list says it is full.
TEST_F(FavoriteListTest, OverTheBoundTheDeviceKeepsTheNewestFavourites) {
  constexpr int kOnServer = 10500;
  constexpr int kKept = VLAdvertDetailFavoriteList::kMaximumEntries;
  // Advert n was added on minute n: the newest first.
  json favourites = json::array();
  const auto start = std::chrono::sys_days{std::chrono::year{2015} / 3 / 1};
  const auto& formatter = velmo::VLApiClient::sharedApiDateFormatter();
  // n runs from 10500 down and advert n was modified at minute n, so the reply is newest first.
  for (int n = kOnServer; n >= 1; --n)
    favourites.push_back({{"Id", n}, {"Modified", formatter.stringFromDate(kit::DVDateOf(start + std::chrono::minutes(n)))}});
  server_->script("GET", "favorites", reply(favourites.dump()));
  std::vector<std::int32_t> newest;
  // The kKept newest ids: 10500 down to 10500 - kKept + 1.
  for (int n = kOnServer; n > kOnServer - kKept; --n) newest.push_back(n);

  struct Case {
    const char* name;
    std::vector<int> heldBefore;  // oldest first
  };
  std::vector<int> oldest;
  for (int n = 1; n <= kKept; ++n) oldest.push_back(n);
  // The second device starts full with ids 1 to kKept, all older than what it must keep, so the
  // fetch has to replace every one of them.
  const Case cases[] = {{"a device with none", {}}, {"a device holding the oldest", oldest}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(list_->clearFavorites());
    velmo::userDataDatabaseQueue()->inTransaction([&](kit::DVDatabase& db, bool&) {
      const auto base = kit::DVDateOf(std::chrono::system_clock::now() - std::chrono::hours(24));
      for (int n : c.heldBefore)
        ASSERT_TRUE(db.executeUpdate("INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (?, ?, ?)",
                                     kit::DVSqlArguments{kit::DVSqlValue(velmo::VLBaseHistoryEntry::encodeData(n)),
                                                         kit::DVSqlValue(base + std::chrono::seconds(n)),
                                                         kit::DVSqlValue(list_->identifier())}));
    });
    std::shared_ptr<Progress> p;
    ASSERT_TRUE(fetchedFavorites(p));
    ASSERT_EQ(p->events, std::vector<std::string>{"success"});
    EXPECT_EQ(idsOf(*list_), newest);
    // A list built anew for member 42 reads the same kept ids from the rows.
    EXPECT_EQ(idsOf(*VLAdvertDetailFavoriteList::initForMemberId(MemberId(42))), newest);
    EXPECT_EQ(rowCount("advertdetailfavorites_42"), kKept);
    EXPECT_TRUE(list_->isFull());
  }
  ASSERT_TRUE(list_->removeFromFavorites(AdvertId(kOnServer)));
  // Removing one entry brings the list below its bound.
  EXPECT_FALSE(list_->isFull());
}

TEST_F(FavoriteListTest, ReadersNeverWrite) {
  ASSERT_TRUE(list_->addToFavorites(AdvertId(1)));
  ASSERT_TRUE(list_->addToFavorites(AdvertId(2)));
  VLAdvertDetailFavoriteList::AdvertStore store;
  // Only advert 2 counts as stored, so the sorted list leaves out advert 1 while the count and the
  // rows keep both.
  store.isStored = [](AdvertId id) { return id.value() == 2; };
  list_->setAdvertStore(store);
  EXPECT_EQ(list_->favoritesSortedByAdditionDateDesc(), std::vector<AdvertId>{AdvertId(2)});
  EXPECT_EQ(list_->count(), 2);
  EXPECT_EQ(rowCount("advertdetailfavorites_42"), 2);
  // Newest first, comma separated.
  EXPECT_EQ(list_->favoriteIdsAsString(), "2,1");
  EXPECT_EQ(list_->favoriteIdsAsSet(), (std::set<std::int32_t>{1, 2}));
  // A list for member 4 never reads the rows of member 42.
  EXPECT_EQ(VLAdvertDetailFavoriteList::initForMemberId(MemberId(4))->count(), 0);
}

// Through a relay that hands each request reusing a kept-alive connection on to the stand-in and ends the
// connection once the stand-in began its reply: it acted, and only the reply was lost. The favourites' reads
// are sent again; an add (PUT) and a removal (DELETE) carry no key and never meet such a connection, so each
// reaches the stand-in once and succeeds.
class FavoritesThroughARelayTest : public MemberTest,
                                   public ::testing::WithParamInterface<testsupport::ConnectionRelay::Ending> {
 protected:
  void adjustStandin(standin::StandinOptions& options) override {
    MemberTest::adjustStandin(options);
    // The stand-in never idles a connection out itself: every ending is the relay's, at a request.
    options.keepAliveTimeout = std::chrono::seconds(static_cast<int>(testsupport::kPatienceSeconds));
  }
  void SetUp() override {
    MemberTest::SetUp();
    // Reach::Acted: each ended request has already reached the back-end and been acted on before
    // the relay ends its connection.
    relay_ = std::make_unique<testsupport::ConnectionRelay>(server_->port(), GetParam(),
                                                            testsupport::ConnectionRelay::Reach::Acted);
    // Sends the client's requests through the relay rather than straight to the back-end.
    platform::UserDefaults::standard().setString("preferredBaseUrl", relay_->through(server_->baseUrl()));
    client_->setDefaultHeader("Connection", "");
    member_ = context_->currentMember();
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    list_ = context_->advertDetailFavoriteList();
    ASSERT_TRUE(list_);
    const auto favorites = server_->store().favoriteIds(42);
    for (int id : server_->store().advertIds())
      if (std::find(favorites.begin(), favorites.end(), id) == favorites.end()) freeIds_.push_back(id);
    ASSERT_GE(freeIds_.size(), 4u);
    // Four adverts: each is added and later removed once.
    freeIds_.resize(4);
  }
  void TearDown() override {
    MemberTest::TearDown();
    relay_.reset();
  }

  // Runs one of the list's operations to its end; whether it succeeded.
  bool runs(void (VLAdvertDetailFavoriteList::*observe)(const kit::DVOperationObserverAdapterPtr&),
            void (VLAdvertDetailFavoriteList::*unobserve)(const kit::DVOperationObserverAdapterPtr&),
            const std::function<void()>& start) {
    auto heard = std::make_shared<Progress>();
    auto adapter = progressAdapter(heard);
    ((*list_).*observe)(adapter);
    start();
    // pump's result is ignored; when no outcome came, `events` is empty and the check below fails.
    pump([&] { return heard->finished(); });
    ((*list_).*unobserve)(adapter);
    // Success means exactly one event, and that event is a success.
    return heard->events == std::vector<std::string>{"success"};
  }
  bool fetched() {
    return runs(&VLAdvertDetailFavoriteList::addObserverForGetAdvertDetailFavoritesOperation,
                &VLAdvertDetailFavoriteList::removeObserverForGetAdvertDetailFavoritesOperation,
                [&] { list_->asyncUpdateFavorites(); });
  }

  std::unique_ptr<testsupport::ConnectionRelay> relay_;
  velmo::VLMember::Ptr member_;
  VLAdvertDetailFavoriteList::Ptr list_;
  std::vector<int> freeIds_;
};

TEST_P(FavoritesThroughARelayTest, EachAddAndRemovalReachesTheBackEndOnceAndTheReadsBetweenAreAnswered) {
  for (const int advert : freeIds_) {
    // A fetch before each change, so that the change follows a read on a kept-alive connection.
    ASSERT_TRUE(fetched()) << advert;
    EXPECT_TRUE(runs(&VLAdvertDetailFavoriteList::addObserverForAddAdvertDetailFavoriteOperation,
                     &VLAdvertDetailFavoriteList::removeObserverForAddAdvertDetailFavoriteOperation,
                     [&] { list_->asyncAddToFavorites(AdvertId(advert)); }))
        << advert;
    EXPECT_TRUE(list_->contains(AdvertId(advert)));
  }
  for (const int advert : freeIds_) {
    ASSERT_TRUE(fetched()) << advert;
    EXPECT_TRUE(runs(&VLAdvertDetailFavoriteList::addObserverForRemoveAdvertDetailFavoriteOperation,
                     &VLAdvertDetailFavoriteList::removeObserverForRemoveAdvertDetailFavoriteOperation,
                     [&] { list_->asyncRemoveFromFavorites(AdvertId(advert)); }))
        << advert;
    EXPECT_FALSE(list_->contains(AdvertId(advert)));
  }
  for (const int advert : freeIds_) {
    // The relay never caused a PUT or a DELETE to reach the back-end twice.
    EXPECT_EQ(requestsTo("PUT", "favorites/" + std::to_string(advert)).size(), 1u) << advert;
    EXPECT_EQ(requestsTo("DELETE", "favorites/" + std::to_string(advert)).size(), 1u) << advert;
  }
  // At least one connection was ended per advert.
  EXPECT_GE(relay_->endedConnections(), freeIds_.size()) << "the reads met connections that lost their replies";
}

INSTANTIATE_TEST_SUITE_P(Endings, FavoritesThroughARelayTest,
                         ::testing::Values(testsupport::ConnectionRelay::Ending::Fin,
                                           testsupport::ConnectionRelay::Ending::Reset),
                         [](const auto& info) {
                           // Names each instance by how the relay ends its connections.
                           return info.param == testsupport::ConnectionRelay::Ending::Fin ? "FIN" : "RST";
                         });

}  // namespace
}  // namespace membertest
