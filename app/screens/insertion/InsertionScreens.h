#pragma once

#include "app/shell/RootScreens.h"

namespace app {

// The second tab's root, the insertion form.
RootScreens::Factory insertionRootScreen();

}  // namespace app
