#pragma once

namespace app {

// Posted with no sender after every successful log-in (the silent refreshes of the member area and the
// account screen included) and after a log-out; lists that depend on the member reload on it.
struct AccountDidLogInOrLogOutNotification {
  static constexpr const char* kName = "AccountDidLogInOrLogOutNotification";
};

}  // namespace app
