// The rate prompt's alert in a phone window (<build>/snapshots/rate-prompt.png).

#include <gtest/gtest.h>

#include "app/services/LocalRatePrompt.h"
#include "app/services/Services.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/support/TestSupport.h"

namespace app {
namespace {

class RatePromptAlertTest : public uitest::UiTest {
 protected:
  // usesUntilPrompt 2 with daysUntilPrompt 0: the second counted use prompts, with no days to
  // wait.
  std::shared_ptr<Services> services() {
    Services::Options options;
    options.configuration.rating.ratingUrl = "https://store.example.test/kivano";
    options.configuration.rating.usesUntilPrompt = 2;
    options.configuration.rating.daysUntilPrompt = 0;
    options.appShortVersion = "3.4";
    options.dataDir = dataDir_.path();
    return std::make_shared<Services>(std::move(options));
  }
  // Gives the Services a fresh data directory for each test.
  testsupport::ScopedDataDir dataDir_;
};

TEST_F(RatePromptAlertTest, EnoughUsesShowTheAlertAndItsAnswerIsKept) {
  auto s = services();
  // The launch counts the first use.
  s->ratePrompt()->appLaunched(true);
  driver->runUntilIdle();
  EXPECT_EQ(driver->visibleAlert(), nullptr) << "one use is not enough";
  // The foreground counts the second use; the alert appears within the half second advanced below.
  s->ratePrompt()->appEnteredForeground(true);
  driver->advance(0.5);
  auto* alert = driver->visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Rate Kivano");
  ASSERT_EQ(alert->numberOfButtons(), 3);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "No, Thanks");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind me later");
  driver->snapshot("rate-prompt");
  // A second chance to prompt while the alert is up shows no second alert.
  s->ratePrompt()->appEnteredForeground(true);
  driver->runUntilIdle();
  // Button 2 is "Remind me later": it stores a reminder date above 0 and leaves the declined flag
  // false.
  EXPECT_TRUE(driver->tapAlertButton(2));
  driver->advance(0.5);
  EXPECT_EQ(driver->visibleAlert(), nullptr);
  EXPECT_GT(platform::UserDefaults::standard().doubleForKey(LocalRatePrompt::kReminderRequestDate), 0);
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(LocalRatePrompt::kDeclined));
}

}  // namespace
}  // namespace app
