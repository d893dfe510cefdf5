// Checks the bundle files the build copies next to the databases: the settings pages with the keys
// the debug settings read, the configuration and the device model list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace resourcetests {
namespace {

namespace fs = std::filesystem;

// Parses with exceptions turned off, so a missing or malformed file gives a discarded value
// instead of throwing; callers catch this with their is_object assertions.
nlohmann::json readJson(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  return nlohmann::json::parse(content.str(), nullptr, false);
}

// key -> specifier of a settings page
std::map<std::string, nlohmann::json> specifiersByKey(const nlohmann::json& page) {
  std::map<std::string, nlohmann::json> out;
  // A page that is not an object, or that lacks PreferenceSpecifiers, gives an empty map, so the
  // callers' key lookups fail their count assertions.
  if (!page.is_object() || !page.contains("PreferenceSpecifiers")) return out;
  // Only object specifiers with a string Key are kept; if two share a key, the later one replaces
  // the earlier.
  for (const auto& spec : page["PreferenceSpecifiers"])
    if (spec.is_object() && spec.contains("Key") && spec["Key"].is_string()) out[spec["Key"].get<std::string>()] = spec;
  return out;
}

class BundleFilesTest : public ::testing::Test {
 protected:
  fs::path resources_ = testsupport::builtResourcesDir();
};

// Every listed key must be a non-empty string before the URL checks below call get<std::string>()
// on it.
TEST_F(BundleFilesTest, ConfigurationHasEveryKeyAndNoRealHost) {
  const auto config = readJson(resources_ / "config.json");
  ASSERT_TRUE(config.is_object());
  for (const char* key : {"apiKey", "sharedSecret", "liveBaseUrl", "testBaseUrl", "apiVersion"}) {
    ASSERT_TRUE(config.contains(key) && config[key].is_string()) << key;
    EXPECT_FALSE(config[key].get<std::string>().empty()) << key;
  }
  EXPECT_EQ(config["apiVersion"], "1.0");
  for (const char* key : {"liveBaseUrl", "testBaseUrl"}) {
    const auto url = config[key].get<std::string>();
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_NE(url.find(".example.test/"), std::string::npos) << url;
    EXPECT_EQ(url.substr(url.size() - 4), "/v1/") << url;
  }
  // The two servers must differ, or the server choice on the settings page would offer the same
  // value twice.
  EXPECT_NE(config["liveBaseUrl"], config["testBaseUrl"]);
}

TEST_F(BundleFilesTest, RootPageOffersTheServersWithLiveAsDefault) {
  const auto config = readJson(resources_ / "config.json");
  const auto root = readJson(resources_ / "Settings.bundle" / "Root.json");
  ASSERT_TRUE(root.is_object());
  auto byKey = specifiersByKey(root);

  ASSERT_TRUE(byKey.count("preferredBaseUrl"));
  const auto& server = byKey["preferredBaseUrl"];
  EXPECT_EQ(server["Type"], "PSMultiValueSpecifier");
  EXPECT_EQ(server["DefaultValue"], config["liveBaseUrl"]);
  ASSERT_TRUE(server.contains("Values") && server["Values"].is_array());
  // The values must be exactly live then test, taken from config.json, so the settings page and
  // the configuration cannot drift apart.
  EXPECT_EQ(server["Values"], (nlohmann::json::array({config["liveBaseUrl"], config["testBaseUrl"]})));
  ASSERT_TRUE(server.contains("Titles"));
  // There must be one title for each value the picker offers.
  EXPECT_EQ(server["Titles"].size(), server["Values"].size());

  for (const char* key : {"showTestAdsSwitch", "netMetrixSwitch", "showTextKeys"}) {
    ASSERT_TRUE(byKey.count(key)) << key;
    EXPECT_EQ(byKey[key]["Type"], "PSToggleSwitchSpecifier") << key;
    EXPECT_TRUE(byKey[key]["DefaultValue"].is_boolean()) << key;
  }
  // byKey[] would insert an empty value for a missing key, but the loop above has already asserted
  // that these keys are present.
  EXPECT_EQ(byKey["showTextKeys"]["DefaultValue"], false);
  EXPECT_EQ(byKey["showTestAdsSwitch"]["DefaultValue"], false);

  int childPanes = 0;
  for (const auto& spec : root["PreferenceSpecifiers"]) {
    // value() gives "" when Type is absent, so such specifiers are skipped instead of throwing.
    if (spec.value("Type", "") != "PSChildPaneSpecifier") continue;
    ++childPanes;
    const auto file = spec.value("File", "");
    // File names the child page without its extension, and each one must exist as a .json file
    // beside Root.json.
    EXPECT_TRUE(fs::exists(resources_ / "Settings.bundle" / (file + ".json"))) << file;
  }
  EXPECT_EQ(childPanes, 1);
}

TEST_F(BundleFilesTest, LoggingPageHasTheFourChannelsOff) {
  const auto page = readJson(resources_ / "Settings.bundle" / "Logging.json");
  ASSERT_TRUE(page.is_object());
  auto byKey = specifiersByKey(page);
  for (const char* key : {"logRequestsSwitch", "logTrackingSwitch", "logImagesSwitch", "logPixelTrackingSwitch"}) {
    ASSERT_TRUE(byKey.count(key)) << key;
    EXPECT_EQ(byKey[key]["DefaultValue"], false) << key;
  }
  // A keyed specifier without a default (shown value only) contributes no default.
  bool keyedWithoutDefault = false;
  // The flag becomes true at the first keyed specifier without DefaultValue and stays true, so a
  // page whose keys all carry defaults fails the check.
  for (const auto& [key, spec] : byKey) keyedWithoutDefault = keyedWithoutDefault || !spec.contains("DefaultValue");
  EXPECT_TRUE(keyedWithoutDefault);
}

TEST_F(BundleFilesTest, DeviceModelListMapsThisMachine) {
  const auto models = readJson(resources_ / "iOSDeviceModelMapping.json");
  ASSERT_TRUE(models.is_object());
  // The list must map "x86_64", and every entry must map to a non-empty string; on failure the
  // message names the id that broke the rule.
  ASSERT_TRUE(models.contains("x86_64"));
  for (const auto& [id, name] : models.items()) EXPECT_TRUE(name.is_string() && !name.get<std::string>().empty()) << id;
}

TEST_F(BundleFilesTest, BuiltDatabasesAreInPlace) {
  for (const char* file : {"velmo.sqlite", "textresources.sqlite"})
    EXPECT_TRUE(fs::is_regular_file(resources_ / file)) << file;
  // userdata.sqlite is expected only when the source tree holds resources/sql/userdata.sql, found
  // through the KIVANO_SOURCE_ROOT macro set by the build.
  if (fs::exists(fs::path(KIVANO_SOURCE_ROOT) / "resources" / "sql" / "userdata.sql")) {
    EXPECT_TRUE(fs::is_regular_file(resources_ / "userdata.sqlite"));
  }
}

}  // namespace
}  // namespace resourcetests
