#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/services/RatePrompt.h"
#include "app/services/ServiceConfiguration.h"

namespace platform {
class UserDefaults;
}

namespace app {

// The rate-this-app prompt: counts uses in the user defaults and, once enough uses and days have
// passed, asks with three answers (no, rate, remind me later). Main thread.
class LocalRatePrompt final : public RatePrompt {
 public:
  // Button indexes of the alert.
  static constexpr int kDecline = 0, kRate = 1, kRemindLater = 2;

  struct Delegate {
    std::function<void()> didDeclineToRate, didOptToRate, didOptToRemindLater;
  };
  struct Dependencies {
    ServiceConfiguration::Rating configuration;
    std::string appVersion;
    platform::UserDefaults* defaults = nullptr;  // the standard defaults when null
    std::function<double()> now;                 // seconds since 1970
    std::function<void(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                       std::function<void(int buttonIndex)> answered)>
        showAlert;
    std::function<void(const std::string& category, const std::string& action)> track;
    std::function<bool(const std::string& url)> openUrl;
  };

  explicit LocalRatePrompt(Dependencies dependencies);

  void setDelegate(std::shared_ptr<Delegate> delegate) { delegate_ = delegate; }
  // The rating page is the configuration's rating URL, so the store id is not needed.
  void setAppStoreID(const std::string&) override {}
  void setDebug(bool debug) override { debug_ = debug; }
  // Counts a use (at launch and each return to the foreground); may then show the prompt.
  void appLaunched(bool canPromptForRating) override;
  void appEnteredForeground(bool canPromptForRating) override;
  bool ratingConditionsHaveBeenMet() const;
  // The alert's answer.
  void alertViewDidDismissWithButtonIndex(int buttonIndex);

  static constexpr const char* kFirstUseDate = "kRateFirstUseDate";
  static constexpr const char* kUseCount = "kRateUseCount";
  static constexpr const char* kDeclined = "kRateDeclinedToRate";
  static constexpr const char* kRated = "kRateRatedCurrentVersion";
  static constexpr const char* kReminderRequestDate = "kRateReminderRequestDate";
  static constexpr const char* kCurrentVersion = "kRateCurrentVersion";

 private:
  void incrementUseCount();
  void showIfMet(bool canPrompt);
  platform::UserDefaults& defaults() const;

  Dependencies d_;
  std::weak_ptr<Delegate> delegate_;
  bool debug_ = false;
  bool showing_ = false;
};

}  // namespace app
