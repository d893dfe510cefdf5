/*
 * Backs the app's settings screen with user defaults. Default values are gathered from the JSON
 * pages in Settings.bundle, starting at "Root" and following child panes, then registered. The
 * switches are read back from the defaults, and the device and app details are written into them.
 * baseURL() returns the stored "preferredBaseUrl" when it passes isValidBaseUrl, else a fallback
 * (by default the configuration's liveBaseUrl), logging each distinct rejected value once.
 */
#include "kit/settings/DVSettings.h"

#include <mutex>
#include <set>
#include <nlohmann/json.hpp>

#include "kit/localization/DVLocalization.h"
#include "kit/logging/DVLogger.h"
#include "kit/logging/HTTPLog.h"
#include "kit/settings/DVConfiguration.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"

namespace kit {

namespace {

// A page name becomes a file name under Settings.bundle, so separators, ".." and NUL are refused
// to keep it from naming a file in another folder.
bool isSafePageName(const std::string& page) {
  return !page.empty() && page.find('/') == std::string::npos && page.find('\\') == std::string::npos &&
         page.find("..") == std::string::npos && page.find('\0') == std::string::npos;
}

// A missing or unreadable file gives null; parse without exceptions gives a discarded value on bad
// JSON, also turned into null.
nlohmann::json readPage(const std::string& page) {
  std::string content;
  const auto file = platform::Paths::resourcesDir() / "Settings.bundle" / (page + ".json");
  if (!platform::Paths::readFile(file, content)) return nullptr;
  nlohmann::json json = nlohmann::json::parse(content, nullptr, false);
  return json.is_discarded() ? nlohmann::json(nullptr) : json;
}

// `reading` holds the pages on the current recursion path, so a cycle such as Root -> A -> Root
// stops at the second Root. A page is erased when done, so one reached from two branches is read
// twice. Keys that already have an app value are skipped; when a key appears again, the later
// specifier's value wins.
void collectDefaults(const std::string& page, std::set<std::string>& reading, nlohmann::json& into) {
  if (!isSafePageName(page) || reading.count(page) > 0) return;
  const nlohmann::json json = readPage(page);
  if (!json.is_object()) return;
  const auto specifiers = json.find("PreferenceSpecifiers");
  if (specifiers == json.end() || !specifiers->is_array()) return;
  reading.insert(page);
  auto& defaults = platform::UserDefaults::standard();
  for (const auto& specifier : *specifiers) {
    if (!specifier.is_object()) continue;
    const auto key = specifier.find("Key");
    const auto value = specifier.find("DefaultValue");
    if (key != specifier.end() && key->is_string() && value != specifier.end() &&
        !defaults.hasAppValue(key->get<std::string>())) {
      into[key->get<std::string>()] = *value;
    }
    const auto type = specifier.find("Type");
    const auto file = specifier.find("File");
    if (type != specifier.end() && *type == "PSChildPaneSpecifier" && file != specifier.end() && file->is_string()) {
      collectDefaults(file->get<std::string>(), reading, into);
    }
  }
  reading.erase(page);
}

// Every byte up to 0x20 (space, tab, newline and the other controls) and DEL count; UTF-8 bytes
// from 0x80 up pass.
bool hasControlOrBlank(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::mutex& baseUrlMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

DVSettings& DVSettings::sharedDebugSettings() {
  // The object is never deleted, so it stays usable while static objects are being destroyed.
  static DVSettings* const shared = new DVSettings();
  return *shared;
}

bool DVSettings::isLiveServer() {
  const auto url = platform::UserDefaults::standard().optionalStringForKey("preferredBaseUrl");
  const std::string host = DVConfiguration::current().liveHost();
  // A substring test: true when the stored URL contains the live host anywhere; false when no URL
  // is stored or the host is empty.
  return url && !host.empty() && url->find(host) != std::string::npos;
}

bool DVSettings::isShowTestAds() { return platform::UserDefaults::standard().boolForKey("showTestAdsSwitch"); }

bool DVSettings::isNetMetrixLive() { return platform::UserDefaults::standard().boolForKey("netMetrixSwitch"); }

void DVSettings::registerDefaultsFromSettingsBundle() {
  platform::UserDefaults::standard().registerDefaults(defaultsFromPlistNamed("Root"));
}

nlohmann::json DVSettings::defaultsFromPlistNamed(const std::string& page) const {
  nlohmann::json defaults = nlohmann::json::object();
  std::set<std::string> reading;
  collectDefaults(page, reading, defaults);
  return defaults;
}

void DVSettings::updateApplicationInfomation() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("model", machineName());
  defaults.setString("systemNameAndVersion",
                     platform::DeviceInfo::systemName() + " " + platform::DeviceInfo::systemVersion());
  defaults.setString("appVersion", appVersion());
  defaults.setString("appBuild", appBuild());
  defaults.synchronizeSoon();
}

std::string DVSettings::appVersion() const { return platform::BundleInfo::shortVersion(); }

std::string DVSettings::appBuild() const { return platform::BundleInfo::buildNumber(); }

std::string DVSettings::machineName() const {
  const std::string identifier = platform::DeviceInfo::machineIdentifier();
  std::string content;
  if (!platform::Paths::readFile(platform::Paths::resourcesDir() / "iOSDeviceModelMapping.json", content)) {
    return identifier;
  }
  const nlohmann::json mapping = nlohmann::json::parse(content, nullptr, false);
  if (!mapping.is_object()) return identifier;
  const auto found = mapping.find(identifier);
  return found != mapping.end() && found->is_string() ? found->get<std::string>() : identifier;
}

bool DVSettings::showTextKeys() const { return platform::UserDefaults::standard().boolForKey("showTextKeys"); }

void DVSettings::showTextkeysWithClass(DVLocalization& localization, bool isAppStart) {
  // At app start the lookup is switched only when the showTextKeys setting is on; at any other
  // call it is always switched.
  if (isAppStart && !showTextKeys()) return;
  localization.exchangeTextLookupAndKeyEcho();
}

void DVSettings::configLoggerIfNeeded() { DVLogger::sharedLogger().configLogger(nullptr, std::nullopt, 0, true, false); }

bool DVSettings::isValidBaseUrl(std::string_view url) {
  if (hasControlOrBlank(url)) return false;
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return false;
  }
  if (url.find('#') != std::string_view::npos || url.find('?') != std::string_view::npos) return false;
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;  // no path at all, so none ending in "/"
  const std::string_view authority = rest.substr(0, slash);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  // A bracketed authority skips the port check, since its colons belong to the address.
  if (host.front() != '[') {
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
      const std::string_view port = host.substr(colon + 1);
      if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
      host = host.substr(0, colon);
    }
  }
  if (host.empty()) return false;
  return url.back() == '/';
}

std::string DVSettings::baseURL(const std::string& fallback) {
  const auto stored = platform::UserDefaults::standard().optionalStringForKey("preferredBaseUrl");
  if (stored && isValidBaseUrl(*stored)) return *stored;
  // Log once per distinct bad value, so a wrong setting does not flood the console at every request.
  static std::optional<std::optional<std::string>> lastLogged;
  std::lock_guard lock(baseUrlMutex());
  if (!lastLogged || *lastLogged != stored) {
    lastLogged = stored;
    // The fallback is redacted before it is logged, as it may carry credentials or tokens.
    const std::string shown = HTTPLog::redactUrl(fallback);
    platform::log(stored ? "preferredBaseUrl is not an absolute http(s) URL ending in \"/\"; using " + shown
                         : "preferredBaseUrl is not set; using " + shown);
  }
  return fallback;
}

std::string DVSettings::baseURL() { return baseURL(DVConfiguration::current().liveBaseUrl); }

}  // namespace kit
