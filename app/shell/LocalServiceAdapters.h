#pragma once

#include <memory>

#include "app/shell/AppServices.h"

namespace app {

class Services;

// The shell's service interfaces over the local services of one process: each adapter forwards to the
// matching object of `services` (which it keeps alive). The ids and tokens the launch hands in are not
// used: the local services carry their own from the "services" block of the configuration. The URL
// cache and the background tasks are not services of theirs and are passed through.
AppServices makeLocalAppServices(std::shared_ptr<Services> services, std::shared_ptr<UrlCache> urlCache,
                                 std::shared_ptr<BackgroundTasks> backgroundTasks);

}  // namespace app
