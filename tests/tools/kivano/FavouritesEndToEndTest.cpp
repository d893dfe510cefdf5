// The favourites end to end, as a member sees them: kivano-cli logs max in and marks two adverts on a
// data folder, then the app, on the same folder and the same embedded stand-in, shows them from the
// member area, newest first, and removes one through its confirmation.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DVDatabase.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;
using kivanotest::run;

// The top edge of the drawn title named `title` in a dump; -1 when it is not there.
double titleTop(const std::string& dump, const std::string& title) {
  const std::regex line(R"re(AdvertListBackgroundTitleView \([-\d.]+, ([-\d.]+), [^)]*\) label="([^"]*)")re");
  for (std::sregex_iterator it(dump.begin(), dump.end(), line), end; it != end; ++it)
    if ((*it)[2] == title) return std::stod((*it)[1]);
  return -1;
}

// kivano-cli on the data folder with `words` and `input` on standard input; its exit status. What it
// writes goes to scratch/cli.out and cli.err.
int cli(const testsupport::TempDir& scratch, const std::string& data, const std::vector<std::string>& words,
        const std::string& input = {}) {
  std::vector<std::string> args = {"--data-dir", data};
  args.insert(args.end(), words.begin(), words.end());
  return run(KIVANO_CLI_PATH, args, input, scratch.path(), "cli");
}

// max logged in by kivano-cli on the folder, his favourites 4001 then 4006, each looked at first as from
// its advert page.
void markTwoFavourites(const testsupport::TempDir& scratch, const std::string& data) {
  ASSERT_EQ(cli(scratch, data, {"login", "max"}, "max-secret\n"), 0) << readAll(scratch / "cli.err");
  ASSERT_EQ(cli(scratch, data, {"favourites", "clear"}), 0) << readAll(scratch / "cli.err");
  for (const char* id : {"4001", "4006"}) {
    ASSERT_EQ(cli(scratch, data, {"show", id}), 0) << readAll(scratch / "cli.err");
    ASSERT_EQ(cli(scratch, data, {"favourites", "add", id}), 0) << readAll(scratch / "cli.err");
  }
}

class FavouritesEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(FavouritesEndToEnd, TheMembersFavouritesNewestFirstAndOneRemovedThroughItsConfirmation) {
  testsupport::TempDir scratch;
  const std::string data = (scratch / "data").string();
  ASSERT_NO_FATAL_FAILURE(markTwoFavourites(scratch, data));

  const auto before = scratch / "before.txt", after = scratch / "after.txt", log = scratch / "requests.jsonl";
  const std::string script = "tab 2\nwait\ntap Favoriten\nwait\ndump " + before.string() +
                             "\ntap btnFavorite #1\nwait\ntap Löschen\nwait\ndump " + after.string() + "\n";
  ASSERT_EQ(run(KIVANO_APP_PATH,
                {"--device", GetParam(), "--data-dir", data, "--language", "de", "--no-animations",
                 "--script-timeout", "120", "--standin-log", log.string(), "--script", "-"},
                script, scratch.path(), "app"),
            0)
      << readAll(scratch / "app.err");

  const std::string shown = readAll(before);
  EXPECT_THAT(shown, ::testing::HasSubstr("\"Favoriten (2)\""));
  const double newer = titleTop(shown, "Testinserat 6"), older = titleTop(shown, "Testinserat 1");
  ASSERT_GE(newer, 0) << shown;
  ASSERT_GE(older, 0) << shown;
  EXPECT_LT(newer, older) << "4006, added last, above 4001";

  const std::string left = readAll(after);
  EXPECT_THAT(left, ::testing::HasSubstr("\"Favoriten (1)\""));
  EXPECT_GE(titleTop(left, "Testinserat 1"), 0) << left;
  EXPECT_LT(titleTop(left, "Testinserat 6"), 0) << left;

  const std::string requests = readAll(log);
  EXPECT_THAT(requests,
              ::testing::HasSubstr(R"("method":"DELETE","path":"favorites/4006","query":"","status":200)"));
  EXPECT_THAT(requests, ::testing::Not(::testing::HasSubstr(R"("path":"favorites/4001")")));
}

INSTANTIATE_TEST_SUITE_P(Devices, FavouritesEndToEnd, ::testing::Values("phone", "pad"));

// Each program runs its own embedded stand-in, on a port of its own: the favourites kivano-cli synced
// on the folder (their adverts stored with their picture addresses) show their pictures in the app,
// which loads them from its own stand-in.
TEST_P(FavouritesEndToEnd, TheFavouritesTheProgramSyncedShowTheirPicturesInTheApp) {
  testsupport::TempDir scratch;
  const std::string data = (scratch / "data").string();
  ASSERT_NO_FATAL_FAILURE(markTwoFavourites(scratch, data));
  ASSERT_EQ(cli(scratch, data, {"favourites", "sync"}), 0) << readAll(scratch / "cli.err");

  const auto log = scratch / "requests.jsonl";
  const std::string device = GetParam();
  const auto picture = ui::testing::Driver::snapshotDir() / ("favourites-synced-by-cli-" + device + ".png");
  ASSERT_EQ(run(KIVANO_APP_PATH,
                {"--device", device, "--data-dir", data, "--language", "de", "--no-animations", "--script-timeout",
                 "120", "--standin-log", log.string(), "--script", "-"},
                "tab 2\nwait\ntap Favoriten\nwait\nscreenshot " + picture.string() + "\n", scratch.path(), "app"),
            0)
      << readAll(scratch / "app.err");
  const std::string requests = readAll(log);
  std::size_t loaded = 0;
  for (std::size_t at = 0; (at = requests.find(R"("method":"GET","path":"/img/)", at)) != std::string::npos; ++at)
    if (requests.find(R"("status":200)", at) < requests.find('\n', at)) ++loaded;
  EXPECT_GE(loaded, 2u) << requests;
  EXPECT_THAT(readAll(fs::path(data) / "kivano.log"), ::testing::Not(::testing::HasSubstr("could not load")));
}

// A data folder an earlier version left with favourites stored twice (the app and kivano-cli each added
// them from a copy of the rows read once): kivano-cli's sync lists each favourite once, and so does the
// app's favourites screen on the folder.
TEST(FavouritesStoredTwice, TheSyncAndTheFavouritesScreenShowEachOnce) {
  testsupport::TempDir scratch;
  const fs::path data = scratch / "data";
  ASSERT_NO_FATAL_FAILURE(markTwoFavourites(scratch, data.string()));
  {
    // The rows as such a version left them: each favourite a second time, in a file of its schema.
    kit::DVDatabase db(data / "userdata.sqlite");
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("DROP INDEX IF EXISTS ux_VLHistoryEntries_favorite"));
    ASSERT_TRUE(db.executeUpdate(
        "INSERT INTO VLHistoryEntries (data, dateModified, historyId) SELECT data, dateModified - 1, historyId "
        "FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_42'"));
    ASSERT_TRUE(db.setUserVersion(7));
  }

  ASSERT_EQ(cli(scratch, data.string(), {"favourites", "sync"}), 0) << readAll(scratch / "cli.err");
  std::vector<std::string> listed;
  std::istringstream lines(readAll(scratch / "cli.out"));
  for (std::string line; std::getline(lines, line);) listed.push_back(line.substr(0, line.find('\t')));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"4001", "4006"})) << readAll(scratch / "cli.out");

  const auto shown = scratch / "shown.txt";
  ASSERT_EQ(run(KIVANO_APP_PATH,
                {"--device", "phone", "--data-dir", data.string(), "--language", "de", "--no-animations",
                 "--script-timeout", "120", "--script", "-"},
                "tab 2\nwait\ntap Favoriten\nwait\ndump " + shown.string() + "\nscreenshot " +
                    (ui::testing::Driver::snapshotDir() / "favourites-stored-twice-phone.png").string() + "\n",
                scratch.path(), "app"),
            0)
      << readAll(scratch / "app.err");
  const std::string dump = readAll(shown);
  EXPECT_THAT(dump, ::testing::HasSubstr("\"Favoriten (2)\""));
  for (const char* title : {"label=\"Testinserat 1\"", "label=\"Testinserat 6\""}) {
    const auto first = dump.find(title);
    ASSERT_NE(first, std::string::npos) << title << "\n" << dump;
    EXPECT_EQ(dump.find(title, first + 1), std::string::npos) << title << " shown twice\n" << dump;
  }
}

// A folder at the current version whose favourites lost their unique index and were stored twice since,
// with an index of that name that is not it: the start of each program mends rows and index and logs it
// once, and lists each favourite once. First kivano-cli (the impostor on another table), then the app on
// the folder damaged again (the impostor on the right table, of another shape).
TEST(FavouritesIndexLost, EachProgramsStartMendsItOnceAndListsEachFavouriteOnce) {
  testsupport::TempDir scratch;
  const fs::path data = scratch / "data";
  ASSERT_NO_FATAL_FAILURE(markTwoFavourites(scratch, data.string()));
  auto damage = [&](const char* impostor) {
    kit::DVDatabase db(data / "userdata.sqlite");
    ASSERT_TRUE(db.open());
    ASSERT_EQ(db.userVersion(), 8);
    ASSERT_TRUE(db.executeUpdate("DROP INDEX ux_VLHistoryEntries_favorite"));
    ASSERT_TRUE(db.executeUpdate(
        "INSERT INTO VLHistoryEntries (data, dateModified, historyId) SELECT data, dateModified - 1, historyId "
        "FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_42'"));
    ASSERT_TRUE(db.executeUpdate(impostor));
  };
  constexpr const char* kMended = "The favourites' index ux_VLHistoryEntries_favorite was missing or not as made";
  auto mendedLines = [&](const char* log) {
    const std::string text = readAll(data / log);
    std::size_t count = 0;
    for (auto at = text.find(kMended); at != std::string::npos; at = text.find(kMended, at + 1)) ++count;
    return count;
  };

  ASSERT_NO_FATAL_FAILURE(
      damage("CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLSearchJobs (userId, created)"));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(cli(scratch, data.string(), {"favourites"}), 0) << readAll(scratch / "cli.err");
    std::vector<std::string> listed;
    std::istringstream lines(readAll(scratch / "cli.out"));
    for (std::string line; std::getline(lines, line);) listed.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(listed, (std::vector<std::string>{"4006", "4001"})) << readAll(scratch / "cli.out");
    EXPECT_EQ(mendedLines("kivano-cli.log"), 1u) << readAll(data / "kivano-cli.log");
  }

  ASSERT_NO_FATAL_FAILURE(damage(
      "CREATE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data) "
      "WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_'"));
  const auto shown = scratch / "shown.txt";
  ASSERT_EQ(run(KIVANO_APP_PATH,
                {"--device", "phone", "--data-dir", data.string(), "--language", "de", "--no-animations",
                 "--script-timeout", "120", "--script", "-"},
                "tab 2\nwait\ntap Favoriten\nwait\ndump " + shown.string() + "\n", scratch.path(), "app"),
            0)
      << readAll(scratch / "app.err");
  const std::string dump = readAll(shown);
  EXPECT_THAT(dump, ::testing::HasSubstr("\"Favoriten (2)\""));
  for (const char* title : {"label=\"Testinserat 1\"", "label=\"Testinserat 6\""}) {
    const auto first = dump.find(title);
    ASSERT_NE(first, std::string::npos) << title << "\n" << dump;
    EXPECT_EQ(dump.find(title, first + 1), std::string::npos) << title << " shown twice\n" << dump;
  }
  EXPECT_EQ(mendedLines("kivano.log"), 1u) << readAll(data / "kivano.log");
  kit::DVDatabase db(data / "userdata.sqlite");
  ASSERT_TRUE(db.open());
  auto rows = db.executeQuery("SELECT count(*) FROM VLHistoryEntries WHERE historyId = 'advertdetailfavorites_42'");
  ASSERT_TRUE(rows && rows->next());
  EXPECT_EQ(rows->intForColumnIndex(0), 2);
}

}  // namespace
