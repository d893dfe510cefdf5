#pragma once

#include "app/shell/RootScreens.h"

namespace app {

// The tablet's detail pane, in its navigation stack.
RootScreens::Factory detailRootScreen();

}  // namespace app
