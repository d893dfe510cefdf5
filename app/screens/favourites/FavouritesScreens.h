#pragma once

#include "app/shell/RootScreens.h"

namespace app {

class ScreenRegistry;

// The favourites screens' storyboard identifiers.
void registerFavouritesScreens(ScreenRegistry& registry);

}  // namespace app
