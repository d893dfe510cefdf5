#pragma once

#include <memory>

namespace app {

class GoogleTagManagerConfig;
class NetmetrixConfig;

// The configurations of the two channels that need set-up; each null until set.
struct TrackerConfig {
  std::shared_ptr<NetmetrixConfig> netMetrixConfig;
  std::shared_ptr<GoogleTagManagerConfig> googleTagManagerConfig;
};

}  // namespace app
