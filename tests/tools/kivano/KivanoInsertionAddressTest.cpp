// The advert's address end to end, as the tour runs it: max logs in from the insertion tab, then the tour's
// address steps (location row, place search for "3000", street, accept); the form's location row shows the
// address, and the stand-in saw the place lookup.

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

// The steps the tour runs before the address steps: max logs in through the gate notice's link.
const char* const kLogIn =
    "tab 1\nwait\ntap \"@#Jetzt anmelden\"\nwait\ntap Benutzername\ntype max\ntap Passwort\ntype max-secret\n"
    "tap login.submit\nwait-for \"@#Title hinzufugen\"\nwait\n";

class KivanoInsertionAddress : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoInsertionAddress, TheLocationRowShowsThePlaceFoundAndTheStreetTyped) {
  const char* resources = std::getenv("KIVANO_RESOURCES_DIR");
  ASSERT_NE(resources, nullptr);
  std::string steps = readAll(fs::path(resources) / "tour" / "055-insertion-address.script");
  ASSERT_FALSE(steps.empty());
  // Stop before the closing cancel, then dump what the form shows.
  steps = steps.substr(0, steps.find("# Cancel empties the form"));

  testsupport::TempDir scratch;
  const auto log = scratch / "requests.jsonl";
  std::ofstream(scratch / "in.txt") << kLogIn << steps << "dump\n";
  std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH);
  for (const std::string& a : {std::string("--device"), std::string(GetParam()), std::string("--data-dir"),
                               (scratch / "data").string(), std::string("--language"), std::string("de"),
                               std::string("--no-animations"), std::string("--script-timeout"), std::string("120"),
                               std::string("--standin-log"), log.string(),
                               std::string("--script"), std::string("-")})
    command += " " + quote(a);
  command += " <" + quote((scratch / "in.txt").string()) + " >" + quote((scratch / "out.txt").string()) + " 2>" +
             quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0) << readAll(scratch / "err.txt");
  EXPECT_THAT(readAll(scratch / "out.txt"), ::testing::HasSubstr("\"Bahnhofstrasse 1\\n3000 Bern\""));

  std::vector<std::string> lookups;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.value("path", "") == "geo/locations") lookups.push_back(json.dump());
  }
  ASSERT_FALSE(lookups.empty()) << readAll(log);
  EXPECT_THAT(lookups.back(), ::testing::HasSubstr("3000"));
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoInsertionAddress, ::testing::Values("phone", "pad"));

}  // namespace
