// An own advert edited and published again, end to end as max does it in the program itself (offscreen,
// on the embedded stand-in, a fresh data folder): "Meine Inserate", "Audi frisch ab Service" (5013),
// "Bearbeiten", the price 22'000 replaced by 21'500, "Publizieren", then the published screen's "Meine
// Inserate". The member area shows the own list as the back-end now holds it, the menu one "Zurück"
// below; the stand-in's request log tells how often the own list was fetched.

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::run;

class KivanoEditOwnAdvert : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoEditOwnAdvert, MeineInserateShowsTheFreshOwnListWithTheMenuOneBackBelow) {
  testsupport::TempDir scratch;
  const auto published = scratch / "published.txt", ownList = scratch / "own-list.txt",
             afterBack = scratch / "after-back.txt", log = scratch / "log.jsonl";
  const std::string script =
      // Logged in from the member area; the account that follows the log-in is left for the menu.
      "tab 2\nwait\ntap @apps.login\nwait\ntap Benutzername\ntype max\ntap Passwort\ntype max-secret\n"
      "tap login.submit\nwait-for @apps.action.logout\nback\nwait\n"
      "tap \"@#Meine Inserate\"\nwait-for \"Audi frisch ab Service\"\ntap \"Audi frisch ab Service\"\nwait\n"
      "tap \"@#Bearbeiten\"\nwait\nscroll-to price\ntap price\nwait\n"
      "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
      "type 21500\nback\nwait\nexpect \"CHF 21’500.-\"\n"
      "tap \"@#Publish\"\nwait-for \"@#lhr Inserat ist live\"\nwait\ndump " + published.string() + "\n"
      "tap \"@#Meine Inserate\"\nwait\ndump " + ownList.string() + "\n"
      "back\nwait\ndump " + afterBack.string() + "\n"
      // The menu: no way further back.
      "expect @apps.favorites\nexpect-not BackButton\n";
  ASSERT_EQ(run(KIVANO_APP_PATH,
                {"--device", GetParam(), "--data-dir", (scratch / "data").string(), "--language", "de",
                 "--no-animations", "--script-timeout", "120", "--standin-log", log.string(), "--script", "-"},
                script, scratch.path(), "app"),
            0)
      << readAll(scratch / "app.err");

  EXPECT_THAT(readAll(published), ::testing::HasSubstr("\"CHF 21’500.-\""));
  const std::string list = readAll(ownList);
  EXPECT_THAT(list, ::testing::HasSubstr("\"Meine Inserate\""));
  EXPECT_THAT(list, ::testing::HasSubstr("\"CHF 21’500.-\""));
  EXPECT_THAT(list, ::testing::Not(::testing::HasSubstr("CHF 22’000.-")));
  EXPECT_THAT(list, ::testing::HasSubstr("id=\"BackButton\""));
  const std::string menu = readAll(afterBack);
  EXPECT_THAT(menu, ::testing::HasSubstr("\"Favoriten\""));
  EXPECT_THAT(menu, ::testing::Not(::testing::HasSubstr("Audi frisch ab Service")));

  // The own list: fetched once before the edit and once after the publication, where the menu's refresh
  // of the member may end after the list's fetch and fetch it once more; nothing on the way back.
  std::vector<std::string> requests;
  std::istringstream lines(readAll(log));
  for (std::string line; std::getline(lines, line);) {
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_object() || entry.contains("host")) continue;
    requests.push_back(entry.value("method", "") + " " + entry.value("path", ""));
  }
  const auto activation = std::find(requests.begin(), requests.end(), "POST advertdetails/activate");
  ASSERT_NE(activation, requests.end()) << ::testing::PrintToString(requests);
  const auto update = std::find(requests.begin(), activation, "POST advertdetails/update");
  ASSERT_NE(update, activation) << ::testing::PrintToString(requests);
  const std::string fetch = "GET Members/42/Adverts";
  EXPECT_EQ(std::count(requests.begin(), update, fetch), 1) << ::testing::PrintToString(requests);
  const auto after = std::count(activation, requests.end(), fetch);
  EXPECT_GE(after, 1) << ::testing::PrintToString(requests);
  EXPECT_LE(after, 2) << ::testing::PrintToString(requests);
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoEditOwnAdvert, ::testing::Values("phone", "pad"));

}  // namespace
