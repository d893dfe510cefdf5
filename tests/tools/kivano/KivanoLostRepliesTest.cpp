// The app when the connection of a write ends at a chosen moment (before the request reached the back-end,
// after it did and before any reply, in the middle of the reply), and when the back-end's certificate cannot
// be verified: what the screen says, what the star shows, and how often the request reached the back-end.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/http/TestCertificates.h"
#include "platform/ui/testing/Driver.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/relay/ConnectionRelay.h"
#include "tests/tools/kivano/KivanoProgram.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"

namespace lostreplies {

using testsupport::ConnectionRelay;
using ::testing::HasSubstr;
using ::testing::Not;

const char* nameOf(ConnectionRelay::Reach reach) {
  switch (reach) {
    case ConnectionRelay::Reach::Unseen: return "before the request";
    case ConnectionRelay::Reach::Acted: return "after the request";
    case ConnectionRelay::Reach::PartReply: return "mid-reply";
  }
  return "";
}

// Runs the app on the phone in German against `baseUrl` with `script`; answers what `dump` in the script
// wrote, or the run's errors when it failed.
std::string runApp(const std::string& baseUrl, const std::string& script, const testsupport::TempDir& scratch) {
  const int status = kivanotest::run(
      KIVANO_APP_PATH,
      {"--device", "phone", "--data-dir", (scratch.path() / "data").string(), "--language", "de", "--no-animations",
       "--base-url", baseUrl, "--script-timeout", std::to_string(static_cast<int>(testsupport::kPatienceSeconds)),
       "--script", "-"},
      script, scratch.path(), "run");
  EXPECT_EQ(status, 0) << kivanotest::readAll(scratch.path() / "run.err");
  return kivanotest::readAll(scratch.path() / "shown.txt");
}

const std::string kOpenAdvert4001 =
    "tab 0\nwait\ntap Stichwort\ntype Testinserat\nkey return\nwait\n"
    "scroll-to \"CHF 1’250.-\"\ntap \"CHF 1’250.-\"\nwait\n";

// A picture of the screen for a person to look at: "<what>-<cut>-phone.png".
std::string screenshot(const std::string& what, ConnectionRelay::Reach reach) {
  std::string cut = nameOf(reach);
  for (char& c : cut)
    if (c == ' ') c = '-';
  return "screenshot " + (ui::testing::Driver::snapshotDir() / (what + "-" + cut + "-phone.png")).string() + "\n";
}

class KivanoLostReplies : public ::testing::TestWithParam<ConnectionRelay::Reach> {
 protected:
  void SetUp() override {
    server_ = std::make_unique<standin::BackendStandin>(standin::StandinOptions{});
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
  }
  void TearDown() override { server_->stop(); }
  std::size_t arrivals(const std::string& method, const std::string& path) const {
    std::size_t n = 0;
    for (const auto& request : server_->requests()) n += request.method == method && request.path == path;
    return n;
  }
  std::unique_ptr<standin::BackendStandin> server_;
};

// A mail to the seller whose connection ends: the screen never says that it was not sent (a second "Senden"
// would deliver it twice); it says that it may have been sent.
TEST_P(KivanoLostReplies, AMailWhoseConnectionEndsMayHaveBeenSent) {
  ConnectionRelay relay(server_->port(), ConnectionRelay::Ending::Fin, GetParam(), "POST /v1/mails/contactowner");
  testsupport::TempDir scratch;
  const std::string shown = runApp(
      relay.through(server_->baseUrl()),
      kOpenAdvert4001 + "tap Kontakt\nwait\ntap \"E-Mail senden\"\nwait\n"
                        "tap name\ntype Max Muster\ntap email\ntype max@example.ch\ntap message\n"
                        "type Ist das Auto noch zu haben?\ntap Senden\nwait\ndump " +
          (scratch.path() / "shown.txt").string() + "\n" + screenshot("lost-reply-mail", GetParam()),
      scratch);
  EXPECT_THAT(shown, HasSubstr("Die Nachricht wurde möglicherweise gesendet"));
  EXPECT_THAT(shown, Not(HasSubstr("Die Nachricht konnte nicht gesendet werden.")));
  EXPECT_GE(relay.endedConnections(), 1u);
  EXPECT_EQ(arrivals("POST", "/v1/mails/contactowner"), GetParam() == ConnectionRelay::Reach::Unseen ? 0u : 1u);
}

// The star of a visitor's favourite, added once max logged in, whose connection ends: the screen says the reply
// was lost, not that something went wrong, and the star shows what the back-end holds once the favourites
// were read again.
TEST_P(KivanoLostReplies, AFavouriteWhoseConnectionEndsShowsWhatTheBackEndHolds) {
  ConnectionRelay relay(server_->port(), ConnectionRelay::Ending::Fin, GetParam(), "PUT /v1/favorites/4001");
  testsupport::TempDir scratch;
  const std::string shown = runApp(
      relay.through(server_->baseUrl()),
      kOpenAdvert4001 + "tap favourite\nwait\nexpect Benutzername\n"
                        "tap Benutzername\ntype max\ntap Passwort\ntype max-secret\ntap login.submit\n"
                        "wait-for Kontakt\nwait\ndump " +
          (scratch.path() / "shown.txt").string() + "\n" + screenshot("lost-reply-favourite", GetParam()),
      scratch);
  const bool held = GetParam() != ConnectionRelay::Reach::Unseen;
  EXPECT_EQ(arrivals("PUT", "/v1/favorites/4001"), held ? 1u : 0u);
  const auto ids = server_->store().favoriteIds(standin::kMemberMax.id);
  EXPECT_EQ(std::find(ids.begin(), ids.end(), 4001) != ids.end(), held);
  EXPECT_THAT(shown, HasSubstr("Die Verbindung brach ab, bevor die Antwort des Servers vollständig ankam."));
  EXPECT_THAT(shown, Not(HasSubstr("Es ist ein Fehler aufgetreten")));
  // The star of the advert on screen.
  bool starShown = false, starSelected = false;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"favourite\"") == std::string::npos || line.find("Button") == std::string::npos) continue;
    starShown = true;
    starSelected = starSelected || line.find(" selected") != std::string::npos;
  }
  EXPECT_TRUE(starShown) << shown;
  EXPECT_EQ(starSelected, held) << shown;
}

INSTANTIATE_TEST_SUITE_P(Cuts, KivanoLostReplies,
                         ::testing::Values(ConnectionRelay::Reach::Unseen, ConnectionRelay::Reach::Acted,
                                           ConnectionRelay::Reach::PartReply),
                         [](const auto& info) {
                           std::string name = nameOf(info.param);
                           for (char& c : name)
                             if (c == ' ' || c == '-') c = '_';
                           return name;
                         });

// A back-end whose certificate cannot be verified (a self-signed one on 127.0.0.1) is refused, and the screen
// says that its identity could not be verified, not that there is no internet.
TEST(KivanoUnverifiedBackEnd, ASearchSaysTheBackEndsIdentityCouldNotBeVerified) {
  testsupport::TempDir folder;
  testsupport::TestCertificates certificates(folder.path());
  ASSERT_TRUE(certificates.ok());
  standin::StandinOptions options;
  options.certFile = certificates.selfSignedPem();
  options.keyFile = certificates.selfSignedKeyPem();
  standin::BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  testsupport::TempDir scratch;
  const std::string shown =
      runApp(server.baseUrl(),
             "tab 0\nwait\ntap Stichwort\ntype Wohnung\nkey return\nwait\ndump " +
                 (scratch.path() / "shown.txt").string() + "\nscreenshot " +
                 (ui::testing::Driver::snapshotDir() / "unverified-back-end-search-phone.png").string() + "\n",
             scratch);
  EXPECT_THAT(shown, HasSubstr("Die Identität des Servers konnte nicht überprüft werden."));
  EXPECT_THAT(shown, Not(HasSubstr("Keine Internetverbindung")));
  EXPECT_TRUE(server.requests().empty()) << "nothing reached it";
  server.stop();
}

}  // namespace lostreplies
