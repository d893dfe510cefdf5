#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AccountNotifications.h"
#include "app/shell/BaseViewController.h"
#include "platform/NotificationCenter.h"
#include "tests/support/screen/ScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"

namespace accounttest {

// A screen that asks for the log-in and counts what the log-in screen tells it (closing nothing).
class AskingScreen : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
  void loginViewDidLogin() override { ++didLogin; }
  void loginViewDidClose() override { ++didClose; }
  int didLogin = 0;
  int didClose = 0;
};

// Counts "AccountDidLogInOrLogOutNotification" while alive.
class NotificationCounter {
 public:
  NotificationCounter()
      : token_(platform::NotificationCenter::shared().addObserver(app::kAccountDidLogInOrLogOutNotification, nullptr,
                                                                  [this](const platform::Notification&) { ++count; })) {}
  ~NotificationCounter() { platform::NotificationCenter::shared().removeObserver(token_); }
  NotificationCounter(const NotificationCounter&) = delete;
  NotificationCounter& operator=(const NotificationCounter&) = delete;
  int count = 0;

 private:
  platform::NotificationCenter::Token token_;
};

class AccountScreenTest : public screentest::ScreenTest {
 protected:
  // The tag-manager events named "category-action", in order, as parsed JSON.
  std::vector<nlohmann::json> events(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& push : tagPushes()) {
      auto json = nlohmann::json::parse(push, nullptr, false);
      if (json.is_object() && json.value("event", "") == event) found.push_back(std::move(json));
    }
    return found;
  }
  std::shared_ptr<velmo::VLMember> member() { return context()->currentMember(); }
  // Logs `max` in through the model, as a log-in screen would.
  void logInMax() {
    auto m = member();
    m->setUsername(standin::kMemberMax.username);
    m->setPassword(standin::kMemberMax.password);
    m->asyncLogin();
    settle();
    ASSERT_TRUE(m->isLoggedIn());
  }
  // Every log-in answers with max's profile and these counts.
  void scriptMaxCounts(int activeAdverts, int favorites, int searchJobs) {
    const nlohmann::json profile = {{"Id", 42},
                                    {"Language", "de"},
                                    {"EMail", "max@example.invalid"},
                                    {"LastLogin", "2026-12-13T09:00:00"},
                                    {"RegisteredSince", "2012-05-01T12:00:00"},
                                    {"Roles", "member,smsValidated"},
                                    {"SearchJobsCount", searchJobs},
                                    {"FavoritesCount", favorites},
                                    {"ActiveAdvertsCount", activeAdverts}};
    standin().script("GET", "members", {.body = profile.dump()});
  }
  std::string text(const std::string& key) const { return env()->text(key); }
};

}  // namespace accounttest
