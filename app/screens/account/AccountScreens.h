#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The account screens' storyboard identifiers.
void registerAccountScreens(ScreenRegistry& registry);
// The third tab's root, the member-area menu (empty while it is not built).
RootScreens::Factory accountRootScreen();

}  // namespace app
