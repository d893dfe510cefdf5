#pragma once

#include <cstdint>

namespace app {

// Posted after the back-end deleted one of the member's own adverts; a form holding that advert lets go
// of it.
struct OwnAdvertDeletedNotification {
  static constexpr const char* kName = "OwnAdvertDeletedNotification";
  std::int32_t advertId = 0;
};

}  // namespace app
