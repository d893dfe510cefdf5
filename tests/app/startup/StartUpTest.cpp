#include "app/startup/StartUp.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

struct VersionCase {
  const char* name;
  std::optional<std::string> stored;  // under "AppResourceFilesVersion"; nullopt: first launch
  bool deletes;
};

class DeleteOldResourcesTest : public ::testing::TestWithParam<VersionCase> {
 protected:
  void touch(const char* name) { std::ofstream(dir_.path() / name) << "old"; }
  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }
  testsupport::ScopedDataDir dir_;
};

TEST_P(DeleteOldResourcesTest, DeletesTheDeviceCopiesOnlyWhenAnotherBuildWasStored) {
  const auto& c = GetParam();
  auto& defaults = platform::UserDefaults::standard();
  if (c.stored) defaults.setString("AppResourceFilesVersion", *c.stored);
  for (const char* name : {"textresources.sqlite", "velmo.sqlite", "userdata.sqlite"}) touch(name);

  app::deleteOldAppResourceFilesIfNeeded();

  EXPECT_EQ(exists("textresources.sqlite"), !c.deletes);
  EXPECT_EQ(exists("velmo.sqlite"), !c.deletes);
  EXPECT_TRUE(exists("userdata.sqlite"));  // the user's cache and histories are never touched here
  EXPECT_EQ(defaults.stringForKey("AppResourceFilesVersion"), platform::BundleInfo::buildNumber());
}

INSTANTIATE_TEST_SUITE_P(Launches, DeleteOldResourcesTest,
                         ::testing::Values(VersionCase{"FirstLaunch", std::nullopt, false},
                                           VersionCase{"SameBuild", platform::BundleInfo::buildNumber(), false},
                                           VersionCase{"OtherBuild", "0-older", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
