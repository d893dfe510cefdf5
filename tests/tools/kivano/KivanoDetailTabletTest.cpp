// The tablet's detail pane end to end: the program itself, offscreen, on the embedded stand-in with a
// fresh data folder, driven by a script as a user would.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;

// Counts non-overlapping matches by resuming the search just after each one, so count("aaaa",
// "aa") gives 2.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// On the pad the tapped result fills the pane beside the list without a scroll, and tapping
// "Weitere Inserate anzeigen" refills the left column. A screenshot is then taken.
TEST(KivanoDetailTablet, AResultFillsThePaneAndMoreListingsSwitchesTheLeftColumnToTheSeller) {
  testsupport::TempDir scratch;
  const auto file = [&](const char* name) { return (scratch / name).string(); };
  const std::string script =
      "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
      "tap \"CHF 1’250.-\"\nwait\ndump " + file("4001.txt") + "\n"
      "tap \"Weitere Inserate anzeigen\"\nwait\ndump " + file("seller.txt") + "\n"
      "screenshot " + file("seller.png") + "\n";
  std::ofstream(scratch / "in.txt") << script;
  const std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --device pad --data-dir " +
                              quote((scratch / "data").string()) +
                              " --language de --no-animations --script-timeout 120 --script - <" +
                              quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) +
                              " 2>" + quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  const std::string page = readAll(scratch / "4001.txt");
  for (const char* text : {"\"Testinserat 1\"", "\"Verkäufer\"", "\"Beschreibung\"", "\"Teilen\"",
                           "\"Weitere Inserate anzeigen\"", "\"6 / 6\""})
    EXPECT_THAT(page, ::testing::HasSubstr(text)) << page;
  EXPECT_THAT(page, ::testing::HasSubstr("id=\"gallery\""));
  // The strip is wider than the pane: the pictures that fit show side by side (4001 has three).
  EXPECT_EQ(count(page, "app::ImageCell ("), 2) << page;
  EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("id=\"kivanoTextImage\"")));

  const std::string seller = readAll(scratch / "seller.txt");
  EXPECT_THAT(seller, ::testing::HasSubstr("\"3 Treffer\"")) << seller;
  // The left column lists seller 77's adverts only.
  const std::regex card(R"re(AdvertListBackgroundTitleView \([^\n]* label="([^"]+)")re");
  // A set ignores order and repeats, so only which titles appear is compared.
  std::set<std::string> titles;
  for (std::sregex_iterator it(seller.begin(), seller.end(), card), end; it != end; ++it) titles.insert((*it)[1]);
  EXPECT_EQ(titles, (std::set<std::string>{"Testinserat 1", "Testinserat 2", "Testinserat 3"})) << seller;

  const auto shot = scratch / "seller.png";
  ASSERT_TRUE(fs::exists(shot));
  const std::string png = readAll(shot);
  // A PNG starts with an 8-byte signature and the IHDR chunk's length and type. The width follows
  // at offset 16 and the height at offset 20, both big-endian. The size check makes bytes 16 to 23
  // readable.
  ASSERT_GT(png.size(), 24u);
  // Each char goes through unsigned char first, so bytes above 0x7F are not sign-extended before
  // the shift.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
  };
  // The screenshot must be 1024 pixels wide and 768 high.
  EXPECT_EQ(be32(16), 1024u);
  EXPECT_EQ(be32(20), 768u);
  // PNG compression makes a uniform picture very small, so the byte count stands for drawn
  // content.
  EXPECT_GT(png.size(), 20000u) << "not a blank picture";
}

}  // namespace
