#include "app/screens/search/SearchScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerSearchScreens(ScreenRegistry& registry) { (void)registry; }

RootScreens::Factory searchRootScreen() { return {}; }

}  // namespace app
