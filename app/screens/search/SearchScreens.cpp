/*
 * Supplies the factory for the first tab's root, which builds a HomeViewController from the
 * environment it is handed.
 */
#include "app/screens/search/SearchScreens.h"

#include "app/screens/search/HomeViewController.h"

namespace app {

RootScreens::Factory searchRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<HomeViewController>(env);
  };
}

}  // namespace app
