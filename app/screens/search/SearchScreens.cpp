#include "app/screens/search/SearchScreens.h"

#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/HomeViewController.h"
#include "app/screens/search/SortViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerSearchScreens(ScreenRegistry& registry) {
  registry.add<CategoriesViewController>("SearchStoryboard_iPhone", "CategoriesViewController");
  registry.add<SortViewController>("SearchResultsStoryboard", "SortViewController");
  registry.add<CategoryCountViewController>("SearchResultsStoryboard", "CategoryCountViewController");
}

RootScreens::Factory searchRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<HomeViewController>(env);
  };
}

}  // namespace app
