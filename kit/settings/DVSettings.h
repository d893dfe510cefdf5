#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kit {

class DVLocalization;

// The debug settings: registers the settings bundle's defaults, writes the application information
// shown on its pages, answers the switches, turns on the text-key mode, and supplies the base URL that
// the API client reads at every request.
//
// The bundle is "Settings.bundle" in the resources folder; each page is "<name>.json" with the list
// "PreferenceSpecifiers" of maps with "Key", "DefaultValue", "Type" and (for "PSChildPaneSpecifier") "File".
class DVSettings {
 public:
  static DVSettings& sharedDebugSettings();

  static bool isLiveServer();  // "preferredBaseUrl" contains the live host (false when unset)
  static bool isShowTestAds();
  static bool isNetMetrixLive();

  void registerDefaultsFromSettingsBundle();
  // Key -> default value of the page and its child pages, leaving out keys the user already set. A
  // missing or unreadable page gives an empty map; page names holding "/" or ".." and child pages that
  // lead back to a page being read are not followed.
  nlohmann::json defaultsFromPlistNamed(const std::string& page) const;

  // Writes "model", "systemNameAndVersion", "appVersion" and "appBuild" and saves the defaults.
  void updateApplicationInfomation();
  std::string appVersion() const;
  std::string appBuild() const;
  // The readable model of the machine identifier from "iOSDeviceModelMapping.json" in the resources
  // folder; the identifier itself when it is not listed.
  std::string machineName() const;

  bool showTextKeys() const;
  // At app start with text keys off: nothing. Otherwise exchanges the localization's text lookup and key
  // echo (a second call undoes the first).
  void showTextkeysWithClass(DVLocalization& localization, bool isAppStart);

  // The logger with no fixed host, Bonjour browsing flag on, local domain off (no viewer unless one was
  // set on DVLogger).
  void configLoggerIfNeeded();

  // The base URL for the next request: "preferredBaseUrl" when it is a usable base URL, else the
  // fallback (the URL the client was set up with), with one log line per distinct bad value.
  static std::string baseURL(const std::string& fallback);
  // The same with the configuration's live URL as fallback.
  static std::string baseURL();
  // Absolute http or https URL with a host, no user information, no blank or control character, no
  // fragment, and a path ending in "/".
  static bool isValidBaseUrl(std::string_view url);
};

}  // namespace kit
