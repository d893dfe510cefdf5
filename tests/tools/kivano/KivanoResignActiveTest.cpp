// The script step "resign-active" does what the window losing the focus to another program does: the
// insertion form saves what the member typed as a draft on the back-end. The program itself, offscreen,
// on the embedded stand-in with a fresh data folder; the stand-in's request log shows the draft.

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

using kivanotest::readAll;

TEST(KivanoResignActive, TheInsertionFormSavesItsDraftWhenTheAppResignsActive) {
  testsupport::TempDir scratch;
  const auto log = scratch / "log.jsonl";
  const std::string form =
      "tab 1\nwait\ntap \"Jetzt anmelden\"\nwait\ntap Benutzername\ntype max\ntap Passwort\ntype max-secret\n"
      "tap login.submit\nwait-for \"Titel hinzufügen\"\nwait\n"
      "tap \"Titel hinzufügen\"\ntype Entwurf beim Fokuswechsel\nkey return\nwait\n"
      "tap description\ntype Das Fenster verlor den Fokus.\nwait\n"
      "scroll-to category_0\ntap category_0\nwait\ntap Immobilien\nwait\n"
      "scroll-to category_1\ntap category_1\nwait\ntap Mieten\nwait\n"
      "scroll-to category_2\ntap category_2\nwait\ntap Wohnungen\nwait\n";
  // Each run on a data folder of its own: both log in afresh.
  const auto run = [&](const std::string& script, const std::string& data) {
    return kivanotest::run(KIVANO_APP_PATH,
                           {"--data-dir", (scratch / data).string(), "--language", "de", "--no-animations",
                            "--script-timeout", "120", "--standin-log", log.string(), "--script", "-"},
                           script, scratch.path(), "app");
  };
  const auto drafts = [&] {
    std::vector<nlohmann::json> found;
    std::istringstream lines(readAll(log));
    for (std::string line; std::getline(lines, line);) {
      const auto entry = nlohmann::json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("path", "") == "advertdetails/insert") found.push_back(entry["body"]);
    }
    return found;
  };

  // Without the step nothing is sent: the form alone does not save.
  ASSERT_EQ(run(form, "still"), 0) << readAll(scratch / "app.err");
  EXPECT_TRUE(drafts().empty()) << readAll(log);

  ASSERT_EQ(run(form + "resign-active\nwait\n", "resigned"), 0) << readAll(scratch / "app.err");
  const auto sent = drafts();
  ASSERT_EQ(sent.size(), 1u) << readAll(log);
  EXPECT_EQ(sent[0].value("Title", ""), "Entwurf beim Fokuswechsel");
  EXPECT_EQ(sent[0].value("Description", ""), "Das Fenster verlor den Fokus.");
  // A draft stays one: saved, never activated.
  EXPECT_EQ(readAll(log).find("advertdetails/activate"), std::string::npos) << readAll(log);
}

}  // namespace
