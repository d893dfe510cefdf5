/*
 * Runs one table of cases against the scripted back-end. For each case, its route is answered with
 * a 200 reply whose body is empty, blank or holds only unusable entries. The case's `start` lambda
 * begins the operation under a fresh recording adapter, and the loop pumps until it finishes. It
 * then expects a single failure, or success for the routes flagged `accepted`, and runs the check
 * the lambda returned. Between cases the advert and picture tables are emptied and the context
 * forgets its records, so no case sees another's rows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"
#include "tests/velmo/models/member/MemberTestSupport.h"
#include "tools/standin/StandinMedia.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/pictures/VLPictureList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"

namespace membertest {
namespace {

using modeltest::Heard;
using modeltest::recordingAdapter;
using nlohmann::json;
using velmo::AdvertId;
using velmo::MemberId;
using velmo::VLAdvertDetail;

// Every reply that must carry data, answered with nothing (or with nothing readable), must fail with
// the refusal 1000 and leave what the device holds as it was; the replies whose answer really is empty
// keep succeeding.
class EmptyRepliesTest : public MemberTest {
 public:
  // Logs in max and requires id 42, because the routes and history ids the cases use
  // ("Members/42/Adverts", "advertdetailfavorites_42") are built from it.
  void SetUp() override {
    MemberTest::SetUp();
    member_ = context_->currentMember();
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    ASSERT_EQ(member_->id(), 42);
  }

  // Replaces both `heard_` and `adapter_` on every call, so a case's events never mix with an
  // earlier case's; the start lambdas register `t.adapter_`, so this must run before `start`.
  std::shared_ptr<Heard> heard() {
    heard_ = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard_);
    return heard_;
  }

  // Advert 5001 stored on the device with a title of its own.
  static VLAdvertDetail::Ptr storedAdvert() {
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(5001));
    advert->setTitle("kept on the device");
    EXPECT_TRUE(advert->insertOrUpdate());
    return advert;
  }

  static std::string storedTitle(std::int32_t advertId) {
    // Stays empty when the row is missing or its title is null, so either shows up as a mismatch
    // against "kept on the device".
    std::string title;
    velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT title FROM VLAdvertDetails WHERE id = ?", {kit::DVSqlValue(advertId)});
      if (rows && rows->next()) title = rows->stringForColumnIndex(0).value_or("");
    });
    return title;
  }

  static int count(const std::string& sql) {
    // Starts at -1 so a query that yields no row is told apart from a count of 0.
    int n = -1;
    velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery(sql);
      if (rows && rows->next()) n = rows->intForColumnIndex(0);
    });
    return n;
  }

  // Job 777, enabled, for member 42; the cases that store it delete it again in their check, since
  // the loop's cleanup empties only the advert and picture tables.
  static std::shared_ptr<velmo::VLSearchJob> storedJob() {
    auto search = velmo::VLSearchParameters::create();
    search->setCategoryId(2);
    auto job = velmo::VLSearchJob::searchJobWithName("Autos", search, MemberId(42));
    job->setId(777);
    job->setIsEnabled(true);
    EXPECT_TRUE(job->insertOrUpdate());
    return job;
  }

  velmo::VLContext& context() { return *context_; }
  standin::BackendStandin& server() { return *server_; }

  velmo::VLMember::Ptr member_;
  std::shared_ptr<Heard> heard_;
  kit::DVOperationObserverAdapterPtr adapter_;
  testsupport::TempDir files_;
  // What a case keeps alive until its check ran.
  std::shared_ptr<void> held_;
};

// One row of the table: `method` and `route` pick which request gets the empty reply, and `body`
// is what that reply carries.
struct Case {
  const char* name;
  const char* method;
  const char* route;
  std::string body;
  bool accepted;  // the endpoint's answer really is empty
  // Starts the operation with `heard()` registered; answers a check of what must not have changed.
  std::function<std::function<void()>(EmptyRepliesTest&)> start;
};

TEST_F(EmptyRepliesTest, RepliesThatMustCarryDataRefuseAnEmptyBodyAndChangeNothing) {
  // Shared by the three favourites cases: favourite 5001 is added locally before the sync, and the
  // check expects that entry and its one history row to survive, then clears the favourites so the
  // next case starts without them.
  auto favorites = [](EmptyRepliesTest& t) -> std::function<void()> {
    auto list = t.context().advertDetailFavoriteList();
    EXPECT_TRUE(list->addToFavorites(AdvertId(5001)));
    list->addObserverForGetAdvertDetailFavoritesOperation(t.adapter_);
    list->asyncUpdateFavorites();
    return [list] {
      ASSERT_EQ(list->count(), 1);
      EXPECT_EQ(list->favoriteEntries()[0]->advertDetailId(), AdvertId(5001));
      EXPECT_EQ(count("SELECT count(*) FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_42'"), 1);
      EXPECT_TRUE(list->clearFavorites());
    };
  };
  auto page = [](EmptyRepliesTest& t) -> std::function<void()> {
    auto list = t.context().advertDetailList();
    // Rewinds the context's list to offset 0, so each page case starts from the first page.
    list->rewindAndSave();
    // The id search succeeds once with two ids, so it is the following details request that gets
    // the empty body; this script is added after the loop's own, since `clearScripts` ran before
    // `start`.
    t.server().script("POST", "search", {.body = R"({"ObjectIds":[5001,5002],"TotalCount":2})", .times = 1});
    list->addObserverForGetAdvertDetailsOperation(t.adapter_);
    list->asyncGetAdvertDetails();
    // After the refusal the offset must still be 0, more adverts must remain to fetch, and no
    // advert row may have been stored from the two ids.
    return [list, adapter = t.adapter_] {
      EXPECT_EQ(list->offset(), 0);
      EXPECT_TRUE(list->hasMoreUnfetchedAdverts());
      EXPECT_EQ(count("SELECT count(*) FROM VLAdvertDetails"), 0);
      // The list belongs to the context and outlives the case, so its observer is taken off before
      // the next case registers a new adapter.
      list->removeObserverForGetAdvertDetailsOperation(adapter);
    };
  };
  // Advert 5001 with one stored picture 901 and one pending new picture; the check expects the
  // pending change to stay and the stored rows to stay at one.
  auto pictures = [](EmptyRepliesTest& t) -> std::function<void()> {
    auto advert = storedAdvert();
    auto picture = velmo::VLPicture::create(
        {.size = 1, .pictureId = 901, .sortOrder = 1, .filePath = "http://127.0.0.1/img/901.jpg", .advertDetailId = 5001});
    EXPECT_TRUE(picture->insertOrUpdate());
    auto list = velmo::VLPictureList::initWithAdvert(advert);
    const auto path = t.files_.path() / "new.jpg";
    // A whole sample JPEG, so the file passes the upload's own check and the request actually
    // reaches the empty reply.
    std::ofstream(path, std::ios::binary) << standin::makeSampleJpeg(1);
    list->addPictureWithFilePath(path.string());
    list->addObserverForPostPictureOperation(t.adapter_);
    list->asyncPostPictures();
    t.held_ = list;
    return [list] {
      EXPECT_EQ(list->changedPictures().size(), 1u) << "the pending picture stays for another try";
      EXPECT_EQ(velmo::VLPicture::picturesWithAdvertDetailId(5001).size(), 1u);
    };
  };

  // All but the last three cases must be refused; the last three routes answer with nothing by
  // design.
  const std::vector<Case> cases = {
      {"advert fetch", "GET", "advertdetails/5001", "", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = storedAdvert();
         advert->addObserverForGetAdvertDetailOperation(t.adapter_);
         advert->asyncGetAdvertDetail();
         return [advert] {
           EXPECT_EQ(advert->title(), "kept on the device");
           EXPECT_EQ(storedTitle(5001), "kept on the device");
         };
       }},
      {"advert insert", "POST", "advertdetails/insert", "", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = VLAdvertDetail::create();
         advert->setTitle("a new advert of three words");
         advert->addObserverForSaveAdvertOperation(t.adapter_);
         advert->asyncSaveAdvert();
         return [advert] {
           EXPECT_EQ(advert->id(), 0) << "no advert 0 is saved";
           EXPECT_EQ(count("SELECT count(*) FROM VLAdvertDetails"), 0);
         };
       }},
      {"advert update", "POST", "advertdetails/update", " ", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = storedAdvert();
         advert->addObserverForSaveAdvertOperation(t.adapter_);
         advert->asyncSaveAdvert();
         return [advert] { EXPECT_EQ(storedTitle(5001), "kept on the device"); };
       }},
      {"favourites sync, empty", "GET", "favorites", "", false, favorites},
      {"favourites sync, only null entries", "GET", "favorites", "[null,null]", false, favorites},
      {"favourites sync, only entries without an id", "GET", "favorites", R"([{"Title":"x"},{"Id":0}])", false,
       favorites},
      {"search-job sync", "GET", "searchjobs", "", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto job = storedJob();
         auto jobs = t.context().searchJobList();
         jobs->addObserverForUpdateSearchJobsOperation(t.adapter_);
         jobs->asyncUpdateSearchJobs();
         return [jobs, adapter = t.adapter_] {
           // Job 777 must still be stored after the sync reply carried no jobs.
           EXPECT_EQ(count("SELECT count(*) FROM VLSearchJobs WHERE id = 777"), 1);
           jobs->removeObserverForUpdateSearchJobsOperation(adapter);
           velmo::VLSearchJob::deleteAllSearchJobsWithUserId(MemberId(42));
         };
       }},
      {"search-job post", "POST", "searchjobs", "", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto search = velmo::VLSearchParameters::create();
         search->setCategoryId(2);
         auto job = velmo::VLSearchJob::searchJobWithName("Autos", search, MemberId(42));
         auto jobs = t.context().searchJobList();
         jobs->addObserverForAddSearchJobOperation(t.adapter_);
         jobs->asyncAddSearchJob(job);
         return [job, jobs, adapter = t.adapter_] {
           // The job never received an id from the reply, and no search-job row was written.
           EXPECT_EQ(job->id(), 0);
           EXPECT_EQ(count("SELECT count(*) FROM VLSearchJobs"), 0);
           jobs->removeObserverForAddSearchJobOperation(adapter);
         };
       }},
      {"search-job put", "PUT", "searchjobs", "", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto job = storedJob();
         // Switched off only in memory; the check requires the stored row to still read enabled,
         // so the refused reply left the saved state alone.
         job->setIsEnabled(false);
         auto jobs = t.context().searchJobList();
         jobs->addObserverForUpdateJobsOperation(t.adapter_);
         jobs->asyncUpdateSearchJob(job);
         return [jobs, adapter = t.adapter_] {
           EXPECT_EQ(count("SELECT count(*) FROM VLSearchJobs WHERE id = 777 AND isEnabled = 1"), 1)
               << "the switch is not taken as saved";
           jobs->removeObserverForUpdateJobsOperation(adapter);
           velmo::VLSearchJob::deleteAllSearchJobsWithUserId(MemberId(42));
         };
       }},
      {"picture upload", "POST", "pictures", "", false, pictures},
      {"advert page, empty", "POST", "advertdetails", "", false, page},
      {"advert page, only null entries", "POST", "advertdetails", "[null,null]", false, page},
      {"own adverts, only null entries", "GET", "Members/42/Adverts", "[null]", false,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto list = t.context().advertDetailLoggedMemberList();
         list->addObserverForGetAdvertDetailsOperation(t.adapter_);
         list->asyncGetAdvertDetails();
         return [list, adapter = t.adapter_] {
           EXPECT_EQ(list->offset(), 0);
           list->removeObserverForGetAdvertDetailsOperation(adapter);
         };
       }},
      // Whose answer really is empty.
      {"activate", "POST", "advertdetails/activate", "", true,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = storedAdvert();
         advert->addObserverForActivateAdvertOperation(t.adapter_);
         advert->asyncActivateAdvert();
         return [advert] { EXPECT_EQ(storedTitle(5001), "kept on the device"); };
       }},
      {"deactivate", "POST", "advertdetails/deactivate", "", true,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = storedAdvert();
         advert->addObserverForDeactivateAdvertOperation(t.adapter_);
         advert->asyncDeactivateAdvert();
         // Only success is required here; the check has nothing further to compare.
         return [advert] {};
       }},
      {"delete", "DELETE", "advertdetails", "", true,
       [](EmptyRepliesTest& t) -> std::function<void()> {
         auto advert = storedAdvert();
         advert->addObserverForDeleteAdvertOperation(t.adapter_);
         advert->asyncDeleteAdvert();
         return [advert] {};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops every script of the previous case, including the one-time search script of the page
    // cases, before this case's route is scripted.
    server_->clearScripts();
    server_->script(c.method, c.route, reply(c.body, 200));
    auto heard = this->heard();
    auto unchanged = c.start(*this);
    // Stops the test outright if an operation never finishes, since later cases would otherwise
    // run on its leftovers.
    ASSERT_TRUE(pump([&] { return heard->finished(); }));
    if (c.accepted) {
      EXPECT_TRUE(heard->succeeded());
    } else {
      EXPECT_EQ(heard->countOf("failure"), 1);
      EXPECT_EQ(heard->status, kit::DVOperationStatusRejected);
    }
    // Runs before the tables are emptied, so the check still sees the rows the case stored.
    unchanged();
    held_.reset();
    velmo::userDataDatabaseQueue()->inDatabase([](kit::DVDatabase& db) {
      db.executeUpdate("DELETE FROM VLAdvertDetails");
      db.executeUpdate("DELETE FROM VLPictures");
    });
    // The next case reads the rows afresh, as after a restart.
    context_.forgetRecords();
  }
}

}  // namespace
}  // namespace membertest
