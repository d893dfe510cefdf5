// The advert page's seller sections end to end on the phone: the program itself, offscreen, on the
// embedded stand-in with a fresh data folder, driven by a script as a user would.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;

// After checking 4001's seller section, the script taps the phone number, dumps the confirmation,
// dismisses it with "alert 0", goes back to the results and opens the advert priced CHF 400.-,
// dumped as 4004.txt.
TEST(KivanoDetailSeller, OnThePhone4001ShowsItsSellerAndAsksBeforeCalling4004HasNoNumber) {
  testsupport::TempDir scratch;
  const auto dump = [&](const char* name) { return (scratch / name).string(); };
  const std::string script =
      "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
      "scroll-to \"CHF 1’250.-\"\ntap \"CHF 1’250.-\"\nwait\n"
      "scroll-to \"Weitere Inserate anzeigen\"\ndump " + dump("4001.txt") + "\n"
      "tap \"+41 (0)44 123 45 67\"\nwait\ndump " + dump("call.txt") + "\nalert 0\nwait\n"
      "back\nwait\nscroll-to \"CHF 400.-\"\ntap \"CHF 400.-\"\nwait\nscroll-to \"Weitere Inserate anzeigen\"\n"
      "dump " + dump("4004.txt") + "\n";
  std::ofstream(scratch / "in.txt") << script;
  // No request log is asked for here, because every check reads a dump.
  const std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --device phone --data-dir " +
                              quote((scratch / "data").string()) +
                              " --language de --no-animations --script-timeout 120 --script - <" +
                              quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) +
                              " 2>" + quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  const std::string page = readAll(scratch / "4001.txt");
  // Each text is checked on its own, and the whole dump is printed on a miss.
  for (const char* text : {"\"Verkäufer\"", "\"seller77\"", "\"CH-8001 Zürich\"", "\"+41 (0)44 123 45 67\"",
                           "\"Weitere Inserate anzeigen\"", "\"E-Mail senden\""})
    EXPECT_THAT(page, ::testing::HasSubstr(text)) << page;
  // Before the number is tapped, no alert is open.
  EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("AlertView")));

  const std::string call = readAll(scratch / "call.txt");
  // call.txt is dumped while the confirmation is open; it must name the number in its question and
  // offer a call button.
  EXPECT_THAT(call, ::testing::HasSubstr("ui::AlertView"));
  EXPECT_THAT(call, ::testing::HasSubstr("\"Verkäufer anrufen\""));
  EXPECT_THAT(call, ::testing::HasSubstr("\"Möchten Sie +41 (0)44 123 45 67 anrufen?\""));
  EXPECT_THAT(call, ::testing::HasSubstr("\"Anrufen\""));

  const std::string formOnly = readAll(scratch / "4004.txt");
  // Only the opening quote is given, so this matches a longer text that starts with these words.
  EXPECT_THAT(formOnly, ::testing::HasSubstr("\"Testinserat 4 zum")) << "4004's description";
  EXPECT_THAT(formOnly, ::testing::HasSubstr("\"E-Mail senden\""));
  // The number is searched without quotes, so it must be absent from every text on the page.
  EXPECT_THAT(formOnly, ::testing::Not(::testing::HasSubstr("031 555 00 00"))) << "contact by form only";
}

}  // namespace
