#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/shell/theme/KivanoTheme.h"
#include "kit/db/DVDatabaseQueue.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"

namespace themetest {

// Every theme test gets a fresh window and the shared localization without a text database, so a text
// reads as its key (which is what the tests check), unless it asks for the shipped texts; the language is
// German unless a test sets another.
class ThemeUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& localization = kit::DVLocalization::sharedLocalization();
    localization.setTextDatabaseProvider([] { return nullptr; });
    setLanguage(kit::Language::German);
    localization.updateTextsDictionary();  // drops the texts an earlier test loaded
    useDevice(ui::Device::phone());
  }
  // The texts of the text database the build ships, in the current language.
  static void useShippedTexts() {
    auto& localization = kit::DVLocalization::sharedLocalization();
    localization.setTextDatabaseProvider([] {
      return kit::DVDatabaseQueue::databaseQueueWithPath(platform::Paths::resourcesDir() / "textresources.sqlite",
                                                         kit::DVDatabaseQueue::OpenMode::ReadOnly);
    });
    localization.updateTextsDictionary();
  }
  void TearDown() override {
    setLanguage(kit::Language::German);
    kit::DVLocalization::sharedLocalization().setTextDatabaseProvider([] { return nullptr; });
    kit::DVLocalization::sharedLocalization().updateTextsDictionary();
    platform::MainQueue::shared().clear();
  }
  void useDevice(const ui::Device& device) {
    platform::MainQueue::shared().clear();
    ui::Application::shared()->setDevice(device);
    driver = std::make_unique<ui::testing::Driver>();
    driver->runUntilIdle();
  }
  static void setLanguage(kit::Language language) {
    kit::DVLocalization::sharedLocalization().setCurrentLanguage(language);
  }
  app::KivanoTheme& theme() { return theme_; }
  ui::Window& window() { return ui::Application::shared()->window(); }

  std::unique_ptr<ui::testing::Driver> driver;
  app::KivanoTheme theme_;
};

}  // namespace themetest
