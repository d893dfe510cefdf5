/*
 * Runs KeptInsertKeys in a scoped data directory with a fresh context whose databases are set up,
 * so stored keys do not carry from one test into another. The single test walks one member's keys
 * through reuse, forget and the per-member bound. A second member's key serves as a control that
 * must stay stable throughout.
 */
#include "velmo/models/history/KeptInsertKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"

namespace {

using velmo::KeptInsertKeys;
using velmo::MemberId;

class KeptInsertKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.withDatabases();
    // ASSERT in SetUp stops the test before it touches a user database that is not ready.
    ASSERT_TRUE(context_->databaseManager().isSetUp());
  }
  testsupport::ScopedDataDir data_;
  testsupport::FreshContext context_;
};

// One key per member and thing until it is forgotten, kept in the user database; at most
// the bound per member, the one kept longest going first.
TEST_F(KeptInsertKeysTest, OneKeyPerMemberAndThingUntilForgottenAndTheOldestGoBeyondTheBound) {
  const std::string key = KeptInsertKeys::keyFor(MemberId(42), "post\nWohnung");
  // The test requires every key to be 36 characters.
  ASSERT_EQ(key.size(), 36u);
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(42), "post\nWohnung"), key) << "asked again";
  EXPECT_NE(KeptInsertKeys::keyFor(MemberId(55), "post\nWohnung"), key) << "another member's";
  const std::string house = KeptInsertKeys::keyFor(MemberId(42), "post\nHaus");
  EXPECT_NE(house, key) << "another thing";

  // After forget, the same member and thing get a fresh key on the next request.
  KeptInsertKeys::forget(MemberId(42), "post\nWohnung");
  const std::string next = KeptInsertKeys::keyFor(MemberId(42), "post\nWohnung");
  EXPECT_NE(next, key) << "a new insert after the one that went through";
  // Forgetting member 42's key does not disturb member 55's, which repeats.
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(55), "post\nWohnung"),
            KeptInsertKeys::keyFor(MemberId(55), "post\nWohnung"));

  // "post\nHaus" and "post\nWohnung" are kept; as many more make the oldest go.
  std::vector<std::string> keys;
  // Member 42 holds two keys, for Haus and the renewed Wohnung. kMaximumPerMember - 2 more fill
  // the bound exactly, and "one more" goes one past it, so the key kept longest, Haus's, is
  // dropped.
  for (std::size_t i = 0; i < KeptInsertKeys::kMaximumPerMember - 2; ++i)
    keys.push_back(KeptInsertKeys::keyFor(MemberId(42), "job " + std::to_string(i)));
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(42), "post\nWohnung"), next) << "within the bound";
  KeptInsertKeys::keyFor(MemberId(42), "one more");
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(42), "post\nWohnung"), next)
      << "kept later than the one that went";
  // job 0 is checked before Haus. Asking for Haus again stores a new key, which at the bound would
  // push out another old one.
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(42), "job 0"), keys[0]);
  EXPECT_NE(KeptInsertKeys::keyFor(MemberId(42), "post\nHaus"), house) << "the one kept longest went";
  EXPECT_EQ(KeptInsertKeys::keyFor(MemberId(55), "post\nWohnung"),
            KeptInsertKeys::keyFor(MemberId(55), "post\nWohnung"))
      << "another member's bound is its own";
}

}  // namespace
