#include "app/screens/account/AccountScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerAccountScreens(ScreenRegistry& registry) { (void)registry; }

RootScreens::Factory accountRootScreen() { return {}; }

}  // namespace app
