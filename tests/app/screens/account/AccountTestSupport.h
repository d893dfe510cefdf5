/*
 * Shared fixture for account screen tests: it reads back tag-manager events pushed by screens,
 * scripts the backend's member reply, and counts log-in and log-out announcements. Tests script
 * counts with scriptMaxCounts before logging in, then inspect events, the current member and
 * localized text through the fixture's environment.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/AccountNotifications.h"
#include "app/shell/MemberSession.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/screen/ScreenTest.h"
#include "tests/support/screen/TestDoubles.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"

namespace accounttest {

using screentest::AskingScreen;

// The log-ins and log-outs the environment's member session announces while it lives.
struct NotificationCounter : testsupport::NotificationRecorder<app::AccountDidLogInOrLogOutNotification> {
  // The environment is captured by reference, so it must outlive the counter; the recorder
  // subscribes through the member session with the callback it supplies.
  explicit NotificationCounter(app::ScreenEnvironment& environment)
      : NotificationRecorder([&environment](auto callback) {
          return environment.memberSession().observeLogInOrLogOut(std::move(callback));
        }) {}
};

class AccountScreenTest : public screentest::ScreenTest {
 protected:
  // The tag-manager events named "category-action", in order, as parsed JSON.
  std::vector<nlohmann::json> events(const std::string& event) const {
    std::vector<nlohmann::json> found;
    for (const auto& push : tagPushes()) {
      // Parsing without exceptions turns a push that is not JSON into a discarded value, which
      // fails is_object and is skipped.
      auto json = nlohmann::json::parse(push, nullptr, false);
      // Pushes without an event field default to an empty name and so match only an empty event
      // argument.
      if (json.is_object() && json.value("event", "") == event) found.push_back(std::move(json));
    }
    return found;
  }
  std::shared_ptr<velmo::VLMember> member() { return context()->currentMember(); }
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
    // Every later GET to members answers with this body until scripted again, so rescripting
    // changes the counts seen on the next refresh.
    standin().script("GET", "members", {.body = profile.dump()});
  }
  std::string text(const std::string& key) const { return env()->text(key); }
};

}  // namespace accounttest
