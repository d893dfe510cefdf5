/*
 * Tracks log-ins and log-outs of the current member and fans out three kinds of notification to
 * subscribers. Log-in and refresh share startLogIn, which observes the member's log-in operation
 * through a State object held by shared pointer. The callbacks hold State weakly, so a report
 * arriving after the session is destroyed does nothing. Only a successful log-in announces, while
 * log-out announces unconditionally. Advert deletion and search-job runs are plain broadcasts.
 */
#include "app/shell/MemberSession.h"

#include "platform/ThreadCheck.h"
#include "velmo/models/member/VLMember.h"

namespace app {

MemberSession::MemberSession(std::function<std::shared_ptr<velmo::VLMember>()> currentMember)
    : currentMember_(std::move(currentMember)) {}

MemberSession::~MemberSession() = default;

platform::Subscription MemberSession::observeLogInOrLogOut(
    std::function<void(const AccountDidLogInOrLogOutNotification&)> callback) {
  return state_->logInsAndOuts.subscribe(std::move(callback));
}

void MemberSession::logIn(const std::string& username, const std::string& password) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto member = currentMember_();
  // Without a model context nothing is attempted and nothing is announced.
  if (!member) return;
  member->setUsername(username);
  // Held in memory until the back-end accepts it; only then does it reach the keychain.
  member->setPassword(password);
  startLogIn(member);
}

void MemberSession::refresh() {
  KIVANO_ASSERT_MAIN_THREAD();
  if (auto member = currentMember_()) startLogIn(member);
}

void MemberSession::startLogIn(const std::shared_ptr<velmo::VLMember>& member) {
  using Member = velmo::VLMember;
  // One observer at a time, whoever asked, so a joined log-in is announced once; it ends with the log-in.
  std::weak_ptr<State> weak = state_;
  // Drops the finished observation and hands back the state, or null once the session is gone, so
  // the callbacks can tell whether to announce.
  auto done = [weak] {
    auto state = weak.lock();
    if (state) state->logIn.reset();
    return state;
  };
  // Assigning replaces the observation from any earlier call, so only the latest log-in is
  // observed.
  state_->logIn = kit::Observation::observe(
      member, &Member::addObserverForLoginOperation, &Member::removeObserverForLoginOperation,
      kit::ObserverCallbacks{.success =
                                 [done](const auto&, std::int32_t) {
                                   // Only success announces, and failure and cancellation just end
                                   // the observation.
                                   if (auto state = done()) state->logInsAndOuts.notify({});
                                 },
                             .failure = [done](const auto&, std::int32_t, const kit::DVOptionalError&) { done(); },
                             .cancellation = [done] { done(); }});
  // Starting after the observer is attached means an immediate report is not missed.
  member->asyncLogin();
}

bool MemberSession::logOut() {
  KIVANO_ASSERT_MAIN_THREAD();
  auto member = currentMember_();
  // With no member there is nothing to write, which counts as success.
  const bool written = !member || member->logout();
  // The announcement is made even when the write failed, because the member is logged out in
  // memory regardless.
  state_->logInsAndOuts.notify({});
  return written;
}

platform::Subscription MemberSession::observeOwnAdvertDeleted(
    std::function<void(const OwnAdvertDeletedNotification&)> callback) {
  return ownAdvertsDeleted_.subscribe(std::move(callback));
}

// Subscribers receive the deleted advert's id.
void MemberSession::ownAdvertDeleted(std::int32_t advertId) { ownAdvertsDeleted_.notify({.advertId = advertId}); }

platform::Subscription MemberSession::observeSearchJobRun(
    std::function<void(const SearchJobExecuteSearchNotification&)> callback) {
  return searchJobsRun_.subscribe(std::move(callback));
}

void MemberSession::searchJobRun() { searchJobsRun_.notify({}); }

}  // namespace app
