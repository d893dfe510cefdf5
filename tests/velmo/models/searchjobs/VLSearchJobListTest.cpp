#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tests/velmo/models/member/MemberTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"
#include "tests/support/backend/HeldReply.h"

namespace membertest {
namespace {

using nlohmann::json;
using velmo::MemberId;
using velmo::VLSearchJob;
using velmo::VLSearchJobList;

// Records what one observer heard. status stays -1 until a success or failure arrives, and
// finished() becomes true on the first event of any kind.
struct Outcome {
  std::vector<std::int32_t> deserialization;
  std::vector<std::string> events;
  // Weak: the target may be the list, whose observer collection holds the adapter that holds this.
  std::weak_ptr<kit::DVOperationTarget> target;
  std::int32_t status = -1;
  // Cancel also counts as finished, so pump loops end on a cancel as well as on a success or
  // failure.
  bool finished() const { return !events.empty(); }
};

kit::DVOperationObserverAdapterPtr outcomeAdapter(const std::shared_ptr<Outcome>& o) {
  // Each block captures the shared Outcome by value, so the Outcome lives as long as the adapter.
  // Only progress of the deserialization type is kept, and cancel records just its event, with no
  // target or status.
  return kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      [] {},
      [o](std::int32_t type, std::int32_t percent) {
        if (type == kit::DVOperationProgressTypeDeserialization) o->deserialization.push_back(percent);
      },
      [o](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status) {
        o->events.push_back("success");
        o->target = target;
        o->status = status;
      },
      [o](const std::shared_ptr<kit::DVOperationTarget>& target, std::int32_t status, const kit::DVOptionalError&) {
        o->events.push_back("failure");
        o->target = target;
        o->status = status;
      },
      [o] { o->events.push_back("cancel"); });
}

struct Row {
  int id;
  int userId;
  std::string name;
  bool isEnabled;
  // The defaulted == lets whole vectors of rows be compared in one expectation.
  bool operator==(const Row&) const = default;
};

std::vector<Row> rows() {
  std::vector<Row> out;
  velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
    // Ordered by id so expected vectors can be written in a fixed order; a NULL name reads as "".
    auto r = db.executeQuery("SELECT id, userId, name, isEnabled FROM VLSearchJobs ORDER BY id");
    while (r && r->next())
      out.push_back({r->intForColumnIndex(0), r->intForColumnIndex(1), r->stringForColumnIndex(2).value_or(""),
                     r->boolForColumnIndex(3)});
  });
  return out;
}

void insertRow(int id, int userId, const std::string& name) {
  velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
    // created is 1400000000 plus the id, so every seeded row has its own time. Each row is enabled
    // and carries the same fixed search text.
    ASSERT_TRUE(db.executeUpdate("INSERT INTO VLSearchJobs (id, created, name, searchParameters, isEnabled, userId) "
                                 "VALUES (?, ?, ?, 'cid=1', 1, ?)",
                                 kit::DVSqlArguments{kit::DVSqlValue(id), kit::DVSqlValue(1400000000.0 + id), kit::DVSqlValue(name),
                                                kit::DVSqlValue(userId)}));
  });
}

class SearchJobListTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    member_ = context_->currentMember();
    // The member is logged in through the same context that owns the list. Clearing the requests
    // afterwards leaves only each test's own requests to be counted.
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    jobs_ = context_->searchJobList();
    ASSERT_TRUE(jobs_);
    server_->clearRequests();
  }

  std::vector<int> serverJobIds(int memberId) {
    std::vector<int> ids;
    // Reads the server's stored jobs for one member directly and sorts the ids, so the smaller id
    // comes first.
    for (const auto& job : server_->store().searchJobsJson(memberId)) ids.push_back(job["Id"].get<int>());
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  velmo::VLMember::Ptr member_;
  VLSearchJobList::Ptr jobs_;
};

TEST_F(SearchJobListTest, JobFromASearchHasExactlyTheJsonKeys) {
  auto search = velmo::VLSearchParameters::create();
  search->setCategoryId(2);
  auto job = VLSearchJob::searchJobWithName("Autos", search, MemberId(42));
  const json map = job->toDictionary();
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  // A job that has not been saved has exactly these six keys, Id 0, is disabled, and its Created
  // text is 19 characters long.
  EXPECT_EQ(keys, (std::vector<std::string>{"Created", "Id", "IsEnabled", "Name", "SearchParameters", "UserId"}));
  EXPECT_EQ(map["Id"], 0);
  EXPECT_EQ(map["UserId"], 42);
  EXPECT_EQ(map["IsEnabled"], false);
  EXPECT_EQ(map["SearchParameters"], search->toString());
  EXPECT_EQ(map["Created"].get<std::string>().size(), 19u);
}

TEST_F(SearchJobListTest, FetchMirrorsTheServerForTheRequestingMemberOnly) {
  const auto serverIds = serverJobIds(42);
  ASSERT_EQ(serverIds.size(), 2u);
  // The server holds two jobs for member 42. The row "kept" reuses one of their ids with a stale
  // name, "gone" exists only locally, and row 901 belongs to member 55.
  const int kept = serverIds[1], fresh = serverIds[0], gone = 900;
  insertRow(kept, 42, "old name");
  insertRow(gone, 42, "gone");
  insertRow(901, 55, "anna's");
  auto o = std::make_shared<Outcome>();
  jobs_->addObserverForUpdateSearchJobsOperation(outcomeAdapter(o));
  auto first = jobs_->asyncUpdateSearchJobs();
  ASSERT_TRUE(first);
  // A second call while the fetch is running returns the same operation, and the GET count below
  // shows that only one request went out.
  EXPECT_EQ(jobs_->asyncUpdateSearchJobs(), first);
  ASSERT_TRUE(pump([&] { return o->finished(); }));
  ASSERT_EQ(o->events, std::vector<std::string>{"success"});
  EXPECT_EQ(o->target.lock(), jobs_);
  EXPECT_EQ(o->deserialization, (std::vector<std::int32_t>{0, 50, 100, 100}));
  EXPECT_EQ(requestsTo("GET", "searchjobs").size(), 1u);
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].id, fresh);
  EXPECT_EQ(stored[0].userId, 42);
  EXPECT_EQ(stored[1].id, kept);
  EXPECT_NE(stored[1].name, "old name");
  // After the fetch, the server-only job is added, "kept" takes the server's data, "gone" is
  // deleted, and member 55's row is left as it was.
  EXPECT_EQ(stored[2], (Row{901, 55, "anna's", true}));
  EXPECT_EQ(jobs_->count(), 2);
  EXPECT_EQ(member_->searchJobsCount(), 2);
  // "Golf Diesel" was saved with the paging in its text ("ps=1000"): the search without it is that job.
  EXPECT_TRUE(jobs_->contains("aidl=3104,3202&alng=de&cid=113&so=b"));
  // Dropping the second aidl value gives a text that matches no job, so the match takes in the
  // whole search text and not just a prefix.
  EXPECT_FALSE(jobs_->contains("aidl=3104&alng=de&cid=113&so=b"));
}

TEST_F(SearchJobListTest, RepliesThatAreNoJobsAreRefusedAndChangeNothing) {
  insertRow(900, 42, "mine");
  // A non-array body, an Id of 0, a missing Id, a text Id and a text IsEnabled are each refused
  // with status 1000, and row 900 stays.
  const char* bodies[] = {R"({"Id":5})", R"([{"Id":0}])", R"([{"Name":"x"}])", R"([{"Id":"x"}])",
                          R"([{"Id":7,"IsEnabled":"yes"}])"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    server_->script("GET", "searchjobs", reply(body));
    auto o = std::make_shared<Outcome>();
    auto adapter = outcomeAdapter(o);
    jobs_->addObserverForUpdateSearchJobsOperation(adapter);
    jobs_->asyncUpdateSearchJobs();
    ASSERT_TRUE(pump([&] { return o->finished(); }));
    // Removing the adapter after each round keeps one body's Outcome from collecting the events of
    // later rounds.
    jobs_->removeObserverForUpdateSearchJobsOperation(adapter);
    EXPECT_EQ(o->status, 1000);
    EXPECT_EQ(rows(), (std::vector<Row>{{900, 42, "mine", true}}));
  }
}

TEST_F(SearchJobListTest, AddDisableDeleteOneAndDeleteAll) {
  auto search = velmo::VLSearchParameters::create();
  search->setCategoryId(2);
  auto job = VLSearchJob::searchJobWithName("Autos", search, MemberId(42));
  auto added = std::make_shared<Outcome>();
  jobs_->addObserverForAddSearchJobOperation(outcomeAdapter(added));
  ASSERT_TRUE(jobs_->asyncAddSearchJob(job));
  ASSERT_TRUE(pump([&] { return added->finished(); }));
  ASSERT_EQ(added->events, std::vector<std::string>{"success"});
  EXPECT_EQ(added->target.lock(), jobs_);
  // The job gets its positive id only from the accepted POST reply.
  ASSERT_GT(job->id(), 0);
  EXPECT_EQ(bodyOf(requestsTo("POST", "searchjobs").at(0))["Name"], "Autos");
  EXPECT_EQ(member_->searchJobsCount(), 1);
  EXPECT_TRUE(jobs_->contains(search->toString()));

  // Disable: the body says so, the row follows the accepted reply.
  job->setIsEnabled(true);
  auto updated = std::make_shared<Outcome>();
  jobs_->addObserverForUpdateJobsOperation(outcomeAdapter(updated));
  job->setIsEnabled(false);
  ASSERT_TRUE(jobs_->asyncUpdateSearchJob(job));
  ASSERT_TRUE(pump([&] { return updated->finished(); }));
  ASSERT_EQ(updated->events, std::vector<std::string>{"success"});
  // The update operation reports the job itself as target, unlike add and fetch, which report the
  // list.
  EXPECT_EQ(updated->target.lock(), job);
  EXPECT_EQ(bodyOf(requestsTo("PUT", "searchjobs").at(0))["IsEnabled"], false);
  EXPECT_FALSE(rows().at(0).isEnabled);

  // A PUT reply naming another job is refused and the row stays.
  server_->script("PUT", "searchjobs", reply(R"({"Id":99999,"Name":"other"})"));
  updated->events.clear();
  jobs_->asyncUpdateSearchJob(job);
  ASSERT_TRUE(pump([&] { return updated->finished(); }));
  EXPECT_EQ(updated->status, 1000);
  EXPECT_EQ(rows().at(0).id, job->id());
  EXPECT_EQ(rows().at(0).name, "Autos");
  server_->clearScripts();

  // Delete one: the row stays until the back-end answered.
  auto removed = std::make_shared<Outcome>();
  jobs_->addObserverForRemoveSearchJobOperation(outcomeAdapter(removed));
  ASSERT_TRUE(jobs_->asyncRemoveSearchJob(job));
  // Right after the call the job is still counted; only the back-end's answer drops the count to
  // 0.
  EXPECT_EQ(jobs_->count(), 1);
  ASSERT_TRUE(pump([&] { return removed->finished(); }));
  ASSERT_EQ(removed->events, std::vector<std::string>{"success"});
  EXPECT_EQ(removed->target.lock(), job);
  EXPECT_EQ(jobs_->count(), 0);
  auto deletes = requestsTo("DELETE", "searchjobs/" + std::to_string(job->id()));
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].query, "language=de");

  // Delete all.
  insertRow(900, 42, "mine");
  insertRow(901, 55, "anna's");
  auto all = std::make_shared<Outcome>();
  jobs_->addObserverForRemoveAllSearchJobsOperation(outcomeAdapter(all));
  ASSERT_TRUE(jobs_->asyncRemoveAllSearchJobs());
  ASSERT_TRUE(pump([&] { return all->finished(); }));
  ASSERT_EQ(all->events, std::vector<std::string>{"success"});
  // Remove-all deletes only member 42's rows, locally and on the server, and leaves member 55's
  // row.
  EXPECT_EQ(rows(), (std::vector<Row>{{901, 55, "anna's", true}}));
  EXPECT_EQ(member_->searchJobsCount(), 0);
  EXPECT_TRUE(serverJobIds(42).empty());
}

// The back-end stores a post whose reply is lost on its way: the member saves the search again (a new job
// of the same name and search, as the save-search screen makes it), and the back-end answers with the job
// the first post made. A later save of another search is a job of its own.
TEST_F(SearchJobListTest, ASaveWhoseReplyWasLostRetriedLeavesOneJob) {
  auto search = velmo::VLSearchParameters::create();
  search->setCategoryId(2);
  const auto before = serverJobIds(42);
  // Each save builds a new job from the same search object, so changing the search later changes
  // what the next save sends. The adapter is removed after the pump so each save's Outcome hears
  // only its own operation.
  auto save = [&](const std::string& name) {
    auto job = VLSearchJob::searchJobWithName(name, search, MemberId(42));
    job->setIsEnabled(true);
    auto heard = std::make_shared<Outcome>();
    auto adapter = outcomeAdapter(heard);
    jobs_->addObserverForAddSearchJobOperation(adapter);
    EXPECT_TRUE(jobs_->asyncAddSearchJob(job));
    EXPECT_TRUE(pump([&] { return heard->finished(); }));
    jobs_->removeObserverForAddSearchJobOperation(adapter);
    return std::make_pair(job, heard);
  };
  standin::ScriptedReply lost;
  lost.fault = standin::Fault::CloseConnection;
  // The server handles the POST itself and stores the job, then closes the connection for this one
  // request only, so the client reports failure with status 0.
  lost.afterOwnHandling = true;
  lost.times = 1;
  server_->script("POST", "searchjobs", lost);
  const auto [first, failed] = save("Autos");
  ASSERT_EQ(failed->events, std::vector<std::string>{"failure"});
  EXPECT_EQ(failed->status, 0);
  ASSERT_EQ(serverJobIds(42).size(), before.size() + 1) << "the back-end stored it";

  const auto [again, succeeded] = save("Autos");
  ASSERT_EQ(succeeded->events, std::vector<std::string>{"success"});
  EXPECT_EQ(serverJobIds(42).size(), before.size() + 1) << "no second job";
  const auto posts = requestsTo("POST", "searchjobs");
  ASSERT_EQ(posts.size(), 2u);
  ASSERT_TRUE(posts[0].header("Idempotency-Key"));
  // The retry of the same name and search sends the key of the lost post. The back-end answers
  // with the first job, and the list ends up with one job.
  EXPECT_EQ(posts[1].header("Idempotency-Key"), posts[0].header("Idempotency-Key"));
  EXPECT_GT(again->id(), 0);
  EXPECT_EQ(jobs_->count(), 1);

  search->setCategoryId(3);
  const auto [other, saved] = save("Autos");
  ASSERT_EQ(saved->events, std::vector<std::string>{"success"});
  EXPECT_NE(other->id(), again->id());
  EXPECT_EQ(serverJobIds(42).size(), before.size() + 2);
  // A save after the search has changed sends a new key and gets a job of its own.
  EXPECT_NE(requestsTo("POST", "searchjobs").at(2).header("Idempotency-Key"),
            posts[0].header("Idempotency-Key"));
}

TEST_F(SearchJobListTest, AFetchReplyForAMemberWhoLeftChangesNothing) {
  insertRow(900, 42, "mine");
  testsupport::HeldReply slow;
  // The held GET answers with an empty list, which would delete row 900 if applied, since a fetch
  // removes local rows the server no longer has.
  server_->script("GET", "searchjobs", slow.reply(R"([])"));
  auto o = std::make_shared<Outcome>();
  jobs_->addObserverForUpdateSearchJobsOperation(outcomeAdapter(o));
  ASSERT_TRUE(jobs_->asyncUpdateSearchJobs());
  // The member id changes to 55 before the reply is released, so the reply for member 42 is not
  // applied and row 900 stays.
  client_->setMemberIdProvider([] { return 55; });
  slow.release();
  ASSERT_TRUE(pump([&] { return o->finished(); }));
  EXPECT_EQ(rows(), (std::vector<Row>{{900, 42, "mine", true}}));
}

TEST_F(SearchJobListTest, LogOutDeletesTheMembersJobsAndCancelsTheFetch) {
  insertRow(900, 42, "mine");
  insertRow(901, 55, "anna's");
  testsupport::HeldReply slow;
  server_->script("GET", "searchjobs", slow.reply(R"([])"));
  auto o = std::make_shared<Outcome>();
  jobs_->addObserverForUpdateSearchJobsOperation(outcomeAdapter(o));
  ASSERT_TRUE(jobs_->asyncUpdateSearchJobs());
  // Logging out while the GET is held deletes member 42's rows. The fetch then ends in a cancel,
  // so its reply is never applied, and member 55's row remains.
  member_->logout();
  slow.release();
  ASSERT_TRUE(pump([&] { return o->finished(); }));
  EXPECT_EQ(o->events, std::vector<std::string>{"cancel"});
  EXPECT_EQ(rows(), (std::vector<Row>{{901, 55, "anna's", true}}));
}

}  // namespace
}  // namespace membertest
