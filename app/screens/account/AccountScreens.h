#pragma once

#include "app/shell/RootScreens.h"

namespace app {

// The third tab's root, the member-area menu.
RootScreens::Factory accountRootScreen();

}  // namespace app
