// The app program driven end to end by scripts, as a user or CI runs it: a child process, offscreen, on
// the embedded stand-in with a fresh data folder.

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/testing/Driver.h"
#include "tests/support/ElfNeeded.h"
#include "tests/support/FileOpens.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// kivano with the arguments and the script on standard input ("--script -"), offscreen. A wait's bound is
// a guard against a hang: unless the arguments name one, it is far above what a loaded machine takes.
ProgramRun runKivano(const std::vector<std::string>& args, const std::string& script,
                     const fs::path& scratch, const std::string& environment = {}) {
  std::string command = "env QT_QPA_PLATFORM=offscreen " + environment + " " + quote(KIVANO_APP_PATH);
  if (std::find(args.begin(), args.end(), "--script-timeout") == args.end())
    command += " --script-timeout " + std::to_string(static_cast<int>(testsupport::kPatienceSeconds));
  for (const auto& a : args) command += " " + quote(a);
  std::ofstream(scratch / "in.txt") << script;
  command += " <" + quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) +
             " 2>" + quote((scratch / "err.txt").string());
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readAll(scratch / "out.txt");
  run.err = readAll(scratch / "err.txt");
  return run;
}

// The titles of the selected tab-bar items in a run's dumps, in order.
std::vector<std::string> selectedTabs(const std::string& dumps) {
  std::vector<std::string> titles;
  const std::regex item(R"re(item \d+ \([^)]*\) "([^"]*)" selected)re");
  for (std::sregex_iterator it(dumps.begin(), dumps.end(), item), end; it != end; ++it)
    titles.push_back((*it)[1]);
  return titles;
}

// The first frame does not wait for the HTTP library and its 26 libraries: the network thread loads it at
// the first transfer.
TEST(KivanoProgram, DoesNotLoadTheHttpLibraryAtItsStart) {
  const auto needed = testsupport::neededLibraries(KIVANO_APP_PATH);
  ASSERT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << "the program's libraries were read";
  for (const auto& library : needed) EXPECT_EQ(library.find("curl"), std::string::npos) << library;
}

struct ScriptCase {
  const char* name;
  const char* language;  // the device language: "en" brings the language choice
  std::string script;
  int status;
  std::vector<std::string> inErr;  // each appears on standard error
  std::function<void(const ProgramRun&)> check;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class KivanoScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KivanoScript, EndsWithItsStatusAndSaysWhy) {
  const auto& c = GetParam();
  testsupport::TempDir scratch;
  const ProgramRun run = runKivano({"--data-dir", (scratch / "data").string(), "--language", c.language,
                                    "--no-animations", "--script-timeout", "120", "--script", "-"},
                                   c.script, scratch.path());
  EXPECT_EQ(run.status, c.status) << run.err;
  for (const auto& text : c.inErr) EXPECT_THAT(run.err, ::testing::HasSubstr(text));
  if (c.check) c.check(run);
}

const std::string kSettle = "wait\n";

INSTANTIATE_TEST_SUITE_P(
    Shell, KivanoScript,
    ::testing::Values(
        ScriptCase{
            "TabsByTheirTitles",
            "de",
            kSettle + "tap Mein Konto\nwait\ndump\ntap Inserat\nwait\ndump\ntap Suche\nwait\ndump\n",
            0,
            {},
            [](const ProgramRun& run) {
              EXPECT_EQ(selectedTabs(run.out), (std::vector<std::string>{"Mein Konto", "Inserat", "Suche"}))
                  << run.out;
            }},
        ScriptCase{
            "TheLanguageChoiceAnsweredByItsThirdButton",
            "en",
            kSettle +
                "expect Choose Language\nalert 2\nwait\nexpect-not Choose Language\nexpect Ricerca\ndump\n",
            0,
            {},
            [](const ProgramRun& run) {
              EXPECT_EQ(selectedTabs(run.out), (std::vector<std::string>{"Ricerca"}));
              EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("AlertView")));
            }},
        ScriptCase{"ExpectNotFailsWhileTheAlertShows",
                   "en",
                   kSettle + "# the choice is still open\nexpect-not Choose Language\n",
                   1,
                   {"line 3: expect-not \"Choose Language\": it shows: ui::Label", "ui::AlertView"},
                   {}},
        ScriptCase{"ATapOnTextShownNowhere",
                   "de",
                   kSettle + "\n# a comment\ntap Nirgends\nwait\n",
                   1,
                   {"line 4: tap \"Nirgends\": no showing view has this text or name; showing: \"SUCHBEGRIFF\", \"Stichwort\"",
                    "  ui::TabBar"},
                   [](const ProgramRun& run) {
                     // One line of reason, then the dump.
                     EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n') > 5, true);
                   }},
        // On the settled home screen the insertion tab's title shows once: the tab item.
        ScriptCase{"TheNthOfSeveralBeyondThoseShowing",
                   "de",
                   kSettle + "tap Inserat #2\n",
                   1,
                   {"line 2: tap \"Inserat\" #2: 1 showing view(s) have this text or name, not 2"},
                   {}},
        ScriptCase{"AnAlertButtonWithoutAnAlert",
                   "de",
                   kSettle + "alert 0\n",
                   1,
                   {"line 2: alert 0: no alert or action sheet shows"},
                   {}},
        ScriptCase{"TypingWithoutAFocusedField",
                   "de",
                   kSettle + "type Golf\n",
                   1,
                   {"line 2: type \"Golf\": no text field has"},
                   {}},
        ScriptCase{"BackWithoutABackButton",
                   "de",
                   kSettle + "back\n",
                   1,
                   {"line 2: back: no navigation bar shows a back button"},
                   {}},
        ScriptCase{"AScreenshotIntoAMissingFolder",
                   "de",
                   kSettle + "screenshot /nonexistent-folder/x.png\n",
                   1,
                   {"line 2: screenshot \"/nonexistent-folder/x.png\": no folder /nonexistent-folder"},
                   {}},
        ScriptCase{"WaitForTextThatNeverComes",
                   "de",
                   "wait-for Nirgends 1\n",
                   1,
                   {"line 1: wait-for \"Nirgends\": it did not show within 1 s"},
                   {}},
        ScriptCase{"AnUnknownStep",
                   "de",
                   kSettle + "tap Suche\nfly away\n",
                   2,
                   {"standard input: line 3: unknown step \"fly\""},
                   [](const ProgramRun& run) {
                     EXPECT_EQ(run.err.find("back-end"), std::string::npos) << "nothing was started";
                   }},
        ScriptCase{"BadArguments", "de", "tab first\n", 2, {"line 1: tab needs a number"}, {}},
        ScriptCase{
            "AnUnclosedQuote", "de", "tap \"Suche\n", 2, {"line 1: tap: a quoted text is not closed"}, {}}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// The dump of the launch screen is the same text, line for line, from one run to the next, on both devices.
class KivanoDump : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoDump, TheLaunchScreenDumpsTheSameTextTwice) {
  std::vector<std::string> dumps;
  for (int i = 0; i < 2; ++i) {
    testsupport::TempDir scratch;
    const auto file = scratch / "dump.txt";
    const ProgramRun run = runKivano({"--device", GetParam(), "--data-dir", (scratch / "data").string(),
                                      "--language", "de", "--script", "-"},
                                     "wait\ndump " + file.string() + "\n", scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    dumps.push_back(readAll(file));
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_THAT(dumps[0], ::testing::HasSubstr("ui::TabBar"));
  EXPECT_THAT(dumps[0], ::testing::HasSubstr("\"Suche\" selected image=\"TabIconSearch\""));
  EXPECT_EQ(std::string(GetParam()) == "pad", dumps[0].find("(0, 0, 1024, 768)") != std::string::npos)
      << dumps[0];
  std::ofstream(ui::testing::Driver::snapshotDir() / (std::string("kivano-dump-") + GetParam() + ".txt"))
      << dumps[0];
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoDump, ::testing::Values("phone", "pad"));

// What a launch sent, as the embedded stand-in logged it for outside checks: each request once, and no
// key, secret, signature or token of the configuration in the file. The launch's pings are background
// transfers, which a plain wait leaves behind: the script waits until they were answered.
TEST(KivanoStandinLog, TheLaunchsRequestsAppearOnceEachWithoutSecrets) {
  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  const ProgramRun run =
      runKivano({"--data-dir", (scratch / "data").string(), "--language", "de", "--standin-log", log.string(),
                 "--script", "-"},
                "wait-background\n", scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream in(log);
  std::set<std::string> seen, seenRequests;
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(json.is_object()) << line;
    const std::string key =
        json.value("host", "") + " " + json.value("method", "") + " " + json.value("path", "");
    seen.insert(key);
    // The home screen asks for the counts of two categories on one path: the body tells them apart.
    const std::string request = key + " " + (json.contains("body") ? json["body"].dump() : std::string());
    EXPECT_TRUE(seenRequests.insert(request).second) << "twice: " << request;
    EXPECT_EQ(json.value("status", 0), 200) << line;
  }
  EXPECT_GT(lines, 0);
  EXPECT_TRUE(seen.count("tags.kivano.example.test GET /gtm/container")) << readAll(log);
  EXPECT_TRUE(seen.count("appevents.kivano.example.test POST /app-events")) << readAll(log);

  // Every secret-looking value of the configuration the app ran with.
  const auto config = nlohmann::json::parse(readAll(testsupport::builtResourcesDir() / "config.json"));
  std::vector<std::string> secrets = {config["apiKey"], config["sharedSecret"]};
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
    if (!value.is_object()) return;
    for (auto it = value.begin(); it != value.end(); ++it) {
      std::string name = it.key();
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      if (it->is_string() &&
          (name.find("token") != std::string::npos || name.find("secret") != std::string::npos))
        secrets.push_back(*it);
      collect(*it);
    }
  };
  collect(config);
  const std::string text = readAll(log);
  for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  for (const char* header : {"X-Token", "X-Velmo-Api-Key", "Authorization"})
    EXPECT_EQ(text.find(header), std::string::npos);
}

// A FIFO named as the stand-in's request log, itself or through a link, is refused at once: the launch ends
// with status 1 and the reason instead of waiting for a reader, and the FIFO stays as it was.
TEST(KivanoStandinLog, AFifoOrALinkToOneIsRefusedAtOnce) {
  testsupport::TempDir scratch;
  const auto fifo = scratch / "requests.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, scratch / "link.jsonl");
  for (const auto& named : {fifo, scratch / "link.jsonl"}) {
    SCOPED_TRACE(named);
    // Run under timeout(1), which stops a run still waiting after the guard with status 124.
    const ProgramRun run = runKivano(
        {"--data-dir", (scratch / "data").string(), "--standin-log", named.string(), "--script", "-"}, "",
        scratch.path(), "timeout -k 5 " + std::to_string(static_cast<int>(testsupport::kPatienceSeconds)));
    EXPECT_NE(run.status, 124) << "still waiting after the guard";
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr("kivano: start-up failed: the back-end stand-in did not start: the "
                                              "request log " +
                                              named.string() + " is not a regular file (a FIFO)\n"));
  }
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

// Feedback from the home screen, end to end on both devices: five stars, the store offer declined, the
// thanks; the stand-in got the one feedback.
class KivanoFeedback : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoFeedback, FiveStarsDeclinedOfferThanksAndOnePost) {
  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  const std::string script =
      "wait\nscroll-to btnFeedback\ntap btnFeedback\nwait\ntap feedback.star.5\ntap feedback.email\n"
      "type a@b.ch\ntap feedback.message\ntype Gute App\ntap feedback.send\nwait\nexpect App bewerten\n"
      "alert 0\nwait\ndump\n";
  const ProgramRun run = runKivano({"--device", GetParam(), "--data-dir", (scratch / "data").string(), "--language",
                                    "de", "--no-animations", "--standin-log", log.string(), "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("ui::AlertView"));
  EXPECT_THAT(run.out, ::testing::HasSubstr("\"Vielen Dank!\""));
  std::ifstream in(log);
  std::vector<nlohmann::json> feedback;
  for (std::string line; std::getline(in, line);) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.value("path", "") == "feedback") feedback.push_back(std::move(json));
  }
  ASSERT_EQ(feedback.size(), 1u) << readAll(log);
  EXPECT_EQ(feedback[0].value("method", ""), "POST");
  EXPECT_EQ(feedback[0]["body"].value("Rating", 0), 5);
  EXPECT_EQ(feedback[0]["body"].value("Message", ""), "Gute App");
  EXPECT_EQ(feedback[0]["body"].value("Channel", 0), std::string(GetParam()) == "pad" ? 5 : 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoFeedback, ::testing::Values("phone", "pad"));

// The attribute pickers end to end by their tour script, on both devices: the make VW leaves only its own
// models in the model picker, and a price typed in full reads back in full (never with an exponent).
class KivanoPickers : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoPickers, AMakeNarrowsTheModelsAndATypedPriceReadsBackInFull) {
  testsupport::TempDir scratch;
  std::string script = readAll(testsupport::builtResourcesDir() / "tour" / "026-pickers.script");
  ASSERT_FALSE(script.empty());
  // The tour prints picture paths on standard output, so the script marks where this test dumps.
  const std::string marker = "# dump (the script test asks for the view tree here)";
  int dumps = 0;
  for (auto at = script.find(marker); at != std::string::npos; at = script.find(marker, at), ++dumps)
    script.replace(at, marker.size(), "dump");
  ASSERT_EQ(dumps, 2);
  const ProgramRun run = runKivano({"--device", GetParam(), "--data-dir", (scratch / "data").string(), "--language",
                                    "de", "--no-animations", "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The first dump shows the model picker, the second the price picker opened again.
  const auto second = run.out.find("\nui::", run.out.find("\"Golf\""));
  ASSERT_NE(second, std::string::npos) << run.out;
  const std::string models = run.out.substr(0, second), price = run.out.substr(second);
  EXPECT_THAT(models, ::testing::HasSubstr("\"Golf\""));
  EXPECT_THAT(models, ::testing::Not(::testing::HasSubstr("\"A3\"")));
  EXPECT_THAT(price, ::testing::HasSubstr("\"1234567\""));
  EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("e+")));
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoPickers, ::testing::Values("phone", "pad"));

// Fills the data folder's picture cache as earlier runs leave it: `count` files of 8 kB written an hour ago.
void plantPictureCache(const fs::path& dataDir, int count) {
  const fs::path cache = dataDir / "ImageCache";
  fs::create_directories(cache);
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < count; ++i) {
    const fs::path file = cache / ("earlier-" + std::to_string(i) + ".img");
    std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
    fs::last_write_time(file, earlier);
  }
}

// A member's full picture cache weighs nothing on the start: the app's start to its settled home screen
// does not list the folder (thousands of files, each looked at), which a start showing no new picture
// never needs.
TEST(KivanoAdvertPictures, AFullPictureCacheIsNotListedAtTheStart) {
  testsupport::TempDir scratch;
  const fs::path data = scratch / "data";
  plantPictureCache(data, 3000);
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(data / "ImageCache"));
  const ProgramRun run = runKivano({"--device", "phone", "--data-dir", data.string(), "--language", "de",
                                    "--no-animations", "--script", "-"},
                                   kSettle + "expect Stichwort\n", scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(opens.opens(data / "ImageCache"), 0);
  // The watch sees a listing.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data / "ImageCache")) {
  }
  EXPECT_EQ(opens.opens(data / "ImageCache"), 1);
}

// The pictures of an advert page on the phone: the counter of 4001 follows one notch sideways on its
// pager; 4003 has no pictures: the no-image notice and no counter. A picture cache that earlier runs
// filled is listed once, at the first picture stored.
TEST(KivanoAdvertPictures, TheCounterFollowsThePagerAndAnAdvertWithoutPicturesShowsTheNotice) {
  testsupport::TempDir scratch;
  plantPictureCache(scratch / "data", 500);
  testsupport::FileOpens opens;
  ASSERT_TRUE(opens.watch(scratch / "data" / "ImageCache"));
  const std::string script = kSettle +
                             "tap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
                             "scroll-to \"CHF 1\u2019250.-\"\ntap \"CHF 1\u2019250.-\"\nwait\nexpect \"1 / 3\"\ndump\n"
                             "scroll right 1\nwait\nexpect \"2 / 3\"\ndump\n"
                             "back\nwait\nscroll-to \"CHF 300.-\"\ntap \"CHF 300.-\"\nwait\n"
                             "expect \"Kein Bild vorhanden\"\nexpect-not pictureCounter\ndump\n";
  const ProgramRun run = runKivano({"--device", "phone", "--data-dir", (scratch / "data").string(), "--language",
                                    "de", "--no-animations", "--script-timeout", "120", "--script", "-"},
                                   script, scratch.path(),
                                   "XDG_DATA_HOME=" + quote((scratch / "default-data").string()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(opens.opens(scratch / "data" / "ImageCache"), 1) << "listed at the first picture stored, and only then";
  // The pictures' cache is in the data folder given, as everything else the run writes.
  EXPECT_FALSE(fs::exists(scratch / "default-data" / "kivano"));
  std::size_t cached = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch / "data" / "ImageCache", ec))
    cached += entry.path().extension() == ".img";
  EXPECT_GE(cached, 500u + 3u) << "the earlier pictures stay: the cache is within its limit";
  const auto first = run.out.find("\"1 / 3\" id=\"pictureCounter\"");
  ASSERT_NE(first, std::string::npos) << run.out;
  const auto second = run.out.find("\"2 / 3\" id=\"pictureCounter\"", first);
  ASSERT_NE(second, std::string::npos) << run.out;
  const auto notice = run.out.find("\"Kein Bild vorhanden\"", second);
  ASSERT_NE(notice, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("304, 34) id=\"gallery\"", second), std::string::npos) << "the pager shrinks to a short strip";
}

// The phone's advert pager through a script, as a person pages with the wheel: below the gallery (itself
// a sideways pager of pictures) the page is a vertical table, and a sideways scroll on it goes on to the
// pager around it. A new page starts at its top, so each step scrolls past its gallery first.
TEST(KivanoAdvertPager, ASidewaysScrollBelowTheGalleryPagesToTheNextAdvert) {
  testsupport::TempDir scratch;
  const std::string script = kSettle +
                             "tap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
                             "tap \"CHF 300.-\"\nwait\nexpect \"Testinserat 3\"\n"
                             "scroll down\nwait\nscroll right\nwait\nexpect \"Testinserat 2\"\ndump\n"
                             "scroll down\nwait\nscroll left\nwait\nexpect \"Testinserat 3\"\ndump\n";
  const ProgramRun run = runKivano({"--device", "phone", "--data-dir", (scratch / "data").string(), "--language",
                                    "de", "--no-animations", "--script-timeout", "120", "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The title counts the adverts: one further after the step right, back after the step left.
  const auto next = run.out.find("\"Testinserat 2\"");
  ASSERT_NE(next, std::string::npos) << run.out;
  const auto back = run.out.find("\"Testinserat 3\"", next);
  ASSERT_NE(back, std::string::npos) << run.out;
  const std::string afterRight = run.out.substr(0, back);
  const std::string afterLeft = run.out.substr(back);
  std::smatch m;
  const std::regex title(R"re("(\d) / 6")re");
  ASSERT_TRUE(std::regex_search(afterRight, m, title)) << afterRight;
  const int k = std::stoi(m[1]);
  ASSERT_TRUE(std::regex_search(afterLeft, m, title)) << afterLeft;
  EXPECT_EQ(std::stoi(m[1]), k - 1);
}

// The advert page's text sections on the phone, end to end: 4001 from a text search, its facts, the
// collapsed description, sharing and the report links, then the description expanded.
TEST(KivanoDetailSections, TheSectionsOf4001ShowAndTheDescriptionExpands) {
  testsupport::TempDir scratch;
  const std::string script =
      "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
      "scroll-to \"CHF 1\u2019250.-\"\ntap \"CHF 1\u2019250.-\"\nwait\n"
      "scroll-to \"Inserate-Nr.\"\nexpect 4001\nscroll-to \"Mehr anzeigen\"\nexpect Beschreibung\ndump\n"
      "scroll-to \"Verd\u00e4chtiges Inserat?\"\nexpect Teilen\nscroll-to \"Inserat melden\"\n"
      "scroll-to \"Mehr anzeigen\"\ntap \"Mehr anzeigen\"\nwait\ndump\n";
  const ProgramRun run = runKivano({"--device", "phone", "--data-dir", (scratch / "data").string(), "--language", "de",
                                    "--no-animations", "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const auto second = run.out.rfind("ui::PassThroughView (0, 0, 320, 568)\n");
  ASSERT_NE(second, std::string::npos) << run.out;
  const std::string collapsed = run.out.substr(0, second), expanded = run.out.substr(second);
  EXPECT_THAT(collapsed, ::testing::HasSubstr("\"Beschreibung\""));
  EXPECT_THAT(collapsed, ::testing::HasSubstr("\"Mehr anzeigen\" id=\"buttonMoreDescription\""));
  EXPECT_THAT(expanded, ::testing::HasSubstr("\"Weniger anzeigen\" id=\"buttonMoreDescription\""));
  EXPECT_THAT(expanded, ::testing::Not(::testing::HasSubstr("\"Mehr anzeigen\"")));
}

// The tour: a numbered picture per acting step, on the phone and then the tablet, paths on standard output.
TEST(KivanoTour, WritesNumberedPicturesForBothDevices) {
  const auto folder = ui::testing::Driver::snapshotDir() / "tour";
  fs::remove_all(folder);
  testsupport::TempDir scratch;
  std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --tour " +
                        quote(folder.string()) + " >" + quote((scratch / "out.txt").string()) + " 2>" +
                        quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");
  std::istringstream out(readAll(scratch / "out.txt"));
  std::vector<std::string> paths;
  for (std::string line; std::getline(out, line);) paths.push_back(line);
  ASSERT_GE(paths.size(), 4u);
  EXPECT_THAT(paths.front(), ::testing::HasSubstr("/phone-001-"));
  EXPECT_THAT(paths.back(), ::testing::HasSubstr("/pad-"));
  for (const auto& path : paths) EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

// The results list on the tablet, end to end: a keyword search from the home screen fills the left column
// and the pane shows the first hit with its position; scrolled to its end, the list fetched the second page.
TEST(KivanoResults, AKeywordSearchShowsItsHitsThePaneAndPagesOn) {
  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  const auto firstPage = scratch / "first.txt";
  const std::string script = "wait\ntap Stichwort\ntype gut\nkey return\nwait\ndump " + firstPage.string() +
                             "\nscroll-to \"INSERATE 21 – 32\"\nwait\n";
  const ProgramRun run = runKivano({"--device", "pad", "--data-dir", (scratch / "data").string(), "--language", "de",
                                    "--no-animations", "--standin-log", log.string(), "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string dump = readAll(firstPage);
  EXPECT_THAT(dump, ::testing::HasSubstr("\"32 Treffer\""));
  // The top card's title is the one the pane shows.
  const std::regex card(R"re(AdvertListBackgroundTitleView \([0-9.]+, ([0-9.]+),[^\n]* label="([^"]+)")re");
  double top = 1e9;
  std::string first;
  for (std::sregex_iterator it(dump.begin(), dump.end(), card), end; it != end; ++it) {
    if (std::stod((*it)[1]) < top) {
      top = std::stod((*it)[1]);
      first = (*it)[2];
    }
  }
  ASSERT_FALSE(first.empty()) << dump;
  EXPECT_THAT(dump, ::testing::HasSubstr("\"" + first + "\" id=\"DetailPaneTitle\""));
  EXPECT_THAT(dump, ::testing::HasSubstr("\"1 / 32\""));
  std::ifstream in(log);
  int searches = 0, pages = 0;
  for (std::string line; std::getline(in, line);) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object() || json.value("method", "") != "POST") continue;
    searches += json.value("path", "") == "search";
    pages += json.value("path", "") == "advertdetails";
  }
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(pages, 2) << "the last footer fetched the second page";
}

// A favourite tapped on the results while logged out, end to end on the phone: the log-in comes first,
// then the member's search jobs are read and the advert is added; its star shows.
TEST(KivanoResults, AFavouriteTappedLoggedOutIsAddedAfterTheLogIn) {
  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  const std::string script =
      "wait\ntap Stichwort\ntype gut\nkey return\nwait\ntap btnFavorite\nwait\nexpect Anmeldung erforderlich\n"
      "tap login.username\ntype max\ntap login.password\ntype max-secret\ntap login.submit\n"
      "wait-for \"32 Treffer\"\nwait\ndump\n";
  const ProgramRun run = runKivano({"--device", "phone", "--data-dir", (scratch / "data").string(), "--language", "de",
                                    "--no-animations", "--standin-log", log.string(), "--script", "-"},
                                   script, scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("id=\"btnFavorite\" selected"));
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) continue;
    const std::string path = json.value("path", "");
    if (path == "searchjobs" || path.rfind("favorites", 0) == 0) calls.push_back(json.value("method", "") + " " + path);
  }
  ASSERT_EQ(calls.size(), 2u) << readAll(log);
  EXPECT_EQ(calls[0], "GET searchjobs");
  EXPECT_THAT(calls[1], ::testing::StartsWith("PUT favorites/"));
}

}  // namespace
