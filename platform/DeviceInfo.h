#pragma once

#include <string>
#include <vector>

namespace platform {

enum class DeviceFamily { Phone, Pad };

// What the app learns of the device and the running program.
struct DeviceInfo {
  static std::string machineIdentifier();  // uname -m, e.g. "x86_64"
  static std::string systemName();         // e.g. "Linux"
  static std::string systemVersion();      // kernel release
  // From $LANGUAGE (colon list) or else $LANG, as language tags: "de_CH.UTF-8" gives "de-CH".
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::vector<std::string> languages);  // tests and command-line flags
  static DeviceFamily family();
  static void setFamily(DeviceFamily family);
  static bool isPad() { return family() == DeviceFamily::Pad; }
};

struct BundleInfo {
  static std::string identifier();    // keychain service of the device id
  static std::string shortVersion();  // "CFBundleShortVersionString"
  static std::string buildNumber();   // "CFBundleVersion"
  static std::string executableName();
  static std::string displayName();
};

}  // namespace platform
