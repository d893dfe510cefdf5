#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace {

using clitest::CliRun;
using clitest::runCli;

// kivano-cli on a data folder some of whose files cannot be written, as on a full disk: the
// write-failing shim (tests/support/fulldisk) fails every write to the files named.
class FullDiskCli : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime must be the first library loaded; the shim would come before it";
#endif
    standin::StandinOptions options;
    options.advertCount = 20;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }

  // `fullFiles`: the files that cannot be written (':'-separated parts of their paths); none when empty.
  CliRun cli(std::vector<std::string> words, const std::string& fullFiles = {}, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    // The folder's own keychain file, not a desktop keychain.
    std::vector<std::string> environment = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    if (!fullFiles.empty()) {
      environment.push_back(std::string("LD_PRELOAD=") + KIVANO_FULL_DISK_SHIM);
      environment.push_back("KIVANO_FULL_DISK_FILES=" + fullFiles);
    }
    return runCli(args, scratch_.path(), input, environment);
  }

  std::vector<std::string> memberItems() const {
    std::vector<std::string> accounts;
    const auto doc =
        nlohmann::json::parse(clitest::readAll(data_.path() / "Keychain" / "keychain.json"), nullptr, false);
    if (!doc.is_object() || !doc.contains("items")) return accounts;
    for (const auto& item : doc["items"])
      if (item.value("service", "") == "Velmo") accounts.push_back(item.value("account", ""));
    return accounts;
  }

  void logIn() {
    const CliRun login = cli({"login", standin::kMemberMax.username}, {}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(login.status, 0) << login.err;
  }

  testsupport::TempDir data_;
  testsupport::TempDir scratch_;
  std::unique_ptr<standin::BackendStandin> server_;
};

// A log-out whose settings and keychain cannot be written says so (exit 1), and the next start, with
// room again, finishes it: not logged in, no password kept.
TEST_F(FullDiskCli, ALogOutThatCannotWriteFailsAndTheNextStartFinishesIt) {
  logIn();
  ASSERT_EQ(memberItems(), std::vector<std::string>{"max"});
  const CliRun logout = cli({"logout"}, "preferences.json:keychain.json");
  EXPECT_EQ(logout.status, 1) << logout.out << logout.err;
  EXPECT_EQ(logout.out.find("logged out"), std::string::npos) << logout.out;
  EXPECT_NE(logout.err.find("could not be written"), std::string::npos) << logout.err;
  EXPECT_EQ(memberItems(), std::vector<std::string>{"max"}) << "the shim kept the keychain as it was";

  const CliRun member = cli({"member"});
  EXPECT_EQ(member.status, 0) << member.err;
  EXPECT_NE(member.out.find("not logged in"), std::string::npos) << member.out;
  EXPECT_TRUE(memberItems().empty());
  const CliRun again = cli({"logout"});
  EXPECT_NE(again.out.find("not logged in"), std::string::npos) << again.out;
}

// A favourite the back-end took but the device could not store is reported as such, not as added.
TEST_F(FullDiskCli, AFavouriteSavedOnlyOnTheServerIsReported) {
  logIn();
  const CliRun add = cli({"favourites", "add", "5003"}, "userdata.sqlite-wal:userdata.sqlite-journal");
  EXPECT_EQ(add.status, 1) << add.out << add.err;
  EXPECT_NE(add.err.find("saved on the server, not on this device"), std::string::npos) << add.err;
  const auto onServer = server_->store().favoriteIds(standin::kMemberMax.id);
  EXPECT_NE(std::find(onServer.begin(), onServer.end(), 5003), onServer.end()) << "the back-end has it";

  const CliRun list = cli({"favourites"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out.find("5003"), std::string::npos) << list.out;
}

// A post or an edit the back-end saved, whose answer came but could not be stored on the device, is
// reported as such: not as a lost reply after which the advert "may have been saved".
TEST_F(FullDiskCli, AnAdvertSavedOnlyOnTheServerIsReported) {
  logIn();
  const std::vector<std::string> post = {"post", "--category", "410", "--type", "6", "--title",
                                         "Helle Wohnung mit Balkon", "--description",
                                         "Drei Zimmer, hell und ruhig gelegen.", "--price-type", "15219",
                                         "--price", "1500", "--zip", "8001", "--city", "Zürich"};
  const std::string full = "userdata.sqlite-wal:userdata.sqlite-journal";
  auto reportsSavedOnTheServerOnly = [](const CliRun& run, int id) {
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find("advert " + std::to_string(id) +
                           " saved on the server, not on this device (its data could not be written)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("lost"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("may have been saved"), std::string::npos) << run.err;
  };

  const auto before = server_->store().advertIds();
  const CliRun unstored = cli(post, full);
  std::vector<int> made;
  for (const int id : server_->store().advertIds())
    if (std::find(before.begin(), before.end(), id) == before.end()) made.push_back(id);
  ASSERT_EQ(made.size(), 1u) << "the back-end has it";
  reportsSavedOnTheServerOnly(unstored, made[0]);

  const CliRun posted = cli(post);
  ASSERT_EQ(posted.status, 0) << posted.err;
  const int id = std::atoi(posted.out.c_str());
  ASSERT_GT(id, 0) << posted.out;
  const CliRun edit = cli({"edit", std::to_string(id), "--price", "1600"}, full);
  reportsSavedOnTheServerOnly(edit, id);
  const auto stored = server_->store().advert(id);
  ASSERT_TRUE(stored);
  EXPECT_DOUBLE_EQ(stored->price, 1600) << "the back-end has the edit";
  EXPECT_EQ(stored->state, 10) << "still online";
}

}  // namespace
