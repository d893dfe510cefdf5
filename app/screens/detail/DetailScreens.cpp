#include "app/screens/detail/DetailScreens.h"

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerDetailScreens(ScreenRegistry& registry) {
  registry.add<AdvertDetailCollectionViewController>("DetailStoryboard", "AdvertDetailCollectionViewController");
  registry.add<DetailContactSellerViewController>("DetailStoryboard", "DetailContactSellerViewController");
  registry.add<DetailContactEmailViewController>("DetailStoryboard", "DetailContactEmailViewController");
}

RootScreens::Factory detailRootScreen() { return {}; }

}  // namespace app
