#pragma once

#include <memory>

#include "app/screens/routes/Routes.h"

namespace app {

class ScreenEnvironment;

// The routes of the app's screens: each makes its screen with the environment, hands it the request and
// shows it. The one place that knows every area. Main thread.
std::shared_ptr<Routes> makeAppRoutes(ScreenEnvironment& environment);

}  // namespace app
