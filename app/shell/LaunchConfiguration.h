#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The identifiers and tokens of the outside services the launch configures, read from the "services"
// block of the configuration file (the one place the services' keys live; placeholders in
// resources/config.json), and the facts of the app and its device from the "app" block. Never compiled
// in, never logged.
struct LaunchConfiguration {
  std::string abTestingToken;           // ends in "~" and the service's project number
  std::string attributionAppToken;
  std::string attributionEnvironment = "production";  // "sandbox" only for a test deployment
  int attributionLogLevel = 3;          // 1 verbose ... 6 assert; verbose only for a test deployment
  std::string appStoreId;
  std::string userTestRecorderToken;
  std::string conversionId;
  std::string conversionLabelPad;
  std::string conversionLabelPhone;
  std::string updateCheckAppId;
  std::string crashReporterApiKey;
  std::string facebookAppId;

  // The marketplace's own mail domain ("" checks none): the feedback form refuses addresses on it.
  std::string ownMailDomain;
  // The device facts the feedback's user agent names.
  std::string bundleIdentifier = "ch.kivano.Kivano";
  std::string deviceModelPhone = "iPhone";
  std::string deviceModelPad = "iPad";
  std::string systemVersion = "7.1";

  // The A/B-testing project number: what follows the last "~" of its token ("" without one).
  std::string abTestingProjectId() const;

  // Missing keys read as their defaults; nothing when the file cannot be read or is not a JSON object.
  static std::optional<LaunchConfiguration> load(const std::filesystem::path& file);
};

}  // namespace app
