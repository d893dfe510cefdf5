#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "kit/security/DVKeyChainStore.h"
#include "kit/security/DVKeyChainUtils.h"
#include "platform/UserDefaults.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "velmo/models/member/VLMember.h"

namespace membertest {

// The device's file keychain with a switch that makes every read fail as a locked keychain would.
class FlakyKeyChainStore final : public kit::DVKeyChainStore {
 public:
  explicit FlakyKeyChainStore(std::filesystem::path file) : file_(std::move(file)) {}
  std::atomic<bool> failReads{false};
  std::atomic<bool> failWrites{false};  // as on a full disk

  int findItem(const std::string& service, const std::string& account) override {
    return failReads ? kit::kDVKeyChainStatusDecodeError : file_.findItem(service, account);
  }
  int copyData(const std::string& service, const std::string& account, std::optional<std::string>& data) override {
    return failReads ? kit::kDVKeyChainStatusDecodeError : file_.copyData(service, account, data);
  }
  int addItem(const std::string& s, const std::string& l, const std::string& a, const std::string& d) override {
    return failWrites ? kit::kDVKeyChainStatusIOError : file_.addItem(s, l, a, d);
  }
  int updateItem(const std::string& s, const std::string& l, const std::string& a, const std::string& d) override {
    return failWrites ? kit::kDVKeyChainStatusIOError : file_.updateItem(s, l, a, d);
  }
  int deleteItems(const std::string& service, const std::optional<std::string>& account) override {
    return failWrites ? kit::kDVKeyChainStatusIOError : file_.deleteItems(service, account);
  }

 private:
  kit::DVFileKeyChainStore file_;
};

// The stand-in and the client, a keychain in the test's folder and a member installed in the client.
class MemberTest : public modeltest::BackendModelTest {
 protected:
  void SetUp() override {
    BackendModelTest::SetUp();
    keychain_ = std::make_shared<FlakyKeyChainStore>(dataDir_.path() / "keychain.json");
    kit::DVKeyChainUtils::setStore(keychain_);
  }
  void TearDown() override {
    BackendModelTest::TearDown();
    kit::DVKeyChainUtils::setStore(nullptr);
  }

  // A member as a new process makes it (the context's member is made the same way).
  velmo::VLMember::Ptr makeMember() {
    auto member = velmo::VLMember::create();
    member->installInClient(*client_);
    return member;
  }

  static std::optional<std::string> keychainPassword(const std::string& username) {
    return kit::DVKeyChainUtils::getPasswordForUsername(username, std::string("Velmo"));
  }

  // Logs in through the stand-in and waits for the outcome.
  std::shared_ptr<modeltest::Heard> logIn(const velmo::VLMember::Ptr& member, const std::string& username,
                                          const std::string& password) {
    auto heard = std::make_shared<modeltest::Heard>();
    auto adapter = modeltest::recordingAdapter(heard);
    member->addObserverForLoginOperation(adapter);
    member->setUsername(username);
    member->setPassword(password);
    member->asyncLogin();
    pump([&] { return heard->finished(); });
    member->removeObserverForLoginOperation(adapter);
    return heard;
  }

  std::shared_ptr<FlakyKeyChainStore> keychain_;
};

}  // namespace membertest
