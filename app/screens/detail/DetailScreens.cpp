#include "app/screens/detail/DetailScreens.h"

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerDetailScreens(ScreenRegistry& registry) {
  registry.add<AdvertDetailCollectionViewController>("DetailStoryboard", "AdvertDetailCollectionViewController");
}

RootScreens::Factory detailRootScreen() { return {}; }

}  // namespace app
