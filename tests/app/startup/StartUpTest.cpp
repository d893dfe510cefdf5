/*
 * Tests two start-up routines: deleting the device's copied resource databases when the stored
 * resource-files version differs from the running build, and reading which back-end base URL a
 * data folder's preferences chose. The first runs one parameterized case per kind of launch
 * against a scoped data folder and the standard user defaults. The second writes a preferences
 * file into a fresh temporary folder for each stored value and checks what chosenBaseUrl returns
 * for that folder.
 */
#include "app/startup/StartUp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

// One launch: the version stored beforehand, and whether the two resource databases are expected
// to be gone afterwards.
struct VersionCase {
  const char* name;
  std::optional<std::string> stored;  // under "AppResourceFilesVersion"; nullopt: first launch
  bool deletes;
};

// Each case gets its own data folder in dir_; touch writes a small file there, so whether it still
// exists after the call shows whether it was deleted.
class DeleteOldResourcesTest : public ::testing::TestWithParam<VersionCase> {
 protected:
  void touch(const char* name) { std::ofstream(dir_.path() / name) << "old"; }
  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }
  testsupport::ScopedDataDir dir_;
};

TEST_P(DeleteOldResourcesTest, DeletesTheDeviceCopiesOnlyWhenAnotherBuildWasStored) {
  const auto& c = GetParam();
  auto& defaults = platform::UserDefaults::standard();
  // With nullopt nothing is written, so the key is absent, as on a first launch.
  if (c.stored) defaults.setString("AppResourceFilesVersion", *c.stored);
  // userdata.sqlite is made alongside the two resource files to show that the deletion stops at
  // the resource copies.
  for (const char* name : {"textresources.sqlite", "velmo.sqlite", "userdata.sqlite"}) touch(name);

  app::deleteOldAppResourceFilesIfNeeded();

  EXPECT_EQ(exists("textresources.sqlite"), !c.deletes);
  EXPECT_EQ(exists("velmo.sqlite"), !c.deletes);
  EXPECT_TRUE(exists("userdata.sqlite"));  // the user's cache and histories are never touched here
  // In every case, the first launch included, the call leaves the running build number stored, so
  // the next launch counts as the same build.
  EXPECT_EQ(defaults.stringForKey("AppResourceFilesVersion"), platform::BundleInfo::buildNumber());
}

INSTANTIATE_TEST_SUITE_P(Launches, DeleteOldResourcesTest,
                         ::testing::Values(VersionCase{"FirstLaunch", std::nullopt, false},
                                           VersionCase{"SameBuild", platform::BundleInfo::buildNumber(), false},
                                           VersionCase{"OtherBuild", "0-older", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The back-end a data folder chose before: a real one stays chosen; a loopback one was an embedded
// stand-in's (its port is gone), so the programs start their own again.
TEST(ChosenBaseUrl, OnlyAStoredUsableUrlOfAnotherMachineCounts) {
  // Each pair is a stored preferredBaseUrl and the expected result; loopback hosts in IPv4, name
  // and IPv6 form all give nullopt.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://api-test.kivano.example.test/v1/", "https://api-test.kivano.example.test/v1/"},
      {"http://10.0.0.5:8080/v1/", "http://10.0.0.5:8080/v1/"},
      {"http://127.0.0.1:40123/v1/", std::nullopt},
      {"http://localhost:40123/v1/", std::nullopt},
      {"http://[::1]:40123/v1/", std::nullopt},
      {"not a url", std::nullopt},
      {"https://api.kivano.example.test/v1", std::nullopt},  // no "/" at the end: not usable
  };
  for (const auto& [stored, expected] : cases) {
    testsupport::TempDir folder;
    platform::UserDefaults preferences(folder / "preferences.json");
    // The value is written and synchronized to disk before the read, since chosenBaseUrl is given
    // only the folder's path.
    preferences.setString("preferredBaseUrl", stored);
    ASSERT_TRUE(preferences.synchronize());
    EXPECT_EQ(app::chosenBaseUrl(folder.path()), expected) << stored;
  }
  testsupport::TempDir empty;
  EXPECT_EQ(app::chosenBaseUrl(empty.path()), std::nullopt) << "nothing stored";
}

}  // namespace
