/*
 * Tests how the language choice is kept in user defaults and read back. currentSettingsLanguage
 * maps the stored code to a number: de 1, fr 3, it 4, and anything else 3.
 * isLanguageSelectionCompleted needs both the completed flag and a non-blank code. Choosing a
 * language, or a supported device language, writes the code at once, so a fresh UserDefaults on
 * the same file already sees it. Each test, and each device case, gets its own data directory so
 * stored values never carry over.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/toolbox/LocalizationHelper.h"
#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

TEST(LocalizationHelper, StoredChoiceGivesTheLanguageNumberWithFrenchForAnythingElse) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  // With a fresh data directory nothing is stored, so the number falls back to French, 3.
  EXPECT_EQ(app::LocalizationHelper::currentSettingsLanguage(), 3) << "nothing stored";
  const struct {
    nlohmann::json stored;
    std::int32_t expected;
  } cases[] = {{"de", 1}, {"fr", 3}, {"it", 4}, {"en", 3}, {"DE", 3}, {nullptr, 3}, {7, 3}};
  for (const auto& c : cases) {
    defaults.setObject(app::LocalizationHelper::kPreferredLanguageCodeKey, c.stored);
    EXPECT_EQ(app::LocalizationHelper::currentSettingsLanguage(), c.expected) << c.stored.dump();
  }
}

TEST(LocalizationHelper, SelectionIsCompletedOnlyWithFlagAndNonBlankCode) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_FALSE(app::LocalizationHelper::isLanguageSelectionCompleted());
  defaults.setBool(app::LocalizationHelper::kIsLanguageSelectionCompletedKey, true);
  // A code of only spaces counts as blank, so the flag alone is not enough.
  defaults.setString(app::LocalizationHelper::kPreferredLanguageCodeKey, "  ");
  EXPECT_FALSE(app::LocalizationHelper::isLanguageSelectionCompleted());
  // Index 2 stores the Italian code, which the language number 4 below shows.
  app::LocalizationHelper::didSelectLanguageAtIndex(2);
  EXPECT_TRUE(app::LocalizationHelper::isLanguageSelectionCompleted());
  EXPECT_EQ(app::LocalizationHelper::currentSettingsLanguage(), 4);
  // An index past the known languages stores "fr", the same fallback as an unknown stored code.
  app::LocalizationHelper::didSelectLanguageAtIndex(9);
  EXPECT_EQ(defaults.stringForKey(app::LocalizationHelper::kPreferredLanguageCodeKey), "fr");
  // Saved at once: a fresh reader of the file sees the choice.
  platform::UserDefaults fresh(defaults.file());
  EXPECT_EQ(fresh.stringForKey(app::LocalizationHelper::kPreferredLanguageCodeKey), "fr");
}

TEST(LocalizationHelper, SupportedDeviceLanguageIsStoredWithoutAsking) {
  const struct {
    std::vector<std::string> device;
    bool asks;
    std::optional<std::string> stored;
  } cases[] = {{{"de-CH", "en"}, false, "de"}, {{"it"}, false, "it"}, {{"fr-CH"}, false, "fr"},
               {{"en", "de-CH"}, true, std::nullopt}, {{"es-ES"}, true, std::nullopt}, {{}, true, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.empty() ? std::string("(none)") : c.device.front());
    // Inside the loop, so a code stored by one case cannot make the next case stop asking.
    testsupport::ScopedDataDir data;
    platform::DeviceInfo::setPreferredLanguages(c.device);
    EXPECT_EQ(app::LocalizationHelper::shouldShowLanguageSelector(), c.asks);
    EXPECT_EQ(platform::UserDefaults::standard().optionalStringForKey(app::LocalizationHelper::kPreferredLanguageCodeKey),
              c.stored);
    EXPECT_EQ(app::LocalizationHelper::isLanguageSelectionCompleted(), !c.asks);
  }
  // Resets the device languages so later tests do not inherit the last case's list.
  platform::DeviceInfo::setPreferredLanguages({});
}

TEST(LocalizationHelper, SaveObjectStoresAtOnce) {
  testsupport::ScopedDataDir data;
  // The value comes first and the key second; the check reads key "k" and expects "x" from a fresh
  // reader of the file.
  app::LocalizationHelper::saveObject("x", "k");
  EXPECT_EQ(platform::UserDefaults(platform::UserDefaults::standard().file()).objectForKey("k"), "x");
}
