#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The detail screens' storyboard identifiers.
void registerDetailScreens(ScreenRegistry& registry);
// The tablet's detail pane (empty while it is not built).
RootScreens::Factory detailRootScreen();

}  // namespace app
