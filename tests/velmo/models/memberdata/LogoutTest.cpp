/*
 * Checks that logging out resets the logged member's own-adverts list, both in memory and in the
 * database, so the next member sees none of them. A second test holds the fetch reply back until
 * after the log-out and expects that reply to be dropped. SetUp logs in max and takes the number
 * of max's adverts from the scripted store. The static helpers read the advert row count and the
 * stored result ids of search parameters row 3.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/velmo/models/member/MemberTestSupport.h"
#include "tools/standin/StandinStore.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "tests/support/backend/HeldReply.h"

namespace membertest {
namespace {

using modeltest::Heard;
using modeltest::recordingAdapter;

class LogoutTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    member_ = context_->currentMember();
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    own_ = context_->advertDetailLoggedMemberList();
    ASSERT_TRUE(own_);
    // The number of member 42's adverts in the store; it must be above zero so that finding none
    // after the log-out shows that something was removed.
    ownCount_ = static_cast<int>(server_->store().memberAdvertsJson(42).size());
    ASSERT_GT(ownCount_, 0);
  }

  std::shared_ptr<Heard> startOwnFetch() {
    auto heard = std::make_shared<Heard>();
    adapter_ = recordingAdapter(heard);
    own_->addObserverForGetAdvertDetailsOperation(adapter_);
    own_->asyncGetAdvertDetails();
    return heard;
  }

  static int storedAdverts() {
    // -1 means the count query yielded no row.
    int n = -1;
    velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT count(*) FROM VLAdvertDetails");
      if (rows && rows->next()) n = rows->intForColumnIndex(0);
    });
    return n;
  }

  // The own-adverts search as stored: the ids it holds.
  static std::string storedResultIds() {
    // Left as "(no row)" when row 3 is absent, which the check below accepts as empty.
    std::string ids = "(no row)";
    velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT resultAdvertIds FROM VLSearchParameters WHERE id = 3");
      if (rows && rows->next()) ids = rows->stringForColumnIndex(0).value_or("");
    });
    return ids;
  }

  void expectNoOwnAdvertsLeft() {
    EXPECT_TRUE(own_->adverts().empty());
    EXPECT_EQ(own_->offset(), 0);
    // Passes when the ids are either absent or an empty list.
    EXPECT_FALSE(own_->searchParameters()->resultAdvertIds().has_value() &&
                 !own_->searchParameters()->resultAdvertIds()->empty());
    EXPECT_EQ(storedAdverts(), 0) << "nothing else names the own adverts: their rows go";
    const auto stored = storedResultIds();
    // Any of the empty forms the column may hold is accepted; the actual value is printed when it
    // fails.
    EXPECT_TRUE(stored.empty() || stored == "null" || stored == "[]" || stored == "(no row)") << stored;
  }

  velmo::VLMember::Ptr member_;
  velmo::VLAdvertDetailList::Ptr own_;
  kit::DVOperationObserverAdapterPtr adapter_;
  int ownCount_ = 0;
};

TEST_F(LogoutTest, LogOutResetsTheOwnAdvertsSoTheNextMemberSeesNoneOfThem) {
  auto heard = startOwnFetch();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  ASSERT_TRUE(heard->succeeded());
  ASSERT_EQ(static_cast<int>(own_->adverts().size()), ownCount_);

  member_->logout();
  expectNoOwnAdvertsLeft();
  // After the reset the list still reports more to fetch, so the next fetch starts from the
  // beginning.
  EXPECT_TRUE(own_->hasMoreUnfetchedAdverts());

  // The next member, before any fetch of their own, sees nothing of max's.
  ASSERT_TRUE(logIn(member_, "anna", "anna-secret")->succeeded());
  EXPECT_TRUE(context_->advertDetailLoggedMemberList()->adverts().empty());
}

TEST_F(LogoutTest, AnOwnAdvertsReplyArrivingAfterTheLogOutIsDropped) {
  testsupport::HeldReply late;  // answered only after the log-out
  server_->script("GET", "Members/42/Adverts", late.reply(server_->store().memberAdvertsJson(42).dump()));
  auto heard = startOwnFetch();
  // The fetch must be in flight when the log-out happens, or the test would not cover a late
  // reply.
  ASSERT_TRUE(own_->getAdvertDetailsOperation());
  member_->logout();
  // The reply is released only now, after the member left.
  late.release();
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_FALSE(heard->succeeded()) << "the reply of a member who left is not reported as read";
  expectNoOwnAdvertsLeft();
}

}  // namespace
}  // namespace membertest
