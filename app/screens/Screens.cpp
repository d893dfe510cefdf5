/*
 * Builds the screens' shared environment and collects the root-screen factories of the four areas.
 */
#include "app/screens/Screens.h"

#include "app/screens/AppRoutes.h"
#include "app/screens/account/AccountScreens.h"
#include "app/screens/detail/DetailScreens.h"
#include "app/screens/insertion/InsertionScreens.h"
#include "app/screens/search/SearchScreens.h"
#include "app/shell/RootScreens.h"

namespace app {

std::shared_ptr<ScreenEnvironment> makeScreenEnvironment(ScreenEnvironment::Parts parts) {
  // Parts that bring their own routes factory keep it.
  if (!parts.makeRoutes) parts.makeRoutes = makeAppRoutes;
  return std::make_shared<ScreenEnvironment>(std::move(parts));
}

RootScreens rootScreens() {
  RootScreens screens;
  screens.home = searchRootScreen();
  screens.insertion = insertionRootScreen();
  screens.myArea = accountRootScreen();
  screens.detail = detailRootScreen();
  return screens;
}

}  // namespace app
