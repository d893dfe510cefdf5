#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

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

// A disk that refuses the user database's writes (the whole folder, the database's files, its log and
// index) is said as such and changes nothing: the command fails, and once there is room again the
// favourite, the search job and the search history are still there. Never a rebuild from the shipped
// copy, never a deleted log.
TEST_F(FullDiskCli, AStartThatCannotWriteLeavesTheUserDatabaseAndItsLogAsTheyAre) {
  memberWithRows();
  const int searches = count("SELECT count(*) FROM VLHistoryEntries WHERE historyId LIKE 'advertsearchhistory%'");
  ASSERT_GT(searches, 0);
  const auto user = data_.path() / "userdata.sqlite";
  auto inodeOf = [](const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const auto inode = inodeOf(user);
  ASSERT_TRUE(std::filesystem::exists(user.string() + "-wal"));
  const struct {
    const char* name;
    std::string full;
  } cases[] = {
      {"the data folder", data_.path().string()},
      {"the user database's files", "userdata.sqlite"},
      {"its log and index", "userdata.sqlite-wal:userdata.sqlite-shm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"edit", "5013", "--price", "18200"}, {"history"}, {"favourites"}}) {
      SCOPED_TRACE(words[0]);
      const CliRun run = cli(words, c.full);
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("the device's storage cannot be written"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("rebuilt"), std::string::npos) << run.err;
      EXPECT_EQ(inodeOf(user), inode) << "not replaced";
      EXPECT_TRUE(std::filesystem::exists(user.string() + "-wal")) << "the log is kept";
    }
  }
  const CliRun history = cli({"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.err.find("rebuilt"), std::string::npos) << history.err;
  EXPECT_NE(history.out.find("Audi"), std::string::npos) << history.out;
  EXPECT_EQ(favouriteRows(), 1);
  EXPECT_EQ(jobRows(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM VLHistoryEntries WHERE historyId LIKE 'advertsearchhistory%'"), searches);
  EXPECT_TRUE(filesNamed("damaged").empty());
}

// A damaged user database is rebuilt only when the new file can be written whole: on a full disk the
// damaged file stays as it is (it may still be saved by hand) and the start says why it failed.
TEST_F(FullDiskCli, ADamagedUserDatabaseIsNotReplacedWhenItsRebuildCannotBeWritten) {
  ASSERT_EQ(cli({"init"}).status, 0);
  const auto user = data_.path() / "userdata.sqlite";
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(user.string() + suffix);
  const std::string spoiled("\x13\x37garbage\xff\x00", 11);
  std::ofstream(user, std::ios::binary | std::ios::trunc) << spoiled;
  for (const std::string& full : {data_.path().string(), std::string("userdata.sqlite"), std::string(".tmp")}) {
    SCOPED_TRACE(full);
    const CliRun run = cli({"history"}, full);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("could not be rebuilt: the device's storage"), std::string::npos) << run.err;
    EXPECT_EQ(clitest::readAll(user), spoiled);
    EXPECT_TRUE(filesNamed("damaged").empty());
    EXPECT_TRUE(filesNamed(".tmp").empty()) << "no half-written copy left";
  }
  const CliRun rebuilt = cli({"history"});
  EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
  EXPECT_NE(rebuilt.err.find("rebuilt from the shipped copy"), std::string::npos) << rebuilt.err;
  const auto kept = filesNamed("userdata.sqlite.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(clitest::readAll(data_.path() / kept[0]), spoiled) << "the damaged file is kept beside";
}

// A log-out is finished whole, now or at the next start: when the user database (its log), or also the
// settings and the keychain, cannot be written, the log-out says it is finished at the next start
// (exit 1), and that start leaves no profile, no password, and none of the member's favourites and
// search jobs.
TEST_F(FullDiskCli, ALogOutTheDiskRefusesIsFinishedWholeAtTheNextStart) {
  const struct {
    std::string full;
    const char* favourite;
  } cases[] = {{"userdata.sqlite-wal", "5013"}, {"userdata.sqlite-wal:preferences.json:keychain.json", "5003"}};
  for (const auto& [full, favourite] : cases) {
    SCOPED_TRACE(full);
    memberWithRows(favourite);
    const CliRun logout = cli({"logout"}, full);
    EXPECT_EQ(logout.status, 1) << logout.out << logout.err;
    EXPECT_EQ(logout.out.find("logged out"), std::string::npos) << logout.out;
    EXPECT_NE(logout.err.find("the next start finishes it"), std::string::npos) << logout.err;

    const CliRun member = cli({"member"});
    EXPECT_EQ(member.status, 0) << member.err;
    EXPECT_NE(member.out.find("not logged in"), std::string::npos) << member.out;
    EXPECT_TRUE(memberItems().empty());
    EXPECT_EQ(favouriteRows(), 0);
    EXPECT_EQ(jobRows(), 0);
  }
}

}  // namespace
