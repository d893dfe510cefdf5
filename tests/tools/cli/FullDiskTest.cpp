#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tools/cli/FullDiskCli.h"
#include "tools/standin/StandinStore.h"

namespace {

using clitest::CliRun;
using clitest::runCli;

using clitest::FullDiskCli;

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
