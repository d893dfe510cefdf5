#pragma once

#include "app/shell/RootScreens.h"

namespace app {

// The first tab's root, the home screen.
RootScreens::Factory searchRootScreen();

}  // namespace app
