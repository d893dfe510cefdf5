#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The account screens' storyboard identifiers.
void registerAccountScreens(ScreenRegistry& registry);
// The third tab's root, the member-area menu.
RootScreens::Factory accountRootScreen();

}  // namespace app
