/*
 * Exercises a notification centre that delivers typed values, each type marked by a static kName,
 * to callbacks registered with subscribe, optionally only for posts from one sender pointer. Every
 * test checks its counts right after post() returns, so delivery has finished by then. subscribe
 * returns a Subscription token, and destroying, resetting or assigning over that token ends the
 * subscription. The tests also cover moved tokens, subscriptions removed or added during a
 * delivery, a callback that destroys its own token, a token that outlives its centre, and posting
 * and subscribing on several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/NotificationCenter.h"

namespace {

using platform::NotificationCenter;
using platform::Subscription;

// The fields let the test check that the payload reaches the subscriber exactly as it was posted.
struct PriceChanged {
  static constexpr const char* kName = "PriceChanged";
  int price = 0;
  std::string currency;
};

// Has no fields, so only how often it arrives is checked.
struct Closed {
  static constexpr const char* kName = "Closed";
};

TEST(NotificationCenter, ATypedPayloadReachesItsSubscriberAsPosted) {
  NotificationCenter center;
  std::vector<PriceChanged> heard;
  int closes = 0;
  auto prices = center.subscribe<PriceChanged>([&](const PriceChanged& n) { heard.push_back(n); });
  auto closed = center.subscribe<Closed>([&](const Closed&) { ++closes; });
  center.post(PriceChanged{.price = 1200, .currency = "CHF"});
  center.post(Closed{});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].price, 1200);
  EXPECT_EQ(heard[0].currency, "CHF");
  EXPECT_EQ(closes, 1) << "each subscriber hears only its own notification";
}

TEST(NotificationCenter, ASubscriptionForOneSenderHearsOnlyIt) {
  NotificationCenter center;
  int senderA = 0, senderB = 0;
  int mine = 0, any = 0;
  // Bound to &senderA, this one hears only the first post. The unbound subscription hears all
  // three, whether the post names a sender or not, so mine is 1 and any is 3.
  auto a = center.subscribe<Closed>(&senderA, [&](const Closed&) { ++mine; });
  auto all = center.subscribe<Closed>([&](const Closed&) { ++any; });
  center.post(Closed{}, &senderA);
  center.post(Closed{}, &senderB);
  center.post(Closed{});
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(any, 3);
}

TEST(NotificationCenter, TheTokenEndsTheSubscriptionWhenDestroyedOrReset) {
  NotificationCenter center;
  int heard = 0;
  {
    auto token = center.subscribe<Closed>([&](const Closed&) { ++heard; });
    EXPECT_TRUE(token.isActive());
    center.post(Closed{});
  }
  center.post(Closed{});
  EXPECT_EQ(heard, 1) << "gone with its token";

  auto token = center.subscribe<Closed>([&](const Closed&) { ++heard; });
  token.reset();
  EXPECT_FALSE(token.isActive());
  center.post(Closed{});
  EXPECT_EQ(heard, 1);
  // Resetting a token that has already ended must be harmless.
  token.reset();  // a second end does nothing
}

TEST(NotificationCenter, AMovedTokenKeepsTheSubscriptionAndTheOldOneEndsNothing) {
  NotificationCenter center;
  int heard = 0;
  Subscription kept;
  {
    auto token = center.subscribe<Closed>([&](const Closed&) { ++heard; });
    // The move hands the subscription to kept, so the token destroyed at the closing brace removes
    // nothing.
    kept = std::move(token);
    EXPECT_FALSE(token.isActive());  // a moved-from token is empty
  }
  center.post(Closed{});
  EXPECT_EQ(heard, 1) << "the moved-from token's end did not remove it";

  Subscription constructed(std::move(kept));
  center.post(Closed{});
  EXPECT_EQ(heard, 2);

  // Assigning over an active token ends the subscription it held.
  int other = 0;
  // The old subscription ends here, so the next post counts in other and not in heard.
  constructed = center.subscribe<Closed>([&](const Closed&) { ++other; });
  center.post(Closed{});
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(other, 1);
}

TEST(NotificationCenter, RemovalDuringDeliveryTakesEffectAtOnce) {
  NotificationCenter center;
  std::vector<std::string> calls;
  Subscription first, second, third;
  // The first ends itself and the third; the second still hears this post, the third does not.
  first = center.subscribe<Closed>([&](const Closed&) {
    calls.push_back("first");
    first.reset();
    // These resets run before second and third are called, so the same post skips third but still
    // reaches second.
    third.reset();
  });
  second = center.subscribe<Closed>([&](const Closed&) { calls.push_back("second"); });
  third = center.subscribe<Closed>([&](const Closed&) { calls.push_back("third"); });
  center.post(Closed{});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  center.post(Closed{});
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

// A subscriber owned by what its callback destroys: the running callback is kept alive to its end.
TEST(NotificationCenter, ACallbackThatDestroysItsOwnTokenRunsToItsEnd) {
  NotificationCenter center;
  struct Owner {
    Subscription subscription;
  };
  auto owner = std::make_unique<Owner>();
  auto witness = std::make_shared<int>(0);
  // owner is captured by reference and witness by copy. owner.reset() destroys the token that
  // holds this very callback, yet the callback goes on to write witness. A use_count of 1
  // afterwards shows the callback's copy was freed once it returned.
  owner->subscription = center.subscribe<PriceChanged>([&owner, witness](const PriceChanged& n) {
    owner.reset();
    *witness = n.price;  // the lambda's captures are still there
  });
  center.post(PriceChanged{.price = 7, .currency = "CHF"});
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(*witness, 7);
  EXPECT_EQ(witness.use_count(), 1) << "the callback went with the subscription";
}

TEST(NotificationCenter, ASubscriptionMadeDuringDeliveryHearsTheNextPostOnly) {
  NotificationCenter center;
  int late = 0;
  Subscription added;
  auto first = center.subscribe<Closed>([&](const Closed&) {
    // The isActive guard keeps this to one added subscription. late stays 0 after the first post,
    // so the addition is heard only from the next post on.
    if (!added.isActive()) added = center.subscribe<Closed>([&](const Closed&) { ++late; });
  });
  center.post(Closed{});
  EXPECT_EQ(late, 0);
  center.post(Closed{});
  EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, ATokenOutlivingItsCentreEndsNothing) {
  Subscription token;
  {
    NotificationCenter center;
    // The centre is destroyed before the token, and the reset below must not reach back into it.
    token = center.subscribe<Closed>([](const Closed&) {});
  }
  token.reset();
  EXPECT_FALSE(token.isActive());
}

// Posts on several threads while subscriptions come and go on others (run under ThreadSanitizer in CI).
TEST(NotificationCenter, PostsAndSubscriptionsOnSeveralThreads) {
  NotificationCenter center;
  std::atomic<int> heard{0};
  auto steady = center.subscribe<PriceChanged>([&](const PriceChanged&) { heard.fetch_add(1); });
  constexpr int kPosts = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPosts; ++i) center.post(PriceChanged{.price = i, .currency = "CHF"});
    });
  threads.emplace_back([&] {
    for (int i = 0; i < kPosts; ++i) {
      // Each token ends at the end of its iteration, so subscriptions come and go while the two
      // posters run. These callbacks count nothing, so heard must still be exactly 2 * kPosts.
      auto passing = center.subscribe<PriceChanged>([](const PriceChanged&) {});
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(heard.load(), 2 * kPosts);
}

}  // namespace
