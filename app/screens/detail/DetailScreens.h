#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The detail screens' storyboard identifiers.
void registerDetailScreens(ScreenRegistry& registry);
// The tablet's detail pane, in its navigation stack.
RootScreens::Factory detailRootScreen();

}  // namespace app
