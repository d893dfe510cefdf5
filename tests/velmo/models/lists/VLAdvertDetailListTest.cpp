#include "velmo/models/lists/VLAdvertDetailList.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/search/VLSearchParameters.h"

using namespace velmo;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;

namespace {

json searchReply(const std::vector<std::int32_t>& ids, std::int32_t total) {
  return json{{"ObjectIds", ids}, {"TotalCount", total}};
}

std::vector<std::int32_t> idRange(std::int32_t first, std::int32_t count, std::int32_t step = 1) {
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < count; ++i) ids.push_back(first + i * step);
  return ids;
}

class VLAdvertDetailListTest : public modeltest::BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    client_->setAdvertListPageSize(20);
    client_->setAdvertDetailIdsToPrefetch(1000);
    client_->setCredentialsProvider([] { return VLApiClient::Credentials{"max", "max-secret"}; });
    client_->setMemberIdProvider([] { return 42; });
    list_ = VLAdvertDetailList::listWithId(1, "default");
    ASSERT_TRUE(list_);
    list_->rewindAndSave();
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    list_->addObserverForGetAdvertDetailsOperation(adapter_);
  }
  void TearDown() override {
    if (list_) list_->removeObserverForGetAdvertDetailsOperation(adapter_);
    list_.reset();
    BackendModelTest::TearDown();
  }

  // One fetch to its end; what the screens heard during it.
  std::shared_ptr<Heard> fetchPage(const VLAdvertDetailList::Ptr& list) {
    auto heard = std::make_shared<Heard>();
    auto adapter = recordingAdapter(heard);
    list->addObserverForGetAdvertDetailsOperation(adapter);
    list->asyncGetAdvertDetails();
    EXPECT_TRUE(pump([&] { return heard->finished(); }));
    list->removeObserverForGetAdvertDetailsOperation(adapter);
    return heard;
  }

  std::vector<std::vector<std::int32_t>> postedPages() const {
    std::vector<std::vector<std::int32_t>> pages;
    for (const auto& request : requestsTo("POST", "advertdetails")) {
      pages.push_back(bodyOf(request)["List"].get<std::vector<std::int32_t>>());
    }
    return pages;
  }

  static std::vector<std::int32_t> idsOf(const std::vector<VLAdvertDetail::Ptr>& adverts) {
    std::vector<std::int32_t> ids;
    for (const auto& advert : adverts) ids.push_back(advert->id());
    return ids;
  }

  VLAdvertDetailList::Ptr list_;
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
};

TEST_F(VLAdvertDetailListTest, FirstPageFetchesIdsThenTheFirstTwentyAdverts) {
  server_->script("POST", "search", reply(searchReply(idRange(5001, 45), 45).dump()));
  EXPECT_FALSE(list_->asyncGetAdvertDetails()) << "the ids come first";
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_EQ(heard_->status, 200);
  EXPECT_EQ(heard_->countOf("start"), 2) << "one start per request";
  EXPECT_GE(heard_->countOf("progress"), 1);

  ASSERT_EQ(requestsTo("POST", "search").size(), 1u);
  const auto pages = requestsTo("POST", "advertdetails");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].query, "");
  EXPECT_EQ(bodyOf(pages[0])["List"], json(idRange(5001, 20)));
  EXPECT_EQ(list_->offset(), 20);
  EXPECT_TRUE(list_->hasMoreUnfetchedAdverts());
  ASSERT_TRUE(list_->advertAtIndex(0));
  EXPECT_FALSE(list_->advertAtIndex(0)->isFullyPopulated());
}

TEST_F(VLAdvertDetailListTest, FortyFiveHitsArriveInPagesOfTwentyTwentyAndFiveInResultOrder) {
  const auto ids = idRange(5045, 45, -1);  // the result order is not the id order
  server_->script("POST", "search", reply(searchReply(ids, 45).dump()));
  std::vector<std::int32_t> offsets;
  for (int page = 0; page < 3; ++page) {
    ASSERT_TRUE(fetchPage(list_)->succeeded()) << page;
    offsets.push_back(list_->offset());
  }
  EXPECT_EQ(offsets, (std::vector<std::int32_t>{20, 40, 45}));
  EXPECT_FALSE(list_->hasMoreUnfetchedAdverts());
  const auto pages = postedPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 20u);
  EXPECT_EQ(pages[1].size(), 20u);
  EXPECT_EQ(pages[2], (std::vector<std::int32_t>(ids.begin() + 40, ids.end())));
  EXPECT_EQ(idsOf(list_->adverts()), ids);
  // A reader that pages reads what each page added, by position; nothing at or past the end.
  EXPECT_EQ(idsOf(list_->advertsFrom(0)), ids);
  EXPECT_EQ(idsOf(list_->advertsFrom(40)), std::vector<std::int32_t>(ids.begin() + 40, ids.end()));
  EXPECT_TRUE(list_->advertsFrom(45).empty());
  EXPECT_TRUE(list_->advertsFrom(1000).empty());
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);

  const auto before = server_->requestCount();
  EXPECT_FALSE(list_->asyncGetAdvertDetails()) << "nothing more to fetch";
  EXPECT_EQ(server_->requestCount(), before);
}

// A caller that pages on (the command line) reads ahead: each page's request goes out as soon as the
// reply before it came. Every page is still asked for once, in order, none past the last one asked for,
// and the list shows and stores what paging without reading ahead does. A new search drops the page
// asked for ahead: its reply changes nothing.
TEST_F(VLAdvertDetailListTest, ReadingAheadAsksForEachPageOnceAndStoresTheSame) {
  const auto storedIds = [] {
    std::vector<std::int32_t> stored;
    kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT id FROM VLAdvertDetails ORDER BY id");
      while (rows && rows->next()) stored.push_back(rows->intForColumnIndex(0));
    });
    return stored;
  };
  const auto settled = [this] {
    return pump([] { return platform::http::HttpSession::shared().activeCount() == 0; });
  };
  const auto ids = idRange(5045, 45, -1);
  server_->script("POST", "search", reply(searchReply(ids, 45).dump()));
  for (int page = 0; page < 2; ++page) {
    list_->setReadAhead(page + 1 < 2);  // two pages asked for, as `adverts --pages 2` does
    ASSERT_TRUE(fetchPage(list_)->succeeded()) << page;
    EXPECT_EQ(list_->offset(), 20 * (page + 1));
  }
  ASSERT_TRUE(settled());
  const std::vector<std::int32_t> firstForty(ids.begin(), ids.begin() + 40);
  EXPECT_EQ(postedPages(), (std::vector<std::vector<std::int32_t>>{idRange(5045, 20, -1), idRange(5025, 20, -1)}));
  EXPECT_EQ(idsOf(list_->adverts()), firstForty);
  EXPECT_EQ(storedIds(), idRange(5006, 40));
  list_->setReadAhead(true);
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  ASSERT_TRUE(settled());
  EXPECT_EQ(postedPages().size(), 3u) << "nothing past the last page";
  EXPECT_EQ(postedPages().back(), idRange(5005, 5, -1));
  EXPECT_EQ(idsOf(list_->adverts()), ids);
  EXPECT_FALSE(list_->hasMoreUnfetchedAdverts());

  // A new search while the second page of the one before is asked for ahead.
  list_->resetAndSave();
  server_->script("POST", "search", reply(searchReply(idRange(5001, 45), 45).dump()));
  list_->setReadAhead(true);
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  ASSERT_TRUE(settled());
  list_->resetAndSave();
  server_->script("POST", "search", reply(searchReply(idRange(5041, 20), 20).dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  ASSERT_TRUE(settled());
  EXPECT_EQ(list_->offset(), 20);
  EXPECT_EQ(idsOf(list_->adverts()), idRange(5041, 20));
  EXPECT_FALSE(list_->hasMoreUnfetchedAdverts());
  const auto pages = postedPages();
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(pages.back(), idRange(5041, 20)) << "the new search's page is asked for by itself";
  EXPECT_EQ(storedIds(), idRange(5041, 20)) << "the reply of the page asked for ahead was not read";
  list_->setReadAhead(false);
}

TEST_F(VLAdvertDetailListTest, ASearchWithoutHitsEndsAfterItsIdsWithoutAPageRequest) {
  server_->script("POST", "search", reply(searchReply({}, 0).dump()));
  EXPECT_TRUE(list_->hasMoreUnfetchedAdverts()) << "nothing is known before the first fetch";
  EXPECT_FALSE(list_->asyncGetAdvertDetails());
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_EQ(heard_->status, 200);
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
  EXPECT_TRUE(requestsTo("POST", "advertdetails").empty()) << "no page of nothing is asked for";
  EXPECT_FALSE(list_->hasMoreUnfetchedAdverts());
  EXPECT_TRUE(list_->adverts().empty());
  EXPECT_FALSE(list_->getAdvertDetailsIdsOperation());
  EXPECT_FALSE(list_->getAdvertDetailsOperation());

  const auto before = server_->requestCount();
  EXPECT_FALSE(list_->asyncGetAdvertDetails()) << "nothing more to fetch";
  EXPECT_EQ(server_->requestCount(), before);
}

// A new search purges the adverts of the search before only once its own ids are known: the adverts it
// holds again stay stored (their rows as they were, not deleted and written anew), the others go; a new
// search without hits leaves none.
TEST_F(VLAdvertDetailListTest, ANewSearchPurgesTheAdvertsItsIdsDoNotHoldAgainAndKeepsTheRest) {
  using adverttest::userCount;
  const auto storedIds = [] {
    std::vector<std::int32_t> ids;
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    queue->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT id FROM VLAdvertDetails ORDER BY id");
      while (rows && rows->next()) ids.push_back(rows->intForColumnIndex(0));
    });
    return ids;
  };
  const std::string keptPictures =
      "SELECT group_concat(id) FROM (SELECT id FROM VLPictures WHERE advertDetailId BETWEEN 5011 AND 5020 ORDER BY id)";
  server_->script("POST", "search", reply(searchReply(idRange(5001, 20), 20).dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  ASSERT_EQ(storedIds(), idRange(5001, 20));
  ASSERT_GT(userCount("SELECT count(*) FROM VLPictures WHERE advertDetailId BETWEEN 5011 AND 5020"), 0);
  const auto picturesBefore = adverttest::userText(keptPictures);

  list_->resetAndSave();
  EXPECT_EQ(storedIds(), idRange(5001, 20)) << "nothing is purged before the new ids are known";
  server_->script("POST", "search", reply(searchReply(idRange(5011, 20), 20).dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  EXPECT_EQ(storedIds(), idRange(5011, 20));
  EXPECT_EQ(adverttest::userText(keptPictures), picturesBefore) << "the adverts held again keep their rows";
  EXPECT_EQ(idsOf(list_->adverts()), idRange(5011, 20));

  list_->resetAndSave();
  server_->script("POST", "search", reply(searchReply({}, 0).dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  EXPECT_TRUE(storedIds().empty());
  EXPECT_EQ(userCount("SELECT count(*) FROM VLPictures"), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAddresses"), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers"), 0);
}

TEST_F(VLAdvertDetailListTest, FailedPageKeepsTheOffsetAndTheNextCallPostsTheSameIds) {
  server_->script("POST", "search", reply(searchReply(idRange(5001, 45), 45).dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  auto failing = reply(R"({"Message":"boom"})", 500);
  failing.times = 1;
  server_->script("POST", "advertdetails", failing);
  std::shared_ptr<kit::DVOperationTarget> target;
  auto failed = std::make_shared<Heard>();
  auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr, nullptr,
      [&](const std::shared_ptr<kit::DVOperationTarget>& t, std::int32_t status, const kit::DVOptionalError&) {
        target = t;
        failed->status = status;
        failed->events.push_back("failure");
      },
      nullptr);
  list_->addObserverForGetAdvertDetailsOperation(adapter);
  list_->asyncGetAdvertDetails();
  ASSERT_TRUE(pump([&] { return failed->finished(); }));
  list_->removeObserverForGetAdvertDetailsOperation(adapter);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(target, std::static_pointer_cast<kit::DVOperationTarget>(list_));
  EXPECT_EQ(list_->offset(), 20);

  ASSERT_TRUE(fetchPage(list_)->succeeded());
  const auto pages = postedPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1], pages[2]);
  EXPECT_EQ(pages[2], idRange(5021, 20));
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u) << "no new search";
  EXPECT_EQ(list_->offset(), 40);
}

using VLAdvertDetailListKeptAliveTest = modeltest::KeptAlive<VLAdvertDetailListTest>;

// The back-end drops the kept-alive connection of a search, then that of its page, after reading each and
// before any reply (as when it idles a connection out just as a request comes). Neither changes anything
// there, so each is sent again on a new connection: the list shows its first page and the screens hear
// no failure.
TEST_F(VLAdvertDetailListKeptAliveTest, ASearchAndItsPageAreSentAgainWhenTheirKeptAliveConnectionDrops) {
  // A first search and page open the connection that the next ones go out on.
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  const std::int32_t firstPage = list_->offset();
  ASSERT_GT(firstPage, 0);
  standin::ScriptedReply dropped;
  dropped.fault = standin::Fault::CloseConnection;
  dropped.times = 1;
  server_->script("POST", "search", dropped);
  server_->script("POST", "advertdetails", dropped);

  list_->rewindAndSave();
  const auto heard = fetchPage(list_);
  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->countOf("failure"), 0);
  EXPECT_EQ(list_->offset(), firstPage);
  for (const char* path : {"search", "advertdetails"}) {
    const auto sent = requestsTo("POST", path);
    ASSERT_EQ(sent.size(), 3u) << path << ": the first, the dropped one and the one sent again";
    EXPECT_EQ(sent[2].body, sent[1].body) << path;
  }
}

TEST_F(VLAdvertDetailListTest, CancelThenRewindAndFetchDeliversTheNewFirstPage) {
  server_->script("POST", "search", reply(searchReply(idRange(5001, 45), 45).dump()));
  list_->asyncGetAdvertDetails();  // the ids request is on its way
  // Each fetch's ids request, with its reply, is let go once the fetch ended (its observer and the
  // fetch's state must not keep each other).
  std::weak_ptr<kit::DVJsonRequestOperation> cancelledIds = list_->getAdvertDetailsIdsOperation();
  ASSERT_FALSE(cancelledIds.expired());
  list_->asynCancelGetAdvertDetails();
  list_->rewindAndSave();
  list_->asyncGetAdvertDetails();
  std::weak_ptr<kit::DVJsonRequestOperation> currentIds = list_->getAdvertDetailsIdsOperation();
  ASSERT_FALSE(currentIds.expired());
  ASSERT_TRUE(pump([&] { return heard_->succeeded(); }));
  // The late cancellation reached the screens and changed nothing of the new fetch.
  ASSERT_TRUE(pump([&] { return heard_->countOf("cancel") == 1; }));
  EXPECT_TRUE(pump([&] { return cancelledIds.expired() && currentIds.expired(); }));
  EXPECT_EQ(list_->offset(), 20);
  EXPECT_EQ(idsOf(list_->adverts()), idRange(5001, 20));
  EXPECT_FALSE(list_->getAdvertDetailsOperation());
  EXPECT_FALSE(list_->getAdvertDetailsIdsOperation());
  EXPECT_EQ(heard_->countOf("success"), 1);
}

TEST_F(VLAdvertDetailListTest, MalformedElementIsSkippedAndTheRestOfThePageStored) {
  server_->script("POST", "search", reply(searchReply(idRange(5001, 45), 45).dump()));
  json page = json::array();
  for (std::int32_t advertId : idRange(5001, 20)) page.push_back({{"Id", advertId}, {"Title", "Advert"}});
  page[2]["Price"] = "not a number";
  server_->script("POST", "advertdetails", reply(page.dump()));
  ASSERT_TRUE(fetchPage(list_)->succeeded());
  EXPECT_EQ(list_->offset(), 20);
  EXPECT_EQ(adverttest::userCount("SELECT count(*) FROM VLAdvertDetails"), 19);
  EXPECT_FALSE(list_->advertAtIndex(2));
  ASSERT_TRUE(list_->advertAtIndex(3));
  // Both views agree by position: the skipped element is a hole in each, so a row hands the pager the
  // advert that row shows.
  const auto adverts = list_->adverts();
  ASSERT_EQ(adverts.size(), 20u);
  for (std::int32_t i = 0; i < 20; ++i) EXPECT_EQ(adverts[static_cast<std::size_t>(i)], list_->advertAtIndex(i)) << i;
  // Read from a position on, the hole stays in its place.
  const auto tail = list_->advertsFrom(2);
  ASSERT_EQ(tail.size(), 18u);
  for (std::int32_t i = 2; i < 20; ++i) EXPECT_EQ(tail[static_cast<std::size_t>(i - 2)], list_->advertAtIndex(i)) << i;
}

// A page is read flat, straight from its text; a reply the flat reader leaves to the JSON library (a number
// past a double's range, a byte-order mark) is read from the library's value instead, with the same
// outcome: every advert stored, the offset moved on.
TEST_F(VLAdvertDetailListTest, APageTheFlatReaderLeavesToTheLibraryIsReadAlike) {
  server_->script("POST", "search", reply(searchReply(idRange(5001, 60), 60).dump()));
  // The first page as it comes, the second with a number too small for a double, the third after a
  // byte-order mark.
  standin::ScriptedReply pages;
  pages.bodyFor = [](const std::string& requestBody) {
    const auto ids = json::parse(requestBody)["List"].get<std::vector<std::int32_t>>();
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      text += (i ? "," : "") + std::string(R"({"Id":)") + std::to_string(ids[i]) + R"(,"Title":"Advert )" +
              std::to_string(ids[i]) + "\"" + (ids.front() == 5021 ? R"(,"Unknown":1e-400)" : "") + "}";
    }
    return (ids.front() == 5041 ? "\xEF\xBB\xBF" : "") + text + "]";
  };
  server_->script("POST", "advertdetails", pages);
  for (int page = 0; page < 3; ++page) ASSERT_TRUE(fetchPage(list_)->succeeded()) << page;
  EXPECT_EQ(list_->offset(), 60);
  EXPECT_EQ(adverttest::userCount("SELECT count(*) FROM VLAdvertDetails"), 60);
  for (std::int32_t index : {0, 25, 59}) {
    ASSERT_TRUE(list_->advertAtIndex(index)) << index;
    EXPECT_EQ(list_->advertAtIndex(index)->title(), "Advert " + std::to_string(5001 + index)) << index;
  }
}

// Each advert of a page is written inside its own savepoint: when the third advert's own row cannot be
// written, the rows written for it before (pictures, seller, address, attribute values) go back too,
// and the first two adverts stay whole.
TEST_F(VLAdvertDetailListTest, AnAdvertThatFailsToWriteLeavesNoneOfItsRowsAndTheOthersStay) {
  std::vector<std::int32_t> ids;
  for (int id : server_->store().advertIds()) {
    if (!server_->store().advert(id)->pictures.empty()) ids.push_back(id);
    if (ids.size() == 3) break;
  }
  ASSERT_EQ(ids.size(), 3u);
  json page = server_->store().advertsJson({ids[0], ids[1], ids[2]}, true);
  ASSERT_EQ(page.size(), 3u);
  page[2]["User"]["Id"] = 987654;  // a seller only the third advert names
  ASSERT_FALSE(page[2]["Pictures"].empty());
  server_->script("POST", "search", reply(searchReply(ids, 3).dump()));
  server_->script("POST", "advertdetails", reply(page.dump()));
  const std::string third = std::to_string(ids[2]);
  VLAdvertDetail::dbQueue()->inDatabase([&](kit::DVDatabase& db) {
    ASSERT_TRUE(db.executeUpdate("CREATE TRIGGER refuse_third BEFORE INSERT ON VLAdvertDetails WHEN NEW.id = " +
                                 third + " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  });

  ASSERT_TRUE(fetchPage(list_)->succeeded());
  VLAdvertDetail::dbQueue()->inDatabase([](kit::DVDatabase& db) { db.executeUpdate("DROP TRIGGER refuse_third"); });

  using adverttest::userCount;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string id = std::to_string(ids[i]);
    EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = " + id), 1) << id;
    EXPECT_GT(userCount("SELECT count(*) FROM VLPictures WHERE advertDetailId = " + id), 0) << id;
  }
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = " + third), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLPictures WHERE advertDetailId = " + third), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetailAttributes WHERE advertDetailId = " + third), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers WHERE id = 987654"), 0);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAddresses"), 2) << "the addresses of the first two only";
  EXPECT_TRUE(list_->advertAtIndex(1));
  EXPECT_FALSE(list_->advertAtIndex(2));
}

TEST_F(VLAdvertDetailListTest, OwnAdvertsHoldEveryAdvertOfTheReplyAndKeepHeldRecords) {
  auto own = VLAdvertDetailList::listWithId(3, "loggedmember");
  json reply25 = json::array();
  for (std::int32_t advertId : idRange(5025, 25, -1)) reply25.push_back({{"Id", advertId}, {"Title", "Own"}});
  server_->script("GET", "Members/42/Adverts", reply(reply25.dump()));
  auto first = fetchPage(own);
  ASSERT_TRUE(first->succeeded());
  auto held = own->advertAtIndex(0);
  ASSERT_TRUE(held);
  ASSERT_TRUE(fetchPage(own)->succeeded()) << "every fetch reads the list again";

  const auto gets = requestsTo("GET", "Members/42/Adverts");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[0].query, "language=de");
  EXPECT_TRUE(gets[0].hasHeader("Authorization"));
  EXPECT_EQ(own->offset(), 25);
  EXPECT_EQ(idsOf(own->adverts()), idRange(5025, 25, -1));
  EXPECT_EQ(own->advertAtIndex(0).get(), held.get()) << "the record in use stays the one the screens hold";
  EXPECT_TRUE(held->isFromDb());
  EXPECT_FALSE(own->hasMoreUnfetchedAdverts());
}

}  // namespace
