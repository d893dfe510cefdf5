#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The insertion screens' storyboard identifiers.
void registerInsertionScreens(ScreenRegistry& registry);
// The second tab's root, the insertion form.
RootScreens::Factory insertionRootScreen();

}  // namespace app
