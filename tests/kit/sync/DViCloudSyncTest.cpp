/*
 * Checks that a DViCloudSync passes changes made outside to its own key store on to the actions
 * registered through addObserver. A change first updates the store and then calls each registered
 * action once, in the order the actions were registered. A second registration for the same target
 * is dropped, removeObserver stops further calls, and an action may remove itself while a change
 * is being delivered.
 */
#include "kit/sync/DViCloudSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <nlohmann/json.hpp>

using kit::DViCloudSync;

namespace {

TEST(DViCloudSyncTest, ExternalChangesReachRegisteredActions) {
  DViCloudSync sync;
  std::vector<std::string> calls;
  // With no registrations an external change only updates the store.
  sync.keyStore().simulateExternalChange({{"k", 1}});
  EXPECT_EQ(sync.keyStore().objectForKey("k"), 1);

  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  sync.addObserver(first, [&] { calls.push_back("first"); });
  sync.addObserver(first, [&] { calls.push_back("first again"); });  // ignored
  sync.addObserver(second, [&] { calls.push_back("second"); });
  EXPECT_EQ(sync.observerCount(), 2u);
  sync.keyStore().simulateExternalChange({{"k", nullptr}});
  // Only the first action given for `first` runs, and setting a key to null leaves it reading as
  // null.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(sync.keyStore().objectForKey("k").is_null());

  calls.clear();
  sync.removeObserver(first);
  sync.keyStore().simulateExternalChange({{"k", 2}});
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST(DViCloudSyncTest, OnlyItsOwnStoreIsObserved) {
  DViCloudSync one;
  DViCloudSync other;
  int calls = 0;
  auto target = std::make_shared<int>(0);
  one.addObserver(target, [&] { ++calls; });
  // A change to the other instance's store neither calls the action registered on `one` nor shows
  // up in `one`'s store.
  other.keyStore().simulateExternalChange({{"k", 1}});
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(one.keyStore().objectForKey("k").is_null());
  one.keyStore().simulateExternalChange({{"k", 2}});
  EXPECT_EQ(calls, 1);
}

TEST(DViCloudSyncTest, AnActionMayRemoveItselfDuringAChange) {
  DViCloudSync sync;
  auto target = std::make_shared<int>(0);
  int calls = 0;
  sync.addObserver(target, [&] {
    ++calls;
    sync.removeObserver(target);
  });
  sync.keyStore().simulateExternalChange({{"k", 1}});
  // The second change finds no registration left, so the count stays at one.
  sync.keyStore().simulateExternalChange({{"k", 2}});
  EXPECT_EQ(calls, 1);
}

}  // namespace
