#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"

namespace {

using clitest::CliRun;
using clitest::runCli;

// Two members log in at the same time from two processes on one data folder: one log-in wins, the
// other is refused, and the log-out that follows leaves no member password in the folder's keychain.
class LoginRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    options.advertCount = 20;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  // kivano-cli on `data`, its streams in a scratch folder of its own; the keychain is the folder's file
  // (no Secret Service), so that what a log-in leaves can be read back.
  CliRun cli(const std::filesystem::path& data, std::vector<std::string> words, const std::string& input = {}) {
    auto scratch = std::make_shared<testsupport::TempDir>();
    {
      // The racing log-ins call this from two threads.
      std::lock_guard<std::mutex> lock(scratchesMutex_);
      scratches_.push_back(scratch);
    }
    std::vector<std::string> args = {"--data-dir", data.string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return runCli(args, scratch->path(), input, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  }

  // The member passwords ("Velmo" items) the folder's keychain file holds.
  static std::vector<std::string> memberItems(const std::filesystem::path& data) {
    std::vector<std::string> accounts;
    const auto text = clitest::readAll(data / "Keychain" / "keychain.json");
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("items")) return accounts;
    for (const auto& item : doc["items"])
      if (item.value("service", "") == "Velmo") accounts.push_back(item.value("account", ""));
    return accounts;
  }

  std::unique_ptr<standin::BackendStandin> server_;
  std::mutex scratchesMutex_;
  std::vector<std::shared_ptr<testsupport::TempDir>> scratches_;
};

TEST_F(LoginRaceTest, OneOfTwoRacingLogInsWinsAndTheLogOutLeavesNoPassword) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::TempDir data;
    ASSERT_EQ(cli(data.path(), {"init"}).status, 0);
    auto max = std::async(std::launch::async, [&] {
      return cli(data.path(), {"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    });
    auto anna = std::async(std::launch::async, [&] {
      return cli(data.path(), {"login", standin::kMemberAnna.username},
                 std::string(standin::kMemberAnna.password) + "\n");
    });
    const CliRun first = max.get();
    const CliRun second = anna.get();
    EXPECT_EQ((first.status == 0 ? 1 : 0) + (second.status == 0 ? 1 : 0), 1)
        << "max: " << first.status << " " << first.out << first.err << "\nanna: " << second.status << " " << second.out
        << second.err;
    const std::string winner = first.status == 0 ? "max" : "anna";
    EXPECT_EQ(memberItems(data.path()), std::vector<std::string>{winner}) << "only the winner's password is kept";

    const CliRun member = cli(data.path(), {"member"});
    EXPECT_NE(member.out.find(winner), std::string::npos) << member.out << member.err;

    const CliRun logout = cli(data.path(), {"logout"});
    EXPECT_EQ(logout.status, 0) << logout.err;
    EXPECT_TRUE(memberItems(data.path()).empty()) << "a log-out leaves no member password behind";
  }
}

// Other processes on the folder start (and write the settings they keep) while a log-in runs: the
// log-in's member stays logged in. Before, a process that had read the settings before the log-in
// wrote its whole copy back after it, and the folder ended "not logged in" with a password kept.
TEST_F(LoginRaceTest, ALogInSurvivesOtherProcessesWritingTheirSettingsMeanwhile) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testsupport::TempDir data;
    ASSERT_EQ(cli(data.path(), {"init"}).status, 0);
    auto login = std::async(std::launch::async, [&] {
      return cli(data.path(), {"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    });
    std::vector<std::future<CliRun>> others;
    for (int i = 0; i < 3; ++i)
      others.push_back(std::async(std::launch::async, [&] { return cli(data.path(), {"history"}); }));
    const CliRun loggedIn = login.get();
    ASSERT_EQ(loggedIn.status, 0) << loggedIn.err;
    for (auto& other : others) EXPECT_EQ(other.get().status, 0);
    const CliRun member = cli(data.path(), {"member"});
    EXPECT_NE(member.out.find("logged in as max"), std::string::npos) << member.out << member.err;
    EXPECT_EQ(memberItems(data.path()), std::vector<std::string>{"max"});
  }
}

// A log-in that another process's log-in overtook (its typed name no longer the saved one) leaves the
// keychain to the winner, and the log-out removes every member password, also one left before.
TEST_F(LoginRaceTest, TheLogOutRemovesEveryMemberPasswordOfTheFolder) {
  testsupport::TempDir data;
  ASSERT_EQ(cli(data.path(), {"init"}).status, 0);
  ASSERT_EQ(cli(data.path(), {"login", "max"}, std::string(standin::kMemberMax.password) + "\n").status, 0);
  // A password of an earlier member, as a process that lost its race before this fix could leave it.
  nlohmann::json keychain = nlohmann::json::parse(clitest::readAll(data.path() / "Keychain" / "keychain.json"));
  keychain["items"].push_back({{"service", "Velmo"}, {"account", "anna"}, {"label", "Velmo"}, {"data", "00"}});
  std::ofstream(data.path() / "Keychain" / "keychain.json") << keychain.dump();
  ASSERT_EQ(memberItems(data.path()).size(), 2u);
  ASSERT_EQ(cli(data.path(), {"logout"}).status, 0);
  EXPECT_TRUE(memberItems(data.path()).empty());
}

}  // namespace
