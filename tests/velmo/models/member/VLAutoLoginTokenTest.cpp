#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/velmo/models/member/MemberTestSupport.h"
#include "velmo/models/member/VLAutoLoginToken.h"

namespace membertest {
namespace {

using nlohmann::json;

class AutoLoginTokenTest : public MemberTest {
 protected:
  void SetUp() override {
    MemberTest::SetUp();
    member_ = makeMember();
    ASSERT_TRUE(logIn(member_, "max", "max-secret")->succeeded());
    // Clearing here keeps the log-in's GET out of every request count below.
    server_->clearRequests();
    token_ = velmo::VLAutoLoginToken::create();
    heard_ = std::make_shared<modeltest::Heard>();
    token_->addObserverForGetAutoLoginTokenOperation(modeltest::recordingAdapter(heard_));
  }

  void fetch() {
    // Both steps are asserts: the fetch must start, and it must finish within the pump, or the
    // calling test stops.
    ASSERT_TRUE(token_->asyncGetAutoLoginToken());
    ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  }

  velmo::VLMember::Ptr member_;
  velmo::VLAutoLoginToken::Ptr token_;
  std::shared_ptr<modeltest::Heard> heard_;
};

TEST_F(AutoLoginTokenTest, PostsTheLanguageWithBasicAuthorizationAndReadsTheToken) {
  fetch();
  ASSERT_TRUE(heard_->succeeded());
  ASSERT_TRUE(token_->token());
  EXPECT_FALSE(token_->token()->empty());
  auto requests = requestsTo("POST", "members");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(bodyOf(requests[0]), (json{{"language", "de"}}));
  EXPECT_EQ(requests[0].header("Authorization"), standin::BackendStandin::basicAuthorization("max", "max-secret"));
}

TEST_F(AutoLoginTokenTest, RepliesWithoutATokenFailWith1000AndKeepTheEarlierOne) {
  server_->script("POST", "members", reply(R"({"token":"first"})"));
  fetch();
  ASSERT_EQ(token_->token(), "first");
  // Each body lacks a non-empty string token: no key, null, an empty text, a number, or no body at
  // all.
  for (const char* body : {R"({})", R"({"token":null})", R"({"token":""})", R"({"token":7})", ""}) {
    SCOPED_TRACE(body);
    // Cleared so that countOf and status describe this round only.
    heard_->events.clear();
    server_->script("POST", "members", reply(body));
    fetch();
    EXPECT_EQ(heard_->countOf("failure"), 1);
    EXPECT_EQ(heard_->status, 1000);
    // A failed fetch leaves the token from the earlier good reply in place.
    EXPECT_EQ(token_->token(), "first");
  }
}

TEST_F(AutoLoginTokenTest, RefusedCredentialsKeepTheToken) {
  server_->script("POST", "members", reply(R"({"token":"first"})"));
  fetch();
  heard_->events.clear();
  server_->script("POST", "members", reply(R"({"Message":"Authorization has been denied"})", 401));
  fetch();
  // The 401 reaches the observer as the status, and the token from before is kept.
  EXPECT_EQ(heard_->status, 401);
  EXPECT_EQ(token_->token(), "first");
}

TEST_F(AutoLoginTokenTest, SecondTapAnswersTheRunningFetch) {
  auto first = token_->asyncGetAutoLoginToken();
  ASSERT_TRUE(first);
  // While the first fetch runs, a second call returns that same operation, so there is one start
  // event and one request.
  EXPECT_EQ(token_->asyncGetAutoLoginToken(), first);
  ASSERT_TRUE(pump([&] { return heard_->finished(); }));
  EXPECT_EQ(heard_->countOf("start"), 1);
  EXPECT_EQ(requestsTo("POST", "members").size(), 1u);
}

}  // namespace
}  // namespace membertest
