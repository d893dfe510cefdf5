// The search jobs end to end by their tour script, on both devices: the program itself, offscreen, on the
// embedded stand-in with a fresh data folder. max logs in through the member area, opens his jobs and runs
// "Golf Diesel"; the home tab then shows its results, searched with the job's category.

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

class KivanoSearchJobs : public ::testing::TestWithParam<const char*> {};

TEST_P(KivanoSearchJobs, MaxsJobsShowNewestFirstAndGolfDieselRunsOnTheHomeTab) {
  testsupport::TempDir scratch;
  std::string script = readAll(testsupport::builtResourcesDir() / "tour" / "027-search-jobs.script");
  ASSERT_FALSE(script.empty());
  // The tour prints picture paths on standard output, so the script marks where this test dumps.
  const std::string marker = "# dump (the script test asks for the view tree here)";
  int dumps = 0;
  for (auto at = script.find(marker); at != std::string::npos; at = script.find(marker, at), ++dumps)
    script.replace(at, marker.size(), "dump");
  ASSERT_EQ(dumps, 2);
  std::ofstream(scratch / "in.txt") << script;
  const auto log = scratch / "requests.jsonl";
  const std::string command = "env QT_QPA_PLATFORM=offscreen " + quote(KIVANO_APP_PATH) + " --device " + GetParam() +
                              " --data-dir " + quote((scratch / "data").string()) +
                              " --language de --no-animations --script-timeout 120 --standin-log " +
                              quote(log.string()) + " --script - <" + quote((scratch / "in.txt").string()) + " >" +
                              quote((scratch / "out.txt").string()) + " 2>" + quote((scratch / "err.txt").string());
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readAll(scratch / "err.txt");

  // The first dump is the list: "Wohnung Zürich" (the newer) above "Golf Diesel", nothing of anna's.
  const std::string out = readAll(scratch / "out.txt");
  const auto newer = out.find("\"Wohnung Zürich\"");
  const auto older = out.find("\"Golf Diesel\"");
  ASSERT_NE(newer, std::string::npos) << out;
  ASSERT_NE(older, std::string::npos) << out;
  EXPECT_LT(newer, older);
  EXPECT_EQ(out.find("\"Velo\""), std::string::npos);
  // The second dump: the results list on the home tab, which is selected.
  EXPECT_THAT(out, ::testing::HasSubstr("\"Suche verfeinern\""));
  EXPECT_THAT(out, ::testing::ContainsRegex(R"re(item 0 \([^)]*\) "Suche" selected)re"));

  std::ifstream in(log);
  std::vector<nlohmann::json> searches;
  for (std::string line; std::getline(in, line);) {
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.value("method", "") == "POST" && json.value("path", "") == "search")
      searches.push_back(std::move(json));
  }
  ASSERT_FALSE(searches.empty()) << readAll(log);
  EXPECT_EQ(searches.back()["body"].value("CategoryId", 0), 113);
}

INSTANTIATE_TEST_SUITE_P(Devices, KivanoSearchJobs, ::testing::Values("phone", "pad"));

}  // namespace
