#include "app/screens/insertion/InsertionScreens.h"

#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerInsertionScreens(ScreenRegistry& registry) {
  // Own adverts.
  registry.add<MyAdvertsViewController>("InsertionAdStoryboard", "MyAdvertsViewController");
  registry.add<AdvertEditingViewController>("InsertionAdStoryboard", "AdvertEditingViewController");
}

RootScreens::Factory insertionRootScreen() { return {}; }

}  // namespace app
