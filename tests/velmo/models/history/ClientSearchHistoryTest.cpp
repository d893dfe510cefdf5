/*
 * Checks how VLApiClient hands out search-history lists. It takes them from the context that
 * installed it, keeps one list per current member id, and builds a new list when the member id
 * from its provider changes. The context sits in an optional so a test can destroy it while the
 * client lives on.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/history/VLSearchHistoryList.h"

namespace {

using velmo::VLApiClient;

class ClientSearchHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No request is made: the URL is never reached.
    context_->withClient("http://127.0.0.1:9/v1/");
    client_ = context_->client();
    ASSERT_TRUE(client_);
  }

  testsupport::ScopedDataDir dataDir_;
  // Constructed in place at once; the optional exists only so a test can reset it.
  std::optional<testsupport::FreshContext> context_{std::in_place};
  std::shared_ptr<VLApiClient> client_;
};

TEST_F(ClientSearchHistoryTest, ListsComeFromTheInstalledContextOnly) {
  EXPECT_TRUE(client_->searchHistoryList());
  context_.reset();  // the client holds its lists provider weakly: it does not keep the context alive
  EXPECT_FALSE(client_->searchHistoryList());
}

TEST_F(ClientSearchHistoryTest, OneListPerCurrentMemberMadeAnewWhenTheMemberChanges) {
  // With no provider set, the current member id is 0, the guest.
  EXPECT_EQ(client_->currentMemberId(), 0);
  auto guest = client_->searchHistoryList();
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->memberId(), velmo::MemberId(0));
  EXPECT_EQ(guest->identifier(), "advertsearchhistory_0");
  EXPECT_EQ(client_->searchHistoryList(), guest);
  ASSERT_TRUE(guest->addToHistory("cid=4"));

  std::int32_t member = 42;
  // The lambda captures member by reference, so assigning member below changes what the client
  // sees without installing a new provider.
  client_->setMemberIdProvider([&member] { return member; });
  auto signedIn = client_->searchHistoryList();
  ASSERT_TRUE(signedIn);
  EXPECT_NE(signedIn, guest);
  EXPECT_EQ(signedIn->memberId(), velmo::MemberId(42));
  EXPECT_EQ(signedIn->count(), 0);
  ASSERT_TRUE(signedIn->addToHistory("cid=113"));
  EXPECT_EQ(client_->searchHistoryList(), signedIn);

  // Signing out gives the guest's history again, read from the table.
  member = 0;
  auto again = client_->searchHistoryList();
  // Changing member again built a new list object, yet it reads the guest's stored row.
  EXPECT_NE(again, guest);
  ASSERT_EQ(again->count(), 1);
  EXPECT_EQ(again->historyEntries().front()->searchQueryString(), "cid=4");
  // Clearing the provider leaves member id 0, so the same list comes back.
  client_->setMemberIdProvider(nullptr);
  EXPECT_EQ(client_->searchHistoryList(), again);
}

}  // namespace
