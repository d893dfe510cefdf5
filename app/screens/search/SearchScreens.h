#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The search screens' storyboard identifiers.
void registerSearchScreens(ScreenRegistry& registry);
// The first tab's root, the home screen.
RootScreens::Factory searchRootScreen();

}  // namespace app
