#include "app/screens/detail/DetailScreens.h"

#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerDetailScreens(ScreenRegistry& registry) {
  registry.add<AdvertDetailCollectionViewController>("DetailStoryboard", "AdvertDetailCollectionViewController");
  registry.add<DetailContactSellerViewController>("DetailStoryboard", "DetailContactSellerViewController");
  registry.add<DetailContactEmailViewController>("DetailStoryboard", "DetailContactEmailViewController");
}

RootScreens::Factory detailRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& environment) -> std::shared_ptr<ui::ViewController> {
    // In a navigation stack of its own, whose bar shows the pane's title.
    return BaseControllerDuties::navigationController(
        *environment, std::make_shared<AdvertDetailViewController>(environment), "AdvertDetailNavigationController",
        "/Detail");
  };
}

}  // namespace app
