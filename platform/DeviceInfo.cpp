/*
 * Answers questions about the machine, the system and the user's languages from uname and the
 * locale environment variables, with two process-wide values, the language override and the device
 * family, guarded by one mutex. preferredLanguages returns the override when one is set and
 * otherwise builds the list from the environment afresh on every call; the bundle values are
 * constants.
 */
#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

namespace platform {

namespace {
std::mutex gMutex;
std::optional<std::vector<std::string>> gLanguages;
DeviceFamily gFamily = DeviceFamily::Phone;

// Cuts the encoding and the modifier, then turns underscores into hyphens: "de_CH.UTF-8@euro"
// becomes "de_CH", then "de-CH".
std::string toTag(std::string locale) {
  if (auto dot = locale.find_first_of(".@"); dot != std::string::npos) locale.resize(dot);
  for (auto& c : locale)
    if (c == '_') c = '-';
  return locale;
}
}  // namespace

// Each call asks uname again; when it fails, the fixed fallback is returned instead.
std::string DeviceInfo::machineIdentifier() {
  utsname u{};
  return ::uname(&u) == 0 ? u.machine : "unknown";
}

std::string DeviceInfo::systemName() {
  utsname u{};
  return ::uname(&u) == 0 ? u.sysname : "Linux";
}

std::string DeviceInfo::systemVersion() {
  utsname u{};
  return ::uname(&u) == 0 ? u.release : "";
}

std::vector<std::string> DeviceInfo::preferredLanguages() {
  {
    std::lock_guard lock(gMutex);
    if (gLanguages) return *gLanguages;
  }
  // Nothing derived here is stored, so a change to the environment shows on the next call.
  std::vector<std::string> out;
  // The C and POSIX locales (with any encoding, "C.UTF-8" included) name no language.
  auto add = [&out](const std::string& locale) {
    const std::string tag = toTag(locale);
    if (!tag.empty() && tag != "C" && tag != "POSIX") out.push_back(tag);
  };
  if (const char* language = std::getenv("LANGUAGE"); language && *language) {
    std::stringstream ss(language);
    std::string item;
    while (std::getline(ss, item, ':')) add(item);
  }
  // Only when LANGUAGE gave no tag, and only the first of these that gives one: with LC_ALL="C"
  // and LANG="fr_FR.UTF-8", LC_ALL adds nothing and LANG gives "fr-FR".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!out.empty()) break;
    if (const char* lang = std::getenv(name); lang && *lang) add(lang);
  }
  if (out.empty()) out.push_back("en");
  return out;
}

// An empty list removes the override, so the environment is read again.
void DeviceInfo::setPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard lock(gMutex);
  if (languages.empty())
    gLanguages.reset();
  else
    gLanguages = std::move(languages);
}

DeviceFamily DeviceInfo::family() {
  std::lock_guard lock(gMutex);
  return gFamily;
}

void DeviceInfo::setFamily(DeviceFamily family) {
  std::lock_guard lock(gMutex);
  gFamily = family;
}

std::string BundleInfo::identifier() { return "ch.kivano.Kivano"; }
std::string BundleInfo::shortVersion() { return KIVANO_VERSION; }
std::string BundleInfo::buildNumber() { return KIVANO_BUILD_NUMBER; }
std::string BundleInfo::executableName() { return "Kivano"; }
std::string BundleInfo::displayName() { return "Kivano"; }

}  // namespace platform
