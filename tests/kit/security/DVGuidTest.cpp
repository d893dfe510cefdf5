/*
 * Tests the device-id helpers. The id is an upper-case 36-character UUID and is kept in the
 * keychain under the bundle identifier. It survives a reset of the cached id while the data folder
 * stays, and differs in a new data folder. Racing first callers all get one id, and the id lasts
 * only for the process when the store rejects writes. The fixture clears the injected store and
 * the cached id before and after each test, so no id leaks from one test to the next.
 */
#include "kit/security/DVGuid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "kit/security/DVKeyChainUtils.h"
#include "platform/DeviceInfo.h"
#include "tests/support/TestSupport.h"

namespace {

using kit::DVGuid;
using kit::DVKeyChainUtils;

// 36 characters: upper-case hexadecimal in groups 8-4-4-4-12 joined by hyphens.
bool isUpperCaseUuid(const std::string& text) {
  // The length check comes first so the loop can index all 36 positions. Hyphens must sit at 8,
  // 13, 18 and 23, and every other character must be 0-9 or A-F, so lower-case hex fails.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

class DVGuidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DVKeyChainUtils::setStore(nullptr);
    DVGuid::resetForTesting();
  }
  void TearDown() override {
    DVKeyChainUtils::setStore(nullptr);
    DVGuid::resetForTesting();
  }
};

TEST_F(DVGuidTest, GeneratedIdsAreUpperCaseAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = DVGuid::generateUuidString();
    EXPECT_TRUE(isUpperCaseUuid(id)) << id;
    seen.insert(id);
  }
  // The set keeps only distinct values, so a size of 50 means no two generated ids collided.
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(DVGuidTest, DeviceIdIsKeptInTheKeychainAcrossRestarts) {
  testsupport::ScopedDataDir dataDir;
  const std::string first = DVGuid::uniqueDeviceIdentifier();
  EXPECT_TRUE(isUpperCaseUuid(first));
  EXPECT_EQ(DVGuid::uniqueDeviceIdentifier(), first);
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(platform::BundleInfo::identifier()), first);

  DVGuid::resetForTesting();  // a restart with the same keychain
  EXPECT_EQ(DVGuid::uniqueDeviceIdentifier(), first);

  // A second data folder acts as a new device: its keychain holds no id, so after the cache reset
  // a new one is generated.
  testsupport::ScopedDataDir freshDevice;
  DVGuid::resetForTesting();
  EXPECT_NE(DVGuid::uniqueDeviceIdentifier(), first);
}

// The keychain keeps its items per data folder: another folder (a fresh context in the same process) reads
// its own id instead of the one held for the previous folder.
TEST_F(DVGuidTest, AnotherDataFolderHasItsOwnIdWithoutARestart) {
  std::string first;
  {
    testsupport::ScopedDataDir dataDir;
    first = DVGuid::uniqueDeviceIdentifier();
  }
  testsupport::ScopedDataDir otherDevice;
  const std::string second = DVGuid::uniqueDeviceIdentifier();
  EXPECT_TRUE(isUpperCaseUuid(second));
  EXPECT_NE(second, first);
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(platform::BundleInfo::identifier()), second);
}

TEST_F(DVGuidTest, ConcurrentFirstCallsAgreeOnOneId) {
  testsupport::ScopedDataDir dataDir;
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the vector needs no lock; all eight race on the first
  // call, when no id exists yet.
  for (size_t i = 0; i < ids.size(); ++i) threads.emplace_back([&ids, i] { ids[i] = DVGuid::uniqueDeviceIdentifier(); });
  for (auto& t : threads) t.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}

// A keychain that cannot be written: the id lives for this process only.
class ReadOnlyStore final : public kit::DVKeyChainStore {
 public:
  // Every lookup answers not found and every write fails, so each run looks like a first run to
  // the id code and nothing is ever saved.
  int findItem(const std::string&, const std::string&) override { return kit::kDVKeyChainStatusItemNotFound; }
  int copyData(const std::string&, const std::string&, std::optional<std::string>&) override {
    return kit::kDVKeyChainStatusItemNotFound;
  }
  int addItem(const std::string&, const std::string&, const std::string&, const std::string&) override { return -61; }
  int updateItem(const std::string&, const std::string&, const std::string&, const std::string&) override { return -61; }
  int deleteItems(const std::string&, const std::optional<std::string>&) override { return -61; }
};

TEST_F(DVGuidTest, AFailedStoreKeepsTheIdForThisProcessOnly) {
  DVKeyChainUtils::setStore(std::make_shared<ReadOnlyStore>());
  const std::string first = DVGuid::uniqueDeviceIdentifier();
  EXPECT_TRUE(isUpperCaseUuid(first));
  EXPECT_EQ(DVGuid::uniqueDeviceIdentifier(), first);
  DVGuid::resetForTesting();
  // Nothing was persisted, so after the cache reset a different id is generated.
  EXPECT_NE(DVGuid::uniqueDeviceIdentifier(), first);
}

}  // namespace
