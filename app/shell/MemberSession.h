#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/AccountNotifications.h"
#include "kit/operations/Observation.h"
#include "platform/CallbackList.h"

namespace velmo {
class VLMember;
}

namespace app {

// The member's session as the screens follow it. The screens log the member in, refresh it and log it
// out through here; each log-in that succeeds (a silent refresh too) and each log-out is announced to the
// subscribers, so that lists that depend on the member reload. What a screen shows while a log-in runs
// it observes on the member itself. The screens that delete one of the member's adverts or run one of
// the member's search jobs announce it here to the screens that depend on it. One per screen
// environment. Main thread.
class MemberSession {
 public:
  // `currentMember` gives the member of the moment (null while there is no model context yet).
  explicit MemberSession(std::function<std::shared_ptr<velmo::VLMember>()> currentMember);
  ~MemberSession();
  MemberSession(const MemberSession&) = delete;
  MemberSession& operator=(const MemberSession&) = delete;

  // Called after every successful log-in, refresh and log-out, until the token goes.
  [[nodiscard]] platform::Subscription observeLogInOrLogOut(
      std::function<void(const AccountDidLogInOrLogOutNotification&)> callback);

  // Logs the current member in with these credentials; announced when the back-end accepts them.
  void logIn(const std::string& username, const std::string& password);
  // Logs the current member in again with what it holds (the silent refresh); a log-in already running
  // is joined, and announced once.
  void refresh();
  // Logs the current member out and announces it. False when the device could not write the log-out (the
  // member is gone from memory for this run all the same; the next start finishes it).
  bool logOut();

  // One of the member's own adverts was deleted on the back-end.
  [[nodiscard]] platform::Subscription observeOwnAdvertDeleted(
      std::function<void(const OwnAdvertDeletedNotification&)> callback);
  void ownAdvertDeleted(std::int32_t advertId);
  // One of the member's search jobs was run: its search is the "default" list's now.
  [[nodiscard]] platform::Subscription observeSearchJobRun(
      std::function<void(const SearchJobExecuteSearchNotification&)> callback);
  void searchJobRun();

 private:
  void startLogIn(const std::shared_ptr<velmo::VLMember>& member);

  // Shared with the log-in's callbacks, which hold it weakly: the member may report after the session went.
  struct State {
    platform::CallbackList<AccountDidLogInOrLogOutNotification> logInsAndOuts;
    kit::Observation logIn;
  };

  std::function<std::shared_ptr<velmo::VLMember>()> currentMember_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  platform::CallbackList<OwnAdvertDeletedNotification> ownAdvertsDeleted_;
  platform::CallbackList<SearchJobExecuteSearchNotification> searchJobsRun_;
};

}  // namespace app
