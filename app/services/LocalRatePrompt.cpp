/*
 * Decides when to show a rate-this-app alert from counters kept in user defaults, and records the
 * answer. Each launch or return to the foreground counts a use. showIfMet then shows the alert
 * once the configured days, uses and reminder delay have passed and the user has neither declined
 * nor rated. The answer callback writes the result back and tells the weakly held delegate. Clock,
 * alert, tracking and URL opening all come in as optional dependencies.
 */
#include "app/services/LocalRatePrompt.h"

#include "platform/UserDefaults.h"

namespace app {
namespace {

// Seconds in a day, turning the configuration's day counts into the clock's seconds.
constexpr double kDay = 86400;
constexpr const char* kCategory = "app_Interaction_PI-Static";

}  // namespace

LocalRatePrompt::LocalRatePrompt(Dependencies dependencies) : d_(std::move(dependencies)) {}

platform::UserDefaults& LocalRatePrompt::defaults() const {
  return d_.defaults ? *d_.defaults : platform::UserDefaults::standard();
}

void LocalRatePrompt::incrementUseCount() {
  auto& defaults = this->defaults();
  // Without a clock, every time is 0.
  const double now = d_.now ? d_.now() : 0;
  // A new version starts counting anew.
  if (defaults.stringForKey(kCurrentVersion) != d_.appVersion) {
    defaults.setString(kCurrentVersion, d_.appVersion);
    defaults.setDouble(kFirstUseDate, now);
    defaults.setInteger(kUseCount, 1);
    defaults.setBool(kDeclined, false);
    defaults.setBool(kRated, false);
    defaults.setDouble(kReminderRequestDate, 0);
  } else {
    // A first-use date that was never set is filled in now.
    if (defaults.doubleForKey(kFirstUseDate) <= 0) defaults.setDouble(kFirstUseDate, now);
    defaults.setInteger(kUseCount, defaults.integerForKey(kUseCount) + 1);
  }
  defaults.synchronizeSoon();
}

bool LocalRatePrompt::ratingConditionsHaveBeenMet() const {
  if (debug_) return true;
  const auto& defaults = this->defaults();
  const double now = d_.now ? d_.now() : 0;
  const auto& c = d_.configuration;
  if (defaults.boolForKey(kDeclined) || defaults.boolForKey(kRated)) return false;
  // With 3 days until the prompt, for example, 259200 seconds must separate the first use from
  // now.
  if (now - defaults.doubleForKey(kFirstUseDate) < c.daysUntilPrompt * kDay) return false;
  if (defaults.integerForKey(kUseCount) < c.usesUntilPrompt) return false;
  const double reminder = defaults.doubleForKey(kReminderRequestDate);
  // A reminder date of 0 means no reminder was asked for; otherwise the reminder delay must also
  // have passed since it.
  return reminder <= 0 || now - reminder >= c.daysBeforeReminding * kDay;
}

void LocalRatePrompt::showIfMet(bool canPrompt) {
  // showing_ keeps a second alert from opening while one is up; only the answer clears it.
  if (!canPrompt || showing_ || !d_.showAlert || !ratingConditionsHaveBeenMet()) return;
  showing_ = true;
  d_.showAlert("Rate Kivano",
               "If you enjoy using Kivano, would you mind taking a moment to rate it? It won't take more than a "
               "minute. Thanks for your support!",
               {"No, Thanks", "Rate Kivano", "Remind me later"},
               [this](int index) { alertViewDidDismissWithButtonIndex(index); });
}

void LocalRatePrompt::appLaunched(bool canPromptForRating) {
  incrementUseCount();
  showIfMet(canPromptForRating);
}

void LocalRatePrompt::appEnteredForeground(bool canPromptForRating) {
  incrementUseCount();
  showIfMet(canPromptForRating);
}

void LocalRatePrompt::alertViewDidDismissWithButtonIndex(int buttonIndex) {
  // Cleared before the switch, so any answer, even an unknown index, lets the prompt show again.
  showing_ = false;
  auto& defaults = this->defaults();
  // A delegate that no longer exists is not told.
  const auto delegate = delegate_.lock();
  switch (buttonIndex) {
    case kDecline:
      if (d_.track) d_.track(kCategory, "Ratenudge_No");
      defaults.setBool(kDeclined, true);
      defaults.synchronizeSoon();
      if (delegate && delegate->didDeclineToRate) delegate->didDeclineToRate();
      break;
    case kRate:
      if (d_.track) d_.track(kCategory, "Ratenudge_Yes");
      defaults.setBool(kRated, true);
      defaults.synchronizeSoon();
      // The rating page opens only when both an opener and a rating URL are configured.
      if (d_.openUrl && !d_.configuration.ratingUrl.empty()) d_.openUrl(d_.configuration.ratingUrl);
      if (delegate && delegate->didOptToRate) delegate->didOptToRate();
      break;
    case kRemindLater:
      if (d_.track) d_.track(kCategory, "Ratenudge_Maybe");
      // The reminder is timed from now; without a clock it is stored as 0, which the conditions
      // read as no reminder at all.
      defaults.setDouble(kReminderRequestDate, d_.now ? d_.now() : 0);
      defaults.synchronizeSoon();
      if (delegate && delegate->didOptToRemindLater) delegate->didOptToRemindLater();
      break;
    default:
      break;
  }
}

}  // namespace app
