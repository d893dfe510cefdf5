/*
 * Keeps the app's language choice in the standard user defaults as a language code plus a flag
 * saying a choice was made. When the device's first preferred language is supported, it is saved
 * at once; otherwise the selector lets the person pick by index from the settings list. The
 * settings language number and the plural rule are derived from a language code.
 */
#include "app/toolbox/LocalizationHelper.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"

namespace app {

namespace {
bool isBlank(const std::string& text) {
  // An empty text counts as blank too, because all_of is true for no characters.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
}  // namespace

std::int32_t LocalizationHelper::currentSettingsLanguage() {
  auto code = platform::UserDefaults::standard().objectForKey(kPreferredLanguageCodeKey);
  if (code.is_string()) {
    const auto text = code.get<std::string>();
    // A code other than these, or a value that is not a text, falls through to 3, the same as
    // "fr".
    if (text == "de") return 1;
    if (text == "fr") return 3;
    if (text == "it") return 4;
  }
  return 3;
}

bool LocalizationHelper::isLanguageSelectionCompleted() {
  auto& defaults = platform::UserDefaults::standard();
  auto code = defaults.optionalStringForKey(kPreferredLanguageCodeKey);
  // Both the flag and a non-blank code are needed, so a flag left without a code shows the
  // selector again.
  return defaults.boolForKey(kIsLanguageSelectionCompletedKey) && code && !isBlank(*code);
}

bool LocalizationHelper::shouldShowLanguageSelector() {
  const auto device = currentDeviceLanguage();
  const auto supported = supportedLanguages();
  if (std::find(supported.begin(), supported.end(), device) != supported.end()) {
    // Saving here means a supported device language never shows the selector.
    saveSelectedLanguage(device);
    return false;
  }
  return true;
}

bool LocalizationHelper::didSelectLanguageAtIndex(std::size_t index) {
  const auto languages = supportedSettingsLanguages();
  // An index past the list saves "fr".
  return saveSelectedLanguage(index < languages.size() ? languages[index].first : "fr");
}

bool LocalizationHelper::saveSelectedLanguage(const std::string& code) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(kPreferredLanguageCodeKey, code);
  defaults.setBool(kIsLanguageSelectionCompletedKey, true);
  // Written now, once per device: the person was told the choice is saved, and is told when it is not.
  return defaults.synchronize();
}

std::string LocalizationHelper::currentDeviceLanguage() {
  const auto languages = platform::DeviceInfo::preferredLanguages();
  if (languages.empty()) return "";
  const auto& first = languages.front();
  // "fr-CH" gives "fr"; a code without a dash is returned whole, because find gives npos and
  // substr then takes everything.
  return first.substr(0, first.find('-'));
}

std::vector<std::string> LocalizationHelper::supportedLanguages() { return {"de", "fr", "it"}; }

std::vector<std::pair<std::string, std::string>> LocalizationHelper::supportedSettingsLanguages() {
  return {{"de", "Deutsch"}, {"fr", "Français"}, {"it", "Italiano"}};
}

void LocalizationHelper::saveObject(const nlohmann::json& object, const std::string& key) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(key, object);
  // The result of synchronize is not returned here, unlike in saveSelectedLanguage.
  defaults.synchronize();
}

bool LocalizationHelper::countTakesSingular(std::int64_t count, std::string_view languageCode) {
  // French uses the singular for zero: count 0 with "fr" is true, with "de" false.
  return count == 1 || (count == 0 && languageCode == "fr");
}

}  // namespace app
