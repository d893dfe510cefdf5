// The contact card and the e-mail form to a seller end to end on the phone: the program itself, offscreen,
// on the embedded stand-in with a fresh data folder, driven by a script as a user would.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;

// The script searches for the keyword, opens the result priced CHF 1’250.- and then its contact
// card, dumps the card, opens the e-mail form, fills its name, e-mail and message fields, sends,
// and dumps the screen that follows.
TEST(KivanoDetailContact, OnThePhoneTheCardsEmailButtonBringsTheFormWhichSendsOneMailAbout4001) {
  testsupport::TempDir scratch;
  // Builds an absolute path inside the scratch folder, so the script's dump commands write exactly
  // where the checks below read.
  const auto dump = [&](const char* name) { return (scratch / name).string(); };
  const auto log = scratch / "requests.jsonl";
  const std::string script =
      "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\nexpect \"6 Treffer\"\n"
      "scroll-to \"CHF 1’250.-\"\ntap \"CHF 1’250.-\"\nwait\n"
      "tap Kontakt\nwait\ndump " + dump("card.txt") + "\n"
      "tap \"E-Mail senden\"\nwait\n"
      "tap name\ntype Max Muster\ntap email\ntype max@example.ch\ntap message\ntype Ist das Auto noch zu haben?\n"
      "tap Senden\nwait\ndump " + dump("sent.txt") + "\n";
  // The temporary stream is flushed and closed at the end of this statement, so the script is
  // complete before the program reads it.
  std::ofstream(scratch / "in.txt") << script;
  const std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --device phone --data-dir " +
                              quote((scratch / "data").string()) + " --standin-log " + quote(log.string()) +
                              " --language de --no-animations --script-timeout 120 --script - <" +
                              quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) +
                              " 2>" + quote((scratch / "err.txt").string());
  // std::system returns a wait status, not the exit code; WIFEXITED excludes a killed program
  // before WEXITSTATUS is read.
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  const std::string card = readAll(scratch / "card.txt");
  // The dump writes shown texts in double quotes, so quoting the needle ties the match to a whole
  // text.
  EXPECT_THAT(card, ::testing::HasSubstr("\"Kontaktangaben\""));
  EXPECT_THAT(card, ::testing::HasSubstr("\"seller77\""));
  const std::string sent = readAll(scratch / "sent.txt");
  EXPECT_THAT(sent, ::testing::HasSubstr("\"Die Nachricht wurde gesendet.\""));
  // This checks the dump taken after sending.
  EXPECT_THAT(sent, ::testing::Not(::testing::HasSubstr("\"Kontaktformular\""))) << "the form closed";

  std::ifstream in(log);
  std::vector<nlohmann::json> mails;
  for (std::string line; std::getline(in, line);) {
    // With no callback and exceptions off, a malformed line parses to a discarded value;
    // is_object() is false for it, so the line is skipped.
    auto json = nlohmann::json::parse(line, nullptr, false);
    // value() gives "" when "path" is absent, so such entries never match.
    if (json.is_object() && json.value("path", "") == "mails/contactowner") mails.push_back(std::move(json));
  }
  // Both a missing send and a second send fail here, and the whole log is printed.
  ASSERT_EQ(mails.size(), 1u) << readAll(log);
  EXPECT_EQ(mails[0].value("method", ""), "POST");
  // A missing body field yields the default 0 or "" and so fails the comparison.
  EXPECT_EQ(mails[0]["body"].value("AdvertId", 0), 4001);
  EXPECT_EQ(mails[0]["body"].value("Sendername", ""), "Max Muster");
  EXPECT_EQ(mails[0]["body"].value("Message", ""), "Ist das Auto noch zu haben?");
}

// The favourite star of a visitor: the log-in opens, and once max is logged in the advert he asked for is
// added to his favourites without another tap.
TEST(KivanoDetailContact, OnThePhoneAVisitorsFavouriteWaitsForTheLogInThenAdds4001) {
  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  // The star is tapped while logged out; after the log-in the script only waits for "Kontakt",
  // meaning the detail page is back, and never taps the star again.
  const std::string script =
      "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\n"
      "scroll-to \"CHF 1’250.-\"\ntap \"CHF 1’250.-\"\nwait\n"
      "tap favourite\nwait\nexpect Benutzername\n"
      "tap Benutzername\ntype max\ntap Passwort\ntype max-secret\ntap login.submit\nwait-for Kontakt\nwait\n";
  std::ofstream(scratch / "in.txt") << script;
  const std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --device phone --data-dir " +
                              quote((scratch / "data").string()) + " --standin-log " + quote(log.string()) +
                              " --language de --no-animations --script-timeout 120 --script - <" +
                              quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) +
                              " 2>" + quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  std::ifstream in(log);
  std::vector<nlohmann::json> changes;
  for (std::string line; std::getline(in, line);) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    // rfind with position 0 can only match at the start, so this is a starts-with test on
    // "favorites/".
    if (json.is_object() && json.value("path", "").rfind("favorites/", 0) == 0) changes.push_back(std::move(json));
  }
  // Any second favourite request, such as an added and then removed favourite, makes the count 2
  // and fails.
  ASSERT_EQ(changes.size(), 1u) << readAll(log);
  EXPECT_EQ(changes[0].value("method", ""), "PUT");
  EXPECT_EQ(changes[0].value("path", ""), "favorites/4001");
  EXPECT_EQ(changes[0].value("member", 0), 42);
}

}  // namespace
