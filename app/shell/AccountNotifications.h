#pragma once

#include <cstdint>

namespace app {

// Announced by the member session after every successful log-in (the silent refreshes of the member area
// and the account screen included) and after a log-out; lists that depend on the member reload on it.
struct AccountDidLogInOrLogOutNotification {
  static constexpr const char* kName = "AccountDidLogInOrLogOutNotification";
};

// Announced by the member session after the back-end deleted one of the member's own adverts; a form
// holding that advert lets go of it.
struct OwnAdvertDeletedNotification {
  static constexpr const char* kName = "OwnAdvertDeletedNotification";
  std::int32_t advertId = 0;
};

// Announced by the member session once the "default" list holds one of the member's search jobs' search
// and the search tab is selected: the search tab shows its results.
struct SearchJobExecuteSearchNotification {
  static constexpr const char* kName = "SearchJobExecuteSearchNotification";
};

}  // namespace app
