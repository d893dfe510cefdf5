/*
 * Tests the asynchronous result-id request of VLSearchParameters against PagingServer, a local
 * httplib server for POST search. They check the request body, the appending of pages, when a
 * prefetch is needed, which replies are refused, what failures leave behind, the observer
 * callbacks, and overlapping starts. The fixture points the client at the server, sets a prefetch
 * of 1000, and rewinds search 5 in category 113 with a recording observer. fetchIds starts one
 * request and runs the main queue until a success, failure or cancel callback arrives. TearDown
 * waits for open HTTP sessions and drains the queues, so no callback reaches the next test.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <nlohmann/json.hpp>

#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/http/HttpSession.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "tests/support/Patience.h"

namespace {

using namespace std::chrono_literals;
using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::VLSearchParameters;

// A loopback back-end for POST "search" that pages through `total` hits (ids 1..total) by the
// request's "ResultStart" and "ResultRows", or answers a scripted body; records every body.
class PagingServer {
 public:
  // The handler first records the raw body and the number of URL query parameters under the lock.
  // It then waits delayMs and sends the scripted reply if one is set. Otherwise it sends ids
  // start+1 up to min(start+rows, total). For example, start 2000 with rows 1000 and total 2345
  // gives 2001..2345.
  PagingServer() {
    server_.set_tcp_nodelay(true);
    server_.Post("/v1/search", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        bodies_.push_back(req.body);
        queries_.push_back(req.params.size());
      }
      // The delay keeps a request in flight long enough for tests to start a second request or
      // cancel the first.
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
      std::optional<std::string> scripted;
      int status = 200;
      {
        std::lock_guard lock(mutex_);
        scripted = scriptedBody_;
        status = scriptedStatus_;
      }
      if (scripted) {
        res.status = status;
        res.set_content(*scripted, "application/json; charset=utf-8");
        return;
      }
      const json body = json::parse(req.body, nullptr, false);
      const int start = body.is_object() ? body.value("ResultStart", 0) : 0;
      // The client sends ResultRows as a JSON string, hence the stoi. A body that is not an object
      // pages from 0 with 0 rows.
      const int rows = body.is_object() ? std::stoi(body.value("ResultRows", std::string("0"))) : 0;
      json ids = json::array();
      for (int id = start + 1; id <= std::min(start + rows, total.load()); ++id) ids.push_back(id);
      res.set_content(json{{"ObjectIds", ids}, {"TotalCount", total.load()}}.dump(), "application/json; charset=utf-8");
    });
    // Binding to any free loopback port avoids clashes with other servers.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the listener runs would be lost and leave the thread in accept() for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kPatienceSeconds);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops the listener, then joins its thread, so the server is gone before the fixture's other
  // members are destroyed.
  ~PagingServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/"; }
  std::vector<json> bodies() const {
    std::lock_guard lock(mutex_);
    std::vector<json> parsed;
    // Parsing without exceptions turns a malformed body into a discarded value instead of throwing
    // inside the test.
    for (const auto& body : bodies_) parsed.push_back(json::parse(body, nullptr, false));
    return parsed;
  }
  std::vector<std::string> rawBodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // Returns the query-parameter count of the request at that index; at() throws for an index with
  // no recorded request.
  std::size_t queryParameterCount(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return queries_.at(index);
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return bodies_.size();
  }
  // The scripted body and status apply to every later request; nothing here unsets them.
  void script(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    scriptedBody_ = std::move(body);
    scriptedStatus_ = status;
  }

  // These are atomic because the handler reads them on the server thread while tests set them on
  // the main thread.
  std::atomic<int> total{2345};
  std::atomic<int> delayMs{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards the recorded bodies and query counts and the scripted reply. It is mutable so the const
  // readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> bodies_;
  std::vector<std::size_t> queries_;
  std::optional<std::string> scriptedBody_;
  int scriptedStatus_ = 200;
};

class VLSearchResultIdsTest : public ::testing::Test {
 protected:
  // Both the stored preferred base URL and the client point at the local server. Rewinding gives
  // start 0, an unknown total and 1000 rows before each test.
  void SetUp() override {
    platform::UserDefaults::standard().setString("preferredBaseUrl", server_.baseUrl());
    context_.withClient(server_.baseUrl()).withLanguage(1);
    client_ = context_.client();
    ASSERT_TRUE(client_);
    client_->setDefaultHeader("Connection", "close");
    client_->setAdvertDetailIdsToPrefetch(1000);
    ASSERT_TRUE(context_->databaseManager().isSetUp());
    search_ = VLSearchParameters::create();
    search_->setId(5);
    search_->setCategoryId(113);
    ASSERT_TRUE(search_->rewind());
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    search_->addObserverForGetAdvertDetailIdsOperation(adapter_);
  }
  // The observer is removed first, so late callbacks no longer reach heard_. The test then waits
  // up to 10 seconds for every HTTP session to end, flushes the response queue where replies are
  // read, and runs and empties the main queue.
  void TearDown() override {
    search_->removeObserverForGetAdvertDetailIdsOperation(adapter_);
    platform::MainQueue::shared().runUntil(
        [] { return platform::http::HttpSession::shared().activeCount() == 0; }, 10);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    platform::MainQueue::shared().runPending();
    platform::MainQueue::shared().clear();
  }

  // These are the callbacks that end a request; fetchIds waits for this count to grow.
  int terminals() const { return heard_->countOf("success") + heard_->countOf("failure") + heard_->countOf("cancel"); }
  // Runs one id request to its end.
  void fetchIds() {
    // The count is taken before the start, so fetchIds also works when earlier requests have
    // already ended.
    const int before = terminals();
    ASSERT_TRUE(search_->asyncGetAdvertDetailIds());
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return terminals() > before; }, testsupport::kPatienceSeconds));
  }
  // Returns 0 when the search holds no list.
  std::size_t held() const { return search_->resultAdvertIds() ? search_->resultAdvertIds()->size() : 0; }

  testsupport::ScopedDataDir dataDir_;
  PagingServer server_;
  testsupport::FreshContext context_;
  std::shared_ptr<velmo::VLApiClient> client_;
  VLSearchParameters::Ptr search_;
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
};

// Paging 20 at a time through 2345 hits needs an id request only when a page reaches the last id
// held. That happens at 0 (nothing held), at 980 (980+20 reaches the 1000 held), and at 1980. The
// three bodies ask from 0, 1000 and 2000, each for 1000 rows sent as text, with no query
// parameters.
TEST_F(VLSearchResultIdsTest, PagingThrough2345HitsFetchesIdsBeforeThePagesThatReachTheLastIdHeld) {
  constexpr std::int32_t kPageSize = 20;
  std::vector<std::int32_t> fetchedBefore;
  for (std::int32_t offset = 0; offset < 2345; offset += kPageSize) {
    if (search_->isIdsPrefetchRequiredFor(offset, kPageSize)) {
      fetchedBefore.push_back(offset);
      fetchIds();
      ASSERT_TRUE(heard_->succeeded());
    }
    ASSERT_GE(held(), std::min<std::size_t>(offset + kPageSize, 2345)) << offset;
  }
  EXPECT_EQ(fetchedBefore, (std::vector<std::int32_t>{0, 980, 1980}));

  const auto bodies = server_.bodies();
  ASSERT_EQ(bodies.size(), 3u);
  const std::int32_t starts[] = {0, 1000, 2000};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(bodies[i]["ResultStart"], starts[i]);
    EXPECT_TRUE(bodies[i]["ResultStart"].is_number());
    EXPECT_EQ(bodies[i]["ResultRows"], "1000");
    EXPECT_EQ(server_.queryParameterCount(i), 0u);
  }
  EXPECT_FALSE(search_->hasMoreObjectIdsToFetch());
  EXPECT_EQ(held(), 2345u);
  EXPECT_EQ(search_->totalCount(), 2345);
  EXPECT_EQ(search_->resultStart(), 2345);
  EXPECT_EQ(search_->resultAdvertIds()->front(), 1);
  EXPECT_EQ(search_->resultAdvertIds()->back(), 2345);
  EXPECT_FALSE(search_->isIdsPrefetchRequiredFor(2340, kPageSize));

  // The ids were stored with the search.
  context_.forgetRecords();
  auto stored = VLSearchParameters::getById(5);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->resultAdvertIds());
  EXPECT_EQ(stored->resultAdvertIds()->size(), 2345u);
  EXPECT_EQ(stored->totalCount(), 2345);
}

// The body is exactly the search's toDictionary as it stood when the request was made, and it
// carries no separate language key.
TEST_F(VLSearchResultIdsTest, TheBodyIsTheSearchsJsonFormWithoutQueryParameters) {
  server_.total = 3;
  fetchIds();
  ASSERT_TRUE(heard_->succeeded());
  const auto raw = server_.rawBodies();
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_NE(raw[0].find("\"ResultRows\":\"1000\""), std::string::npos) << raw[0];
  EXPECT_NE(raw[0].find("\"ResultStart\":0"), std::string::npos) << raw[0];
  // Existing comment covers why; after the reply, the start would otherwise be 3.
  search_->set__resultStart(0);  // the body was made before the reply moved the start
  json expected = search_->toDictionary();
  EXPECT_EQ(server_.bodies()[0], expected);
  EXPECT_EQ(server_.queryParameterCount(0), 0u);
  EXPECT_FALSE(server_.bodies()[0].contains("language"));
}

// While a request runs, a second start returns the same operation. There is one start callback and
// one server request. The slot empties on success, after one page of 1000 ids.
TEST_F(VLSearchResultIdsTest, ASecondStartWhileOneRunsReturnsTheRunningOperation) {
  server_.delayMs = 150;
  auto first = search_->asyncGetAdvertDetailIds();
  ASSERT_TRUE(first);
  EXPECT_EQ(search_->getAdvertDetailIdsOperation(), first);
  EXPECT_EQ(search_->asyncGetAdvertDetailIds(), first);
  EXPECT_EQ(heard_->countOf("start"), 1);
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return terminals() > 0; }, testsupport::kPatienceSeconds));
  EXPECT_TRUE(heard_->succeeded());
  EXPECT_EQ(server_.count(), 1u);
  EXPECT_FALSE(search_->getAdvertDetailIdsOperation());
  EXPECT_EQ(held(), 1000u);
}

// Cancelling and restarting at once gives a new operation. When the cancellation arrives later, it
// must not clear the new operation from the slot. The new request still succeeds with the first
// page, from 0, and the total of 2345.
TEST_F(VLSearchResultIdsTest, CancelThenImmediateRestartSendsANewRequestUndisturbedByTheLateCancellation) {
  server_.delayMs = 150;
  auto first = search_->asyncGetAdvertDetailIds();
  ASSERT_TRUE(first);
  first->cancel();
  ASSERT_TRUE(search_->rewind());
  auto second = search_->asyncGetAdvertDetailIds();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(heard_->countOf("start"), 2);

  // The first one's cancellation comes late and leaves the new request in the slot.
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return heard_->countOf("cancel") == 1; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(search_->getAdvertDetailIdsOperation(), second);
  EXPECT_EQ(search_->asyncGetAdvertDetailIds(), second);

  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return heard_->succeeded(); }, testsupport::kPatienceSeconds));
  EXPECT_FALSE(search_->getAdvertDetailIdsOperation());
  EXPECT_EQ(held(), 1000u);
  EXPECT_EQ(search_->resultStart(), 1000);
  EXPECT_EQ(search_->totalCount(), 2345);
  EXPECT_GE(server_.count(), 1u);
  EXPECT_EQ(server_.bodies().back()["ResultStart"], 0);
}

// Each case rewinds the search and then answers with a fixed body; duplicate ids are kept. The
// start becomes the number of ids received. There are more ids to fetch when the total is unknown
// (-1) or larger than the count held. A reply with null, missing or empty ids sets the total to 0
// whatever it promised. A missing total is also read as 0.
TEST_F(VLSearchResultIdsTest, ReplyShapes) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::vector<std::int32_t>> ids;
    std::int32_t total;
    bool more;
  };
  const Case cases[] = {
      {"three of three", R"({"ObjectIds":[7,8,9],"TotalCount":3})", std::vector<std::int32_t>{7, 8, 9}, 3, false},
      {"one hit", R"({"ObjectIds":[7],"TotalCount":1})", std::vector<std::int32_t>{7}, 1, false},
      {"none", R"({"ObjectIds":[],"TotalCount":0})", std::vector<std::int32_t>{}, 0, false},
      {"some of many", R"({"ObjectIds":[7,7,8],"TotalCount":50})", std::vector<std::int32_t>{7, 7, 8}, 50, true},
      // A reply that brings nothing ends the paging, whatever the total promises.
      {"empty but more promised", R"({"ObjectIds":[],"TotalCount":2345})", std::vector<std::int32_t>{}, 0, false},
      {"null ids", R"({"ObjectIds":null,"TotalCount":0})", std::vector<std::int32_t>{}, 0, false},
      {"null ids, more promised", R"({"ObjectIds":null,"TotalCount":12})", std::vector<std::int32_t>{}, 0, false},
      {"no ids key", R"({"TotalCount":5})", std::vector<std::int32_t>{}, 0, false},
      {"no total", R"({"ObjectIds":[4]})", std::vector<std::int32_t>{4}, 0, false},
      {"unknown total", R"({"ObjectIds":[4],"TotalCount":-1})", std::vector<std::int32_t>{4}, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(search_->rewind());
    server_.script(c.body);
    fetchIds();
    EXPECT_EQ(heard_->events.back(), "success");
    EXPECT_EQ(search_->resultAdvertIds(), c.ids);
    EXPECT_EQ(search_->totalCount(), c.total);
    EXPECT_EQ(search_->resultStart(), static_cast<std::int32_t>(c.ids ? c.ids->size() : 0));
    EXPECT_EQ(search_->hasMoreObjectIdsToFetch(), c.more);
  }
}

// Later pages append without removing duplicates, and the second body asks from 2, the count
// already held. The empty third reply replaces the promised total of 10 with the 4 held, so no
// more paging or prefetch is asked for.
TEST_F(VLSearchResultIdsTest, LaterRepliesAppendAndAnEmptyOneEndsThePaging) {
  server_.script(R"({"ObjectIds":[1,2],"TotalCount":10})");
  fetchIds();
  server_.script(R"({"ObjectIds":[2,3],"TotalCount":10})");
  fetchIds();
  EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{1, 2, 2, 3}));
  EXPECT_EQ(server_.bodies().back()["ResultStart"], 2);
  EXPECT_TRUE(search_->hasMoreObjectIdsToFetch());
  server_.script(R"({"ObjectIds":[],"TotalCount":10})");
  fetchIds();
  EXPECT_EQ(search_->resultAdvertIds()->size(), 4u);
  EXPECT_EQ(search_->totalCount(), 4);
  EXPECT_FALSE(search_->hasMoreObjectIdsToFetch());
  EXPECT_FALSE(search_->isIdsPrefetchRequiredFor(0, 20));
}

// A 200 reply that is not an object with an integer ObjectIds array and an integer TotalCount is
// refused with status 1000. A server error reports its own status. In both cases the ids, total
// and start stay as after the first page, and the slot is emptied.
TEST_F(VLSearchResultIdsTest, RefusedAndFailedRepliesLeaveThePagingAsItWas) {
  server_.script(R"({"ObjectIds":[1,2],"TotalCount":10})");
  fetchIds();
  struct Case {
    const char* name;
    const char* body;
    int status;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"array reply", "[1,2]", 200, 1000},
      {"ids as text", R"({"ObjectIds":"3,4","TotalCount":10})", 200, 1000},
      {"a text id", R"({"ObjectIds":[3,"4"],"TotalCount":10})", 200, 1000},
      {"a fraction", R"({"ObjectIds":[3.5],"TotalCount":10})", 200, 1000},
      {"an id beyond 32 bits", R"({"ObjectIds":[4294967296],"TotalCount":10})", 200, 1000},
      {"total as text", R"({"ObjectIds":[3],"TotalCount":"10"})", 200, 1000},
      // A success that carries nothing of a search: taken as one, the list would ask again without end.
      {"empty body", "", 200, 1000},
      {"a body of one space", " ", 200, 1000},
      {"empty object", "{}", 200, 1000},
      {"another object", R"({"Message":"ok"})", 200, 1000},
      {"server error", R"({"Message":"down"})", 500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.script(c.body, c.status);
    fetchIds();
    EXPECT_EQ(heard_->events.back(), "failure");
    EXPECT_EQ(heard_->status, c.expected);
    EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(search_->totalCount(), 10);
    EXPECT_EQ(search_->resultStart(), 2);
    EXPECT_FALSE(search_->getAdvertDetailIdsOperation());
  }
}

// With the table dropped, saving the reply fails. The request ends as a failure with status 1000,
// although the ids were already taken into memory.
TEST_F(VLSearchResultIdsTest, AFailedSaveEndsAsRefusal) {
  server_.script(R"({"ObjectIds":[1,2],"TotalCount":2})");
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  ASSERT_TRUE(queue);
  ASSERT_TRUE(queue->withDatabase([](kit::DVDatabase& db) { return db.executeUpdate("DROP TABLE VLSearchParameters"); }));
  fetchIds();
  EXPECT_EQ(heard_->events.back(), "failure");
  EXPECT_EQ(heard_->status, 1000);
  // The ids are in memory although they could not be stored.
  EXPECT_EQ(search_->resultAdvertIds(), (std::vector<std::int32_t>{1, 2}));
}

// A second observer hears start, at least two progress callbacks, and success. The chaining
// observer then starts the next request from inside its success callback, and that start is
// accepted. Three successes hold 1000+1000+345 = 2345 ids. The removed observer still counts only
// its one success.
TEST_F(VLSearchResultIdsTest, ObserversHearEveryCallbackAndMayStartAgainFromSuccess) {
  auto other = std::make_shared<Heard>();
  auto otherAdapter = recordingAdapter(other);
  search_->addObserverForGetAdvertDetailIdsOperation(otherAdapter);
  fetchIds();
  EXPECT_EQ(other->events.front(), "start");
  EXPECT_GE(other->countOf("progress"), 2);
  EXPECT_EQ(other->events.back(), "success");
  EXPECT_TRUE(search_->getAdvertDetailIdsOperationObserver());
  search_->removeObserverForGetAdvertDetailIdsOperation(otherAdapter);

  // An observer that asks for the next ids from its success callback is accepted.
  kit::DVJsonRequestOperationPtr restarted;
  // The callback holds only a weak pointer to the search, and restarts only once, guarded by
  // restarted.
  auto weakSearch = std::weak_ptr<VLSearchParameters>(search_);
  auto chaining = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {}, [](std::int32_t, std::int32_t) {},
      [&restarted, weakSearch](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) {
        if (auto search = weakSearch.lock(); search && !restarted) restarted = search->asyncGetAdvertDetailIds();
      },
      [](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t, const kit::DVOptionalError&) {}, [] {});
  search_->addObserverForGetAdvertDetailIdsOperation(chaining);
  fetchIds();
  search_->removeObserverForGetAdvertDetailIdsOperation(chaining);
  ASSERT_TRUE(restarted);
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return heard_->countOf("success") == 3; }, testsupport::kPatienceSeconds));
  EXPECT_EQ(held(), 2345u);
  EXPECT_EQ(other->countOf("success"), 1);
}

// A prefetch is needed when no ids are held, when the total is unknown, or when the page's end
// reaches the last id held while fewer than the total are held. For example, 980+20 reaches the
// 1000 held, but 960+20 does not. When all ids are held, including zero of zero, no prefetch is
// needed and no more ids remain to fetch.
TEST(VLSearchPagingPredicatesTest, PrefetchAndMoreIds) {
  testsupport::FreshContext context;
  struct Case {
    const char* name;
    std::optional<std::int32_t> held;  // nullopt: no ids
    std::int32_t total;
    std::int32_t offset;
    std::int32_t size;
    bool prefetch;
    bool more;
  };
  const Case cases[] = {
      {"no ids", std::nullopt, 0, 0, 20, true, true},
      {"unknown total", 40, -1, 0, 20, true, true},
      {"one complete page", 20, 20, 0, 20, false, false},
      {"inside the ids held", 1000, 2345, 960, 20, false, true},
      {"page reaching the last id held", 1000, 2345, 980, 20, true, true},
      {"past the ids held", 1000, 2345, 1000, 20, true, true},
      {"all held", 2345, 2345, 2340, 20, false, false},
      {"none at all", 0, 0, 0, 20, false, false},
  };
  for (const auto& c : cases) {
    auto search = VLSearchParameters::create();
    if (c.held) search->setResultAdvertIds(std::vector<std::int32_t>(static_cast<std::size_t>(*c.held), 1));
    search->set__totalCount(c.total);
    EXPECT_EQ(search->isIdsPrefetchRequiredFor(c.offset, c.size), c.prefetch) << c.name;
    EXPECT_EQ(search->hasMoreObjectIdsToFetch(), c.more) << c.name;
  }
}

// The deserializer accepts only the id operation. Any other name returns false and leaves the list
// unset.
TEST(VLSearchDeserializerTest, OtherOperationNamesAreRefused) {
  testsupport::FreshContext context;
  auto search = VLSearchParameters::create();
  kit::DVOptionalError error;
  EXPECT_FALSE(search->deserializeForOperationNamed("kGetSearchCountsOperation", 200, json{{"ObjectIds", {1}}}, {},
                                                    nullptr, error, nullptr));
  EXPECT_FALSE(search->resultAdvertIds());
}

// The real back-end stand-in answers with ids of its own catalogue.
class VLSearchAgainstStandinTest : public modeltest::BackendModelTest {};

// Against the BackendModelTest back-end, one POST to search with no query string and ResultRows
// "1000" brings a non-empty list. The list's length equals the total, and no more ids remain to
// fetch.
TEST_F(VLSearchAgainstStandinTest, TheStandInsHitsArriveAndAreStored) {
  client_->setAdvertDetailIdsToPrefetch(1000);
  auto search = VLSearchParameters::create();
  search->setId(6);
  ASSERT_TRUE(search->rewind());
  auto heard = std::make_shared<Heard>();
  auto adapter = recordingAdapter(heard);
  search->addObserverForGetAdvertDetailIdsOperation(adapter);
  ASSERT_TRUE(search->asyncGetAdvertDetailIds());
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  search->removeObserverForGetAdvertDetailIdsOperation(adapter);
  ASSERT_TRUE(heard->succeeded()) << (heard->error ? heard->error->localizedDescription : "");
  ASSERT_TRUE(search->resultAdvertIds());
  EXPECT_FALSE(search->resultAdvertIds()->empty());
  EXPECT_EQ(static_cast<std::int32_t>(search->resultAdvertIds()->size()), search->totalCount());
  EXPECT_FALSE(search->hasMoreObjectIdsToFetch());
  const auto sent = requestsTo("POST", "search");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "");
  EXPECT_EQ(bodyOf(sent[0])["ResultRows"], "1000");
}

}  // namespace
