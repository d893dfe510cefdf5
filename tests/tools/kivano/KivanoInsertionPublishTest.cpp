// Publishing end to end, as a member does it: the program itself, offscreen, on the embedded stand-in with
// a fresh data folder and a photo library holding the build's demo photo, driven by a script: log in as
// max, pick the photo, fill the form, publish; the published screen shows; "another advert" empties the
// form. kivano-cli, on the same data folder, then lists the advert online among max's own.

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/kivano/KivanoProgram.h"

namespace {

namespace fs = std::filesystem;
using kivanotest::readAll;
using kivanotest::quote;
using kivanotest::run;

// The program with the arguments and `input` on standard input; its exit status (-1 when it did not exit).
class KivanoInsertionPublish : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoInsertionPublish, AFilledFormWithAPhotoIsPublishedAndAnotherAdvertStartsEmpty) {
  const char* resources = std::getenv("KIVANO_RESOURCES_DIR");
  ASSERT_TRUE(resources && *resources);
  const fs::path photo = fs::path(resources) / "demo-photo.jpg";
  ASSERT_TRUE(fs::exists(photo)) << photo;
  testsupport::TempDir scratch;
  fs::create_directories(scratch / "library");
  fs::copy_file(photo, scratch / "library" / "demo-photo.jpg");
  const std::string data = (scratch / "data").string();
  const auto published = scratch / "published.txt", emptied = scratch / "emptied.txt",
             log = scratch / "log.jsonl";
  // The tour's publishing steps, with the log-in and the photo before them and dumps in between.
  std::string steps = readAll(testsupport::builtResourcesDir() / "tour" / "058-insertion-publish.script");
  ASSERT_FALSE(steps.empty());
  steps = std::regex_replace(steps, std::regex("(expect \"@#Meine Inserate\"\n)"),
                             "$1dump " + published.string() + "\n");
  const std::string script =
      "tab 1\nwait\ntap \"@#Jetzt anmelden\"\nwait\ntap Benutzername\ntype max\ntap Passwort\ntype "
      "max-secret\n"
      "tap login.submit\nwait-for \"@#Title hinzufugen\"\nwait\n"
      // The first thumbnail of the picker's grid lies at the top left on both devices.
      "tap addFirstPicture\nwait\ntap @apps.photos.library\nwait\ntap-at 40 110\nwait\nexpect \"@#Bild %d/%d|1|1\"\n" +
      steps + "dump " + emptied.string() + "\n";
  ASSERT_EQ(
      run(KIVANO_APP_PATH,
          {"--device", GetParam(), "--data-dir", data, "--language", "de", "--no-animations",
           "--script-timeout", "120", "--standin-log", log.string(), "--script", "-"},
          script, scratch.path(), "app", "KIVANO_PHOTO_LIBRARY=" + quote((scratch / "library").string())),
      0)
      << readAll(scratch / "app.err");

  const std::string shown = readAll(published);
  EXPECT_THAT(shown, ::testing::HasSubstr("\"Ihr Inserat ist online\""));
  EXPECT_THAT(shown, ::testing::HasSubstr("Helle Wohnung mit Balkon"));
  const std::string form = readAll(emptied);
  EXPECT_THAT(form, ::testing::HasSubstr("\"Titel hinzufügen\""));
  EXPECT_THAT(form, ::testing::Not(::testing::HasSubstr("Helle Wohnung mit Balkon")));
  EXPECT_THAT(form, ::testing::Not(::testing::HasSubstr("Bild 1/1"))) << "the photo went with the advert";

  // Save, one picture upload, activation, in this order.
  const std::string requests = readAll(log);
  const auto insert = requests.find(R"("path":"advertdetails/insert")");
  const auto pictures = requests.find(R"("path":"pictures")");
  const auto activate = requests.find(R"("path":"advertdetails/activate")");
  ASSERT_NE(insert, std::string::npos) << requests;
  ASSERT_NE(pictures, std::string::npos) << requests;
  ASSERT_NE(activate, std::string::npos) << requests;
  EXPECT_LT(insert, pictures);
  EXPECT_LT(pictures, activate);

  // The gift after it: "Gratis" without an amount, published with no value for the price; then the car.
  std::vector<nlohmann::json> inserts;
  std::istringstream lines(requests);
  for (std::string line; std::getline(lines, line);) {
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_object() && entry.value("path", "") == "advertdetails/insert") inserts.push_back(entry["body"]);
  }
  ASSERT_EQ(inserts.size(), 3u) << requests;
  EXPECT_EQ(inserts[1].value("Title", ""), "Kinderwagen gut erhalten abzugeben");
  EXPECT_EQ(inserts[1]["Attributes"].value("208", ""), "3");
  EXPECT_EQ(inserts[1]["Attributes"].value("207", ""), "15220");
  EXPECT_FALSE(inserts[1]["Attributes"].contains("1")) << inserts[1].dump();
  EXPECT_EQ(inserts[0]["Attributes"].value("37", ""), "3701") << "the balcony switched on";
  EXPECT_EQ(inserts[0].value("CategoryId", 0), 410);
  EXPECT_EQ(inserts[0]["Attributes"].value("36", ""), "2027-03-01T00:00:00")
      << "the day the flat is free from";
  // Last a car, which takes its title like an advert of any other category, with its fuel and colour.
  EXPECT_EQ(inserts[2].value("CategoryId", 0), 113);
  EXPECT_EQ(inserts[2].value("Title", ""), "Audi A4 Avant gepflegt");
  EXPECT_EQ(inserts[2]["Attributes"].value("32", ""), "3202") << inserts[2].dump();
  EXPECT_EQ(inserts[2]["Attributes"].value("34", ""), "3401") << inserts[2].dump();

  // The member's own adverts hold it online (kivano-cli shares the app's log-in on the same folder).
  auto cli = [&](const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data};
    args.insert(args.end(), words.begin(), words.end());
    return run(KIVANO_CLI_PATH, args, input, scratch.path(), "cli");
  };
  ASSERT_EQ(cli({"own"}), 0) << readAll(scratch / "cli.err");
  const std::string own = readAll(scratch / "cli.out");
  EXPECT_THAT(own, ::testing::ContainsRegex("\tHelle Wohnung mit Balkon\tAKTIV"));
  // The back-end holds what the rows showed: the car's fuel and colour, the flat's day.
  std::smatch car, flat;
  ASSERT_TRUE(std::regex_search(own, car, std::regex("(\\d+)\tAudi A4 Avant gepflegt\t"))) << own;
  ASSERT_TRUE(std::regex_search(own, flat, std::regex("(\\d+)\tHelle Wohnung mit Balkon\t"))) << own;
  ASSERT_EQ(cli({"--language", "de", "show", car[1].str()}), 0) << readAll(scratch / "cli.err");
  EXPECT_THAT(readAll(scratch / "cli.out"), ::testing::HasSubstr("\nTreibstoff: Diesel\n"));
  EXPECT_THAT(readAll(scratch / "cli.out"), ::testing::HasSubstr("\nFarbe: Schwarz\n"));
  ASSERT_EQ(cli({"--language", "de", "show", flat[1].str()}), 0) << readAll(scratch / "cli.err");
  EXPECT_THAT(readAll(scratch / "cli.out"), ::testing::HasSubstr("\nVerfügbar ab: 01.03.2027\n"));
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoInsertionPublish, ::testing::Values("phone", "pad"));

}  // namespace
