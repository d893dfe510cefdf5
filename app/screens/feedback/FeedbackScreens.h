#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The feedback screens' storyboard identifiers.
void registerFeedbackScreens(ScreenRegistry& registry);

}  // namespace app
