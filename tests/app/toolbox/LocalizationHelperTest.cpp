#include <gtest/gtest.h>

#include "app/toolbox/LocalizationHelper.h"
#include "platform/DeviceInfo.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

TEST(LocalizationHelper, StoredChoiceGivesTheLanguageNumberWithFrenchForAnythingElse) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(LocalizationHelper::currentSettingsLanguage(), 3) << "nothing stored";
  const struct {
    nlohmann::json stored;
    std::int32_t expected;
  } cases[] = {{"de", 1}, {"fr", 3}, {"it", 4}, {"en", 3}, {"DE", 3}, {nullptr, 3}, {7, 3}};
  for (const auto& c : cases) {
    defaults.setObject(LocalizationHelper::kPreferredLanguageCodeKey, c.stored);
    EXPECT_EQ(LocalizationHelper::currentSettingsLanguage(), c.expected) << c.stored.dump();
  }
}

TEST(LocalizationHelper, SelectionIsCompletedOnlyWithFlagAndNonBlankCode) {
  testsupport::ScopedDataDir data;
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_FALSE(LocalizationHelper::isLanguageSelectionCompleted());
  defaults.setBool(LocalizationHelper::kIsLanguageSelectionCompletedKey, true);
  defaults.setString(LocalizationHelper::kPreferredLanguageCodeKey, "  ");
  EXPECT_FALSE(LocalizationHelper::isLanguageSelectionCompleted());
  LocalizationHelper::didSelectLanguageAtIndex(2);
  EXPECT_TRUE(LocalizationHelper::isLanguageSelectionCompleted());
  EXPECT_EQ(LocalizationHelper::currentSettingsLanguage(), 4);
  LocalizationHelper::didSelectLanguageAtIndex(9);
  EXPECT_EQ(defaults.stringForKey(LocalizationHelper::kPreferredLanguageCodeKey), "fr");
  // Saved at once: a fresh reader of the file sees the choice.
  platform::UserDefaults fresh(defaults.file());
  EXPECT_EQ(fresh.stringForKey(LocalizationHelper::kPreferredLanguageCodeKey), "fr");
}

TEST(LocalizationHelper, SupportedDeviceLanguageIsStoredWithoutAsking) {
  testsupport::ScopedDataDir data;
  platform::DeviceInfo::setPreferredLanguages({"de-CH", "en"});
  EXPECT_FALSE(LocalizationHelper::shouldShowLanguageSelector());
  EXPECT_EQ(LocalizationHelper::currentSettingsLanguage(), 1);
  platform::DeviceInfo::setPreferredLanguages({"es-ES"});
  EXPECT_TRUE(LocalizationHelper::shouldShowLanguageSelector());
  platform::DeviceInfo::setPreferredLanguages({});
}
