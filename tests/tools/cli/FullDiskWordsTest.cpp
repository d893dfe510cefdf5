/*
 * Runs one command per Moment while the files named in its full field cannot be written, and
 * checks that it exits 1, that its error output holds each phrase of says, that neither output
 * holds any phrase of neverSays, and then, when set, runs afterwards with room again.
 * FullDiskWords adds the parameter to the FullDiskCli fixture and counts the back-end's search
 * jobs by name for those afterwards checks. FullDiskEdit looks up an advert of the catalogue that
 * max owns, so an edit can fail at storing the fetched reply.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tools/cli/FullDiskCli.h"
#include "tools/standin/StandinStore.h"

namespace fulldiskwords {

using clitest::CliRun;
using clitest::FullDiskCli;

// Holds both of the user database's log files, colon-separated as the full argument of cli takes
// several, so one moment blocks either log.
constexpr const char* kUserDatabaseLog = "userdata.sqlite-wal:userdata.sqlite-journal";

// One moment of the command line with one file that cannot be written: the words it shows, and what the
// back-end and the device hold once the device takes writes again.
class FullDiskWords;

struct Moment {
  const char* name;
  bool loggedIn;  // a member logged in first, with room
  std::vector<std::string> words;
  const char* full;
  std::vector<std::string> says;       // in the error output
  std::vector<std::string> neverSays;  // in the output or the error output
  std::function<void(FullDiskWords&)> afterwards;
};

// Lets googletest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

class FullDiskWords : public FullDiskCli, public ::testing::WithParamInterface<Moment> {
 public:
  using FullDiskCli::cli;
  using FullDiskCli::logIn;
  using FullDiskCli::memberItems;
  int jobsNamed(const std::string& name) {
    int n = 0;
    for (const auto& job : server_->store().searchJobsJson(standin::kMemberMax.id))
      n += job.value("Name", "") == name ? 1 : 0;
    return n;
  }
};

// The trailing newline ends the password line read from standard input.
const std::string kPassword = std::string(standin::kMemberMax.password) + "\n";

// A log-in the back-end accepted but the device could not keep: logged out, nothing kept, and a log-in
// with room again goes through.
void notLoggedInAndNothingKept(FullDiskWords& self) {
  const CliRun member = self.cli({"member"});
  EXPECT_NE(member.out.find("not logged in"), std::string::npos) << member.out << member.err;
  EXPECT_TRUE(self.memberItems().empty()) << "no password of a log-in that was not kept";
  // Run with no blocked files, so this log-in must succeed where the blocked one did not keep
  // anything.
  const CliRun again = self.cli({"login", standin::kMemberMax.username}, {}, kPassword);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("logged in as max (member 42)"), std::string::npos) << again.out;
}

const std::vector<Moment> kMoments = {
      {"LogInKeychain", false, {"login", "max"}, "keychain.json",
       {"not logged in", "the back-end accepted the log-in", "storage is full or cannot be written", "keychain"},
       {"logged in as"}, notLoggedInAndNothingKept},
      {"LogInPreferences", false, {"login", "max"}, "preferences.json",
       {"not logged in", "storage is full or cannot be written", "settings"},
       {"logged in as", "came first"}, notLoggedInAndNothingKept},
      {"SearchJobUserDatabaseLog", true, {"jobs", "add", "Audijob", "--text", "Audi"}, kUserDatabaseLog,
       {"search job \"Audijob\" saved on the server, not on this device (its data could not be written)"},
       {"lost", "again saves it once"},
       [](FullDiskWords& self) {
         // Counts before and after the sync, so a sync that posted the job again would show 2
         // here.
         EXPECT_EQ(self.jobsNamed("Audijob"), 1) << "the back-end has it";
         const CliRun sync = self.cli({"jobs", "sync"});
         EXPECT_EQ(sync.status, 0) << sync.err;
         EXPECT_NE(sync.out.find("Audijob"), std::string::npos) << sync.out;
         // The first and last match falling at the same place means the sync lists Audijob exactly
         // once.
         EXPECT_EQ(sync.out.find("Audijob"), sync.out.rfind("Audijob")) << sync.out;
         EXPECT_EQ(self.jobsNamed("Audijob"), 1) << "no second job";
       }},
      {"AdvertOpenedUserDatabaseLog", false, {"show", "5003"}, kUserDatabaseLog,
       {"storage is full or cannot be written"},
       {"no user database", "could not be read"},
       [](FullDiskWords& self) {
         // Without blocked files the same show exits 0, so the earlier failure came from storage
         // alone.
         const CliRun show = self.cli({"show", "5003"});
         EXPECT_EQ(show.status, 0) << show.err;
       }},
};

TEST_P(FullDiskWords, SaysThatTheDeviceCouldNotWrite) {
  const Moment& moment = GetParam();
  if (moment.loggedIn) logIn();
  // Only log-ins read a password; every other command gets empty input.
  const CliRun run = cli(moment.words, moment.full, moment.words[0] == "login" ? kPassword : std::string());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (const auto& words : moment.says) EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
  for (const auto& words : moment.neverSays)
    EXPECT_EQ((run.out + run.err).find(words), std::string::npos) << run.out << run.err;
  // Runs on the same fixture after the failing run, so it sees what the device and back-end kept.
  if (moment.afterwards) moment.afterwards(*this);
}

// The generator turns each Moment::name into the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Moments, FullDiskWords, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.name); });

class FullDiskEdit : public FullDiskCli {
 protected:
  int ownAdvert() {
    for (const int id : server_->store().advertIds())
      if (auto advert = server_->store().advert(id); advert && advert->userId == standin::kMemberMax.id) return id;
    return 0;
  }
};

// An own advert fetched for an edit whose reply cannot be stored: the device's storage, not the advert.
TEST_F(FullDiskEdit, AnEditWhoseAdvertCannotBeStoredSaysSo) {
  // Looked up before logIn, straight from the back-end's store.
  const int id = ownAdvert();
  ASSERT_GT(id, 0) << "max owns an advert of the catalogue";
  logIn();
  const CliRun edit = cli({"edit", std::to_string(id), "--price", "1600"}, kUserDatabaseLog);
  EXPECT_EQ(edit.status, 1) << edit.out << edit.err;
  EXPECT_NE(edit.err.find("storage is full or cannot be written"), std::string::npos) << edit.err;
  // Neither of these phrases may appear, since the advert itself was fetched fine and only its
  // storing failed.
  EXPECT_EQ(edit.err.find("could not be read"), std::string::npos) << edit.err;
  EXPECT_EQ(edit.err.find("no user database"), std::string::npos) << edit.err;
}

}  // namespace fulldiskwords
