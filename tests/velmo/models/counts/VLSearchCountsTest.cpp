/*
 * Tests VLSearchCounts against the scripted back-end of BackendModelTest. A request for a category
 * or for search parameters is POSTed to searchcounts, and a successful reply, an object that maps
 * category ids to counts, is merged into the object's table. countsBelow starts a category request
 * with an adapter that records what it hears and pumps until that request ends; the tests then
 * check the request body, the adapter's events and status, and the table's lookups, totals and
 * sorted lists. Failed, malformed or cancelled replies must leave the table as it was, and keys
 * that are not plain decimal ids within 32 bits are dropped.
 */
#include "velmo/models/counts/VLSearchCounts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/backend/BackendModelFixture.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::VLSearchCounts;

class VLSearchCountsTest : public BackendModelTest {
 protected:
  // Runs a category request to its end; returns what the adapter heard.
  std::shared_ptr<Heard> countsBelow(const VLSearchCounts::Ptr& counts, std::int32_t categoryId) {
    auto heard = std::make_shared<Heard>();
    // A null operation means no request started; the EXPECT records that and the pump then waits
    // for nothing.
    auto operation = counts->asyncGetSearchCountsForCategoryId(velmo::CategoryId(categoryId), recordingAdapter(heard));
    EXPECT_TRUE(operation);
    // pump returns whether the condition came true before it gave up.
    EXPECT_TRUE(pump([&] { return heard->finished(); }));
    return heard;
  }

  std::vector<std::int32_t> idsOf(const std::vector<velmo::VLCategoryCount>& pairs) {
    std::vector<std::int32_t> ids;
    for (const auto& pair : pairs) {
      // A null category fails the test and is skipped, so the id list still compares in order.
      EXPECT_TRUE(pair.category());
      if (pair.category()) ids.push_back(pair.category()->id());
    }
    return ids;
  }
};

using VLSearchCountsKeptAliveTest = modeltest::KeptAlive<VLSearchCountsTest>;

// The back-end drops the kept-alive connection of a counts request after reading it and before any reply
// (as when it idles a connection out just as a request comes): the request changes nothing there, so it
// is sent again on a new connection and its counts arrive.
TEST_F(VLSearchCountsKeptAliveTest, TheCountsAreSentAgainWhenTheirKeptAliveConnectionDrops) {
  // A first request opens the connection that the next one goes out on.
  ASSERT_TRUE(countsBelow(VLSearchCounts::create(), 0)->succeeded());
  // Scripted to close the connection once, after the request was read and before any reply; the
  // next request to searchcounts is answered as usual.
  standin::ScriptedReply dropped;
  dropped.fault = standin::Fault::CloseConnection;
  dropped.times = 1;
  server_->script("POST", "searchcounts", dropped);

  auto counts = VLSearchCounts::create();
  const auto heard = countsBelow(counts, 0);
  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->countOf("failure"), 0);
  EXPECT_GT(counts->totalCount(), 0);
  const auto sent = requestsTo("POST", "searchcounts");
  // sent[1] is the dropped request and sent[2] its repeat, which must carry the same body.
  ASSERT_EQ(sent.size(), 3u) << "the first, the dropped one and the one sent again";
  EXPECT_EQ(sent[2].body, sent[1].body);
}

TEST_F(VLSearchCountsTest, BeforeAnyReplyEverythingIsEmpty) {
  auto counts = VLSearchCounts::create();
  // No table exists until a reply was merged, so each lookup falls back to 0 or an empty list.
  EXPECT_FALSE(counts->categoriesCountsDictionary());
  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(113)), 0);
  EXPECT_EQ(counts->totalCount(), 0);
  EXPECT_EQ(counts->numberOfCategories(), 0);
  EXPECT_TRUE(counts->allCategoriesSortedByCountDesc(true).empty());
  EXPECT_TRUE(counts->allCategoriesSortedByCountDesc(false).empty());
}

TEST_F(VLSearchCountsTest, CategoryRequestSendsOnlyTheCategoryAndReportsToTheCallersAdapter) {
  server_->script("POST", "searchcounts", reply(R"({"113":250,"410":12})"));
  auto counts = VLSearchCounts::create();
  auto heard = countsBelow(counts, 113);

  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->status, 200);
  EXPECT_EQ(heard->countOf("start"), 1);
  EXPECT_TRUE(counts->categoriesOnly());
  EXPECT_EQ(counts->categoryId(), 113);
  EXPECT_FALSE(counts->searchParameters());

  auto sent = requestsTo("POST", "searchcounts");
  ASSERT_EQ(sent.size(), 1u);
  // The body holds only CategoryId; the next line also pins its exact text, with no spaces.
  EXPECT_EQ(bodyOf(sent[0]), (json{{"CategoryId", 113}}));
  EXPECT_EQ(sent[0].body, R"({"CategoryId":113})");
  EXPECT_EQ(sent[0].query, "");

  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(113)), 250);
  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(410)), 12);
  // Ids missing from the table count 0.
  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(999)), 0);
  // 250 + 12 = 262.
  EXPECT_EQ(counts->totalCount(), 262);
  EXPECT_EQ(counts->numberOfCategories(), 2);
}

TEST_F(VLSearchCountsTest, LaterRepliesMergeIntoTheTableAndKeepEarlierIds) {
  auto counts = VLSearchCounts::create();
  server_->script("POST", "searchcounts", reply(R"({"113":250,"410":12})"));
  ASSERT_TRUE(countsBelow(counts, 0)->succeeded());
  server_->script("POST", "searchcounts", reply(R"({"410":7})"));
  // The second reply holds only 410, so 410 becomes 7 and 113 keeps 250: the total is 250 + 7 =
  // 257.
  ASSERT_TRUE(countsBelow(counts, 16)->succeeded());

  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(410)), 7);
  EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(113)), 250);
  EXPECT_EQ(counts->totalCount(), 257);
  // categoryId follows the latest request, 16, not the first one.
  EXPECT_EQ(counts->categoryId(), 16);
}

TEST_F(VLSearchCountsTest, FailedOrRefusedRepliesLeaveTheTableUnchanged) {
  auto counts = VLSearchCounts::create();
  server_->script("POST", "searchcounts", reply(R"({"113":250})"));
  // The baseline table is {113: 250}; every case below must leave it as it is.
  ASSERT_TRUE(countsBelow(counts, 4)->succeeded());

  struct Case {
    const char* name;
    int status;
    const char* body;
    std::int32_t expectedStatus;
  };
  // expectedStatus is the status the failure report carries for each reply, taken as listed.
  const Case cases[] = {
      {"server error", 500, R"({"Message":"boom"})", 500},
      {"array instead of object", 200, R"([113, 7])", 1000},
      {"not found", 404, R"({"113":1})", 404},
      // Never read: taken as a success they would show "no hits" where the request failed.
      {"empty success", 200, "", 1000},
      {"success of one space", 200, " ", 1000},
      {"success of white space", 200, " \r\n", 200},
  };
  // All cases reuse one counts object, so each check also shows that no earlier failed case
  // changed the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->script("POST", "searchcounts", reply(c.body, c.status));
    auto heard = countsBelow(counts, 4);
    // Exactly one failure per request, and never a success.
    EXPECT_EQ(heard->countOf("failure"), 1);
    EXPECT_EQ(heard->status, c.expectedStatus);
    EXPECT_EQ(counts->countForCategoryId(velmo::CategoryId(113)), 250);
    EXPECT_EQ(counts->numberOfCategories(), 1);
  }
}

TEST_F(VLSearchCountsTest, BadKeysAndValuesAreSkipped) {
  auto counts = VLSearchCounts::create();
  // Kept: "413":9 and "0":3. Dropped: keys that are not digits, are signed or empty, or overflow
  // 32 bits, and values that are text, fractional, negative, null, objects or above 32 bits, such
  // as 4294967296.
  server_->script("POST", "searchcounts",
                  reply(R"({"abc":5,"12x":3,"-4":2,"":1,"410":"7","411":7.5,"412":-1,"413":9,)"
                        R"("99999999999":1,"414":null,"415":{"n":1},"416":4294967296,"0":3})"));
  auto heard = countsBelow(counts, 4);
  ASSERT_TRUE(heard->succeeded());
  const auto table = counts->categoriesCountsDictionary();
  ASSERT_TRUE(table);
  const std::map<std::int32_t, std::int32_t> expected{{0, 3}, {413, 9}};
  EXPECT_EQ(*table, expected);
}

TEST_F(VLSearchCountsTest, SortedListsByCountAndBySortNumberNeverHoldANullCategory) {
  auto counts = VLSearchCounts::create();
  // 438 has sort number 2, 113 sort number 1; 987654 is in no catalogue.
  server_->script("POST", "searchcounts", reply(R"({"113":20,"438":500,"987654":900})"));
  ASSERT_TRUE(countsBelow(counts, 0)->succeeded());

  // true sorts by count: 438 (500) before 113 (20); an id with no category is left out of the
  // list.
  const auto byCount = counts->allCategoriesSortedByCountDesc(true);
  EXPECT_EQ(idsOf(byCount), (std::vector<std::int32_t>{438, 113}));
  ASSERT_EQ(byCount.size(), 2u);
  EXPECT_EQ(byCount[0].count(), 500);
  EXPECT_EQ(byCount[1].count(), 20);

  // false sorts by sort number instead: 113 (1) before 438 (2).
  const auto bySortNumber = counts->allCategoriesSortedByCountDesc(false);
  EXPECT_EQ(idsOf(bySortNumber), (std::vector<std::int32_t>{113, 438}));
  ASSERT_EQ(bySortNumber.size(), 2u);
  EXPECT_EQ(bySortNumber[0].count(), 20);
  // The unknown id still counts towards the total and the number of categories.
  EXPECT_EQ(counts->numberOfCategories(), 3);
  // 20 + 500 + 900 = 1420: the unknown id's 900 still counts.
  EXPECT_EQ(counts->totalCount(), 1420);
}

TEST_F(VLSearchCountsTest, SearchRequestSendsTheSearchsJsonForm) {
  auto search = velmo::VLSearchParameters::create();
  search->setCategoryId(113);
  search->setSearchText(std::string("golf"));
  auto counts = VLSearchCounts::create();
  auto heard = std::make_shared<Heard>();
  ASSERT_TRUE(counts->asyncGetSearchCountsForSearchParameters(search, recordingAdapter(heard)));
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_TRUE(heard->succeeded());
  EXPECT_FALSE(counts->categoriesOnly());
  // A search request keeps categoryId at 0 and holds the parameters object itself.
  EXPECT_EQ(counts->categoryId(), 0);
  EXPECT_EQ(counts->searchParameters(), search);

  auto sent = requestsTo("POST", "searchcounts");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "");
  const json body = bodyOf(sent[0]);
  // The body is the search's toDictionary form, with no query string.
  EXPECT_EQ(body, search->toDictionary());
  EXPECT_EQ(body.value("CategoryId", 0), 113);
  EXPECT_EQ(body.value("SearchText", ""), "golf");
}

TEST_F(VLSearchCountsTest, RequestsOnOneObjectRunSideBySideAndEachReachesItsOwnAdapter) {
  auto counts = VLSearchCounts::create();
  auto first = std::make_shared<Heard>();
  auto second = std::make_shared<Heard>();
  auto a = counts->asyncGetSearchCountsForCategoryId(velmo::CategoryId(4), recordingAdapter(first));
  auto b = counts->asyncGetSearchCountsForCategoryId(velmo::CategoryId(16), recordingAdapter(second));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  // Two requests on one object are separate operations; neither replaces nor joins the other.
  EXPECT_NE(a, b);
  ASSERT_TRUE(pump([&] { return first->finished() && second->finished(); }));
  EXPECT_TRUE(first->succeeded());
  EXPECT_TRUE(second->succeeded());
  EXPECT_EQ(first->countOf("start"), 1);
  EXPECT_EQ(second->countOf("start"), 1);
  EXPECT_EQ(requestsTo("POST", "searchcounts").size(), 2u);
  // After both, categoryId reads 16, the id of the second request.
  EXPECT_EQ(counts->categoryId(), 16);
}

TEST_F(VLSearchCountsTest, CancelledRequestReachesOnlyItsAdapterAndStoresNothing) {
  testsupport::HeldReply slow;  // answered only after the cancel
  server_->script("POST", "searchcounts", slow.reply(R"({"113":250})"));
  auto counts = VLSearchCounts::create();
  auto heard = std::make_shared<Heard>();
  auto operation = counts->asyncGetSearchCountsForCategoryId(velmo::CategoryId(113), recordingAdapter(heard));
  ASSERT_TRUE(operation);
  // Cancelled while the reply is held, so the reply arrives after the cancel and must neither
  // reach the adapter as a success nor be stored.
  operation->cancel();
  slow.release();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->countOf("cancel"), 1);
  EXPECT_EQ(heard->countOf("success"), 0);
  // No table was made from the late reply.
  EXPECT_FALSE(counts->categoriesCountsDictionary());
}

TEST(VLSearchCountsKeyTest, CategoryIdKeys) {
  struct Case {
    const char* key;
    std::optional<std::int32_t> id;
  };
  // Leading zeros are accepted ("007" gives 7); a sign, spaces, an exponent, an empty key and any
  // value above 2147483647 give no id.
  const Case cases[] = {{"113", 113},        {"0", 0},         {"007", 7},        {"2147483647", 2147483647},
                        {"2147483648", {}},  {"-1", {}},       {"+5", {}},        {" 5", {}},
                        {"5 ", {}},          {"", {}},         {"1e3", {}},       {"12345678901", {}}};
  for (const auto& c : cases) EXPECT_EQ(VLSearchCounts::categoryIdFromKey(c.key), c.id) << c.key;
}

}  // namespace
