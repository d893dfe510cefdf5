/*
 * Tests the keychain helpers over a file-backed store. It covers argument checks, the add, skip,
 * update and delete rules of storeUsername, keeping items apart by service and account, and
 * purging. It also covers unreadable items, failing store calls, the fixed account used for device
 * ids, and the file on disk. InjectingStore wraps the real file store so a test can make one kind
 * of call fail and count write attempts; the fixture installs it for each test and removes it in
 * TearDown. The file-store tests install no store, so the helpers use the file in the scoped data
 * folder.
 */
#include "kit/security/DVKeyChainUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/Log.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

using kit::DVKeyChainError;
using kit::DVKeyChainErrorSlot;
using kit::DVKeyChainUtils;

// The file store with failures that a test can inject per call, and a count of the writes.
class InjectingStore final : public kit::DVKeyChainStore {
 public:
  // The real store works on the given file, here inside the fixture's own data folder, so each
  // test has its own keychain file.
  explicit InjectingStore(std::filesystem::path file) : real_(std::move(file)) {}

  int findStatus = 0;     // non-zero: findItem fails with it
  int copyStatus = 0;     // non-zero: copyData fails with it
  bool dataUnreadable = false;  // copyData answers success without data
  int writeStatus = 0;    // non-zero: add and update fail with it
  int deleteStatus = 0;   // non-zero: deleteItems fails with it
  // Counts add and update attempts, failed ones included, but not deletes; tests use it to prove
  // that a store call wrote nothing.
  int writes = 0;

  int findItem(const std::string& s, const std::string& a) override {
    return findStatus ? findStatus : real_.findItem(s, a);
  }
  int copyData(const std::string& s, const std::string& a, std::optional<std::string>& data) override {
    if (copyStatus) return copyStatus;
    int status = real_.copyData(s, a, data);
    // The data is dropped only after a successful read, so an injected copyStatus takes precedence
    // over dataUnreadable.
    if (status == 0 && dataUnreadable) data.reset();
    return status;
  }
  int addItem(const std::string& s, const std::string& l, const std::string& a, const std::string& d) override {
    // The write is counted before the injected failure is applied, so a failed attempt still shows
    // up in the count.
    ++writes;
    return writeStatus ? writeStatus : real_.addItem(s, l, a, d);
  }
  int updateItem(const std::string& s, const std::string& l, const std::string& a, const std::string& d) override {
    ++writes;
    return writeStatus ? writeStatus : real_.updateItem(s, l, a, d);
  }
  int deleteItems(const std::string& s, const std::optional<std::string>& a) override {
    if (deleteStatus) return deleteStatus;
    // Clearing the flag lets a later read see the newly added item; an injected deleteStatus
    // returns earlier and leaves the item unreadable.
    if (dataUnreadable) dataUnreadable = false;  // the unreadable item is gone
    return real_.deleteItems(s, a);
  }

 private:
  kit::DVFileKeyChainStore real_;
};

class DVKeyChainUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing is written here; the file appears only on the first write, which the null-argument
    // test relies on.
    store_ = std::make_shared<InjectingStore>(dataDir_.path() / "Keychain" / "keychain.json");
    DVKeyChainUtils::setStore(store_);
  }
  void TearDown() override { DVKeyChainUtils::setStore(nullptr); }

  // The service is fixed to Velmo, and error defaults to null so tests that only check the value
  // can leave it out.
  std::optional<std::string> read(const std::string& user, DVKeyChainErrorSlot* error = nullptr) {
    return DVKeyChainUtils::getPasswordForUsername(user, std::string("Velmo"), error);
  }

  testsupport::ScopedDataDir dataDir_;
  std::shared_ptr<InjectingStore> store_;
};

TEST_F(DVKeyChainUtilsTest, ReadOfAMissingItemIsNullWithoutError) {
  // The slot is pre-filled so the test proves that a missing item clears it rather than leaving
  // the old error in place.
  DVKeyChainErrorSlot error = DVKeyChainError{42};
  EXPECT_EQ(read("alice", &error), std::nullopt);
  EXPECT_FALSE(error.has_value());
}

TEST_F(DVKeyChainUtilsTest, NullArgumentsGiveMissingArgumentAndTouchNothing) {
  const std::optional<std::string> null;
  const std::string some = "x";
  const std::vector<std::pair<const char*, std::function<bool(DVKeyChainErrorSlot*)>>> calls = {
      {"read without user", [&](auto* e) { return DVKeyChainUtils::getPasswordForUsername(null, some, e).has_value(); }},
      {"read without service", [&](auto* e) { return DVKeyChainUtils::getPasswordForUsername(some, null, e).has_value(); }},
      {"store without user", [&](auto* e) { return DVKeyChainUtils::storeUsername(null, some, some, true, e); }},
      {"store without password", [&](auto* e) { return DVKeyChainUtils::storeUsername(some, null, some, true, e); }},
      {"store without service", [&](auto* e) { return DVKeyChainUtils::storeUsername(some, some, null, true, e); }},
      {"delete without user", [&](auto* e) { return DVKeyChainUtils::deleteItemForUsername(null, some, e); }},
      {"delete without service", [&](auto* e) { return DVKeyChainUtils::deleteItemForUsername(some, null, e); }},
      {"purge without service", [&](auto* e) { return DVKeyChainUtils::purgeItemsForServiceName(null, e); }},
  };
  // Each call gets a fresh slot, and each must return false with -2000 in the kit's error domain.
  for (const auto& [name, call] : calls) {
    DVKeyChainErrorSlot error;
    EXPECT_FALSE(call(&error)) << name;
    ASSERT_TRUE(error.has_value()) << name;
    EXPECT_EQ(error->code, -2000) << name;
    EXPECT_EQ(error->domain, DVKeyChainError::kDomain);
  }
  // No write was attempted and the file was never created, so argument checks happen before any
  // store access.
  EXPECT_EQ(store_->writes, 0);
  EXPECT_FALSE(std::filesystem::exists(dataDir_.path() / "Keychain" / "keychain.json"));
}

TEST_F(DVKeyChainUtilsTest, StoreReadUpdateDeleteSequence) {
  struct Step {
    const char* what;
    std::function<bool(DVKeyChainErrorSlot*)> call;
    bool result;
    std::optional<int> errorCode;
    std::optional<std::string> passwordAfter;
    int writesAfter;
  };
  // Builds a call that stores the given password for alice under Velmo; update decides whether a
  // different existing password is replaced.
  auto store = [](const char* password, bool update) {
    return [=](DVKeyChainErrorSlot* e) {
      return DVKeyChainUtils::storeUsername(std::string("alice"), std::string(password), std::string("Velmo"), update, e);
    };
  };
  auto remove = [](DVKeyChainErrorSlot* e) {
    return DVKeyChainUtils::deleteItemForUsername(std::string("alice"), std::string("Velmo"), e);
  };
  // The steps run in order on one keychain and check the result, error code, password read back
  // and running write count. Only the fourth step adds a second write, and the last step fails
  // with -25300 because the item is already gone.
  const Step steps[] = {
      {"first store adds", store("s3cret", false), true, std::nullopt, "s3cret", 1},
      {"same password again writes nothing", store("s3cret", true), true, std::nullopt, "s3cret", 1},
      {"other password without update keeps the old", store("other", false), true, std::nullopt, "s3cret", 1},
      {"other password with update replaces", store("other", true), true, std::nullopt, "other", 2},
      {"delete removes", remove, true, std::nullopt, std::nullopt, 2},
      {"second delete finds nothing", remove, false, -25300, std::nullopt, 2},
  };
  for (const auto& step : steps) {
    DVKeyChainErrorSlot error;
    EXPECT_EQ(step.call(&error), step.result) << step.what;
    // An empty slot maps to nullopt, so it compares equal to a step that expects no error.
    EXPECT_EQ(error ? std::optional<int>(error->code) : std::nullopt, step.errorCode) << step.what;
    EXPECT_EQ(read("alice"), step.passwordAfter) << step.what;
    EXPECT_EQ(store_->writes, step.writesAfter) << step.what;
  }
}

// The same account under two services and two accounts under one service are stored as separate
// items.
TEST_F(DVKeyChainUtilsTest, ItemsAreKeyedByServiceAndAccount) {
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("a1"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("bob"), std::string("b1"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("a2"), std::string("Other"), true));
  EXPECT_EQ(read("alice"), "a1");
  EXPECT_EQ(read("bob"), "b1");
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Other")), "a2");
}

TEST_F(DVKeyChainUtilsTest, PurgeDeletesEveryItemOfTheServiceOnly) {
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("a1"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("bob"), std::string("b1"), std::string("Velmo"), true));
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("a2"), std::string("Other"), true));
  DVKeyChainErrorSlot error;
  // One purge removes both Velmo accounts and leaves the item under Other untouched.
  EXPECT_TRUE(DVKeyChainUtils::purgeItemsForServiceName(std::string("Velmo"), &error));
  EXPECT_FALSE(error);
  EXPECT_EQ(read("alice"), std::nullopt);
  EXPECT_EQ(read("bob"), std::nullopt);
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Other")), "a2");

  // A second purge finds nothing to delete, so it fails and puts -25300 in the slot.
  EXPECT_FALSE(DVKeyChainUtils::purgeItemsForServiceName(std::string("Velmo"), &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, -25300);
}

TEST_F(DVKeyChainUtilsTest, UnreadableItemIsReportedAndReplacedByAStore) {
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("old"), std::string("Velmo"), false));
  // From here on, reading the stored item succeeds but returns no data.
  store_->dataUnreadable = true;
  DVKeyChainErrorSlot error;
  EXPECT_EQ(read("alice", &error), std::nullopt);
  ASSERT_TRUE(error);
  // An item that exists but gives no data is reported as -1999 instead of being treated as
  // missing.
  EXPECT_EQ(error->code, -1999);

  // Even with update false the item is replaced: the unreadable item is deleted, which clears the
  // flag, and the new password is added.
  EXPECT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("new"), std::string("Velmo"), false, &error));
  EXPECT_FALSE(error);
  EXPECT_EQ(read("alice"), "new");
}

TEST_F(DVKeyChainUtilsTest, KeychainFailuresArePassedOnWithTheirStatus) {
  // Every case below tries to read, update or delete this one stored item.
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("old"), std::string("Velmo"), false));
  struct Case {
    const char* what;
    std::function<void(InjectingStore&)> inject;
    std::function<bool(DVKeyChainErrorSlot*)> call;
    int code;
  };
  auto storeNew = [](DVKeyChainErrorSlot* e) {
    return DVKeyChainUtils::storeUsername(std::string("alice"), std::string("new"), std::string("Velmo"), true, e);
  };
  auto readIt = [](DVKeyChainErrorSlot* e) {
    return DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo"), e).has_value();
  };
  // Each case injects one failure and expects the call to fail with that same status. The
  // exception is a copy that returns -25300 after the lookup succeeded, which is reported as
  // -1999.
  const Case cases[] = {
      {"lookup fails: read", [](auto& s) { s.findStatus = -36; }, readIt, -36},
      {"lookup fails: store", [](auto& s) { s.findStatus = -36; }, storeNew, -36},
      {"data read vanishes", [](auto& s) { s.copyStatus = -25300; }, readIt, -1999},
      {"data read fails", [](auto& s) { s.copyStatus = -25293; }, readIt, -25293},
      {"update fails", [](auto& s) { s.writeStatus = -61; }, storeNew, -61},
      {"unreadable item cannot be deleted", [](auto& s) { s.dataUnreadable = true; s.deleteStatus = -34; }, storeNew, -34},
      {"delete fails", [](auto& s) { s.deleteStatus = -34; },
       [](auto* e) { return DVKeyChainUtils::deleteItemForUsername(std::string("alice"), std::string("Velmo"), e); }, -34},
  };
  for (const auto& c : cases) {
    *store_ = InjectingStore(dataDir_.path() / "Keychain" / "keychain.json");
    c.inject(*store_);
    DVKeyChainErrorSlot error;
    EXPECT_FALSE(c.call(&error)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code, c.code) << c.what;
  }
  *store_ = InjectingStore(dataDir_.path() / "Keychain" / "keychain.json");
  // With nothing injected, the original password reads back, so none of the failing calls changed
  // the file.
  EXPECT_EQ(read("alice"), "old");
}

TEST_F(DVKeyChainUtilsTest, UdidHelpersUseTheFixedAccount) {
  // The UDID helpers store the id under the fixed account userUdid, as the plain password read
  // below shows.
  const std::string service = "ch.example.app";
  EXPECT_TRUE(DVKeyChainUtils::storeUDID(std::string("ID-1"), service));
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("userUdid"), service), "ID-1");
  // The device id is always replaced when it differs.
  EXPECT_TRUE(DVKeyChainUtils::storeUDID(std::string("ID-2"), service));
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(service), "ID-2");
  // The delete succeeds even though no id value is given.
  EXPECT_TRUE(DVKeyChainUtils::deleteUDID(std::nullopt, service));
  EXPECT_EQ(DVKeyChainUtils::getUDIDForServiceName(service), std::nullopt);
}

// The device's own file store: private folder and file, survives a new store object, never written
// over when it cannot be read.
class DVFileKeyChainStoreTest : public ::testing::Test {
 protected:
  // No store is injected, so the helpers use the file store in this fixture's data folder.
  void SetUp() override { DVKeyChainUtils::setStore(nullptr); }
  testsupport::ScopedDataDir dataDir_;
};

TEST_F(DVFileKeyChainStoreTest, LivesInAPrivateFileOfTheDataFolder) {
  platform::LogCapture log;
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("pa55word"), std::string("Velmo"), true));
  const auto folder = dataDir_.path() / "Keychain";
  const auto file = folder / "keychain.json";
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Only the permission bits are compared: 0700 on the folder and 0600 on the file give no access
  // to group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string content;
  ASSERT_TRUE(platform::Paths::readFile(file, content));
  // The password must not appear as plain text in the file or in any log line; how it is encoded
  // is not checked here.
  EXPECT_EQ(content.find("pa55word"), std::string::npos);
  EXPECT_FALSE(log.contains("pa55word"));
  // No temporary files are left behind by the atomic writes.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A fresh store on the same folder (a restart) reads the item back.
  DVKeyChainUtils::setStore(std::make_shared<kit::DVFileKeyChainStore>());
  // The new store object holds nothing in memory, so this read must come from the file.
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), "pa55word");
}

TEST_F(DVFileKeyChainStoreTest, KeepsPasswordsOfAnyBytes) {
  // The password includes non-ASCII bytes, a NUL, a quote, a newline and 0xFF; the explicit length
  // of 9 keeps the NUL and everything after it.
  const std::string password = std::string("p\xC3\xA4ss\0\"\n\xFF", 9);
  ASSERT_TRUE(DVKeyChainUtils::storeUsername(std::string("z\xC3\xBC" "rich"), password, std::string("Velmo"), true));
  EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("z\xC3\xBC" "rich"), std::string("Velmo")), password);
}

// A corrupt file would make every call fail and the device id new on every run: it is kept aside
// (nothing is lost), said once in the log, and a fresh keychain takes its place.
TEST_F(DVFileKeyChainStoreTest, ACorruptFileIsMovedAsideOnceAndAFreshKeychainStarts) {
  const auto folder = dataDir_.path() / "Keychain";
  const auto file = folder / "keychain.json";
  // Three kinds of bad content: text that is not JSON, JSON that is not an object, and an object
  // whose items field is a number.
  for (const char* corrupt : {"{not json", "[1,2]", R"({"items":7})"}) {
    SCOPED_TRACE(corrupt);
    // Removing the folder first means each case starts with only the corrupt file, so exactly one
    // aside file can be expected.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(platform::Paths::writeFileAtomically(file, corrupt, 0600));
    platform::LogCapture log;
    DVKeyChainErrorSlot error;
    EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo"), &error),
              std::nullopt);
    EXPECT_TRUE(DVKeyChainUtils::storeUsername(std::string("alice"), std::string("x"), std::string("Velmo"), true));
    EXPECT_EQ(DVKeyChainUtils::getPasswordForUsername(std::string("alice"), std::string("Velmo")), "x");
    int mentions = 0;
    // Counting lines, not just checking for presence, makes a repeated message fail the test.
    for (const auto& line : log.lines()) mentions += line.find("was unreadable; moved to") != std::string::npos;
    EXPECT_EQ(mentions, 1) << log.joined();

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("keychain.json.corrupt-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    std::string content;
    ASSERT_TRUE(platform::Paths::readFile(aside[0], content));
    // The aside file keeps the corrupt bytes unchanged.
    EXPECT_EQ(content, corrupt);
  }
}

}  // namespace
