#include "app/screens/detail/DetailScreens.h"

#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/shell/BaseControllerDuties.h"
#include "app/shell/BaseNavigationController.h"

namespace app {

RootScreens::Factory detailRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& environment) -> std::shared_ptr<ui::ViewController> {
    // In a navigation stack of its own, whose bar shows the pane's title.
    return BaseControllerDuties::navigationController(
        *environment, std::make_shared<AdvertDetailViewController>(environment), "AdvertDetailNavigationController",
        "/Detail");
  };
}

}  // namespace app
