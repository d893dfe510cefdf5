#include "app/screens/detail/DetailScreens.h"

#include "app/shell/ScreenRegistry.h"

namespace app {

void registerDetailScreens(ScreenRegistry& registry) { (void)registry; }

RootScreens::Factory detailRootScreen() { return {}; }

}  // namespace app
