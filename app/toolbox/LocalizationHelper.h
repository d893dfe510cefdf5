#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace app {

// The app language (German, French or Italian) chosen on first start and kept in the user defaults.
class LocalizationHelper {
 public:
  static constexpr const char* kPreferredLanguageCodeKey = "preferredLanguageCode";
  static constexpr const char* kIsLanguageSelectionCompletedKey = "isLanguageSelectionCompleted";

  // The localization language number of the stored choice: "de" 1, "fr" 3, "it" 4; 3 otherwise.
  static std::int32_t currentSettingsLanguage();
  // A choice is stored: the flag is set and the code is not blank.
  static bool isLanguageSelectionCompleted();
  // Stores a supported device language and answers false; true when the device language is another one.
  static bool shouldShowLanguageSelector();
  // Stores the code at that position of supportedSettingsLanguages(); "fr" past the end. False when the
  // choice could not be written (the next start asks again).
  static bool didSelectLanguageAtIndex(std::size_t index);
  // Stores the code and the completion flag, written at once; false when the write failed.
  static bool saveSelectedLanguage(const std::string& code);
  // The first preferred language cut at the first "-".
  static std::string currentDeviceLanguage();
  static std::vector<std::string> supportedLanguages();
  static std::vector<std::pair<std::string, std::string>> supportedSettingsLanguages();
  // Stores the value under the key and saves the defaults at once.
  static void saveObject(const nlohmann::json& object, const std::string& key);
  // Whether a noun after the count takes the singular: for one, and in French ("fr") for nought too
  // ("0 résultat", "0 Treffer", "0 risultati").
  static bool countTakesSingular(std::int64_t count, std::string_view languageCode);
};

}  // namespace app
