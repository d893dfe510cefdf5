#include "app/screens/insertion/InsertionScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerInsertionScreens(ScreenRegistry& registry) { (void)registry; }

RootScreens::Factory insertionRootScreen() { return {}; }

}  // namespace app
