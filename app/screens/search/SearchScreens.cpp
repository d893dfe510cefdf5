#include "app/screens/search/SearchScreens.h"

#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerSearchScreens(ScreenRegistry& registry) {
  registry.add<AdvertSearchResultsViewController>("SearchResultsStoryboard", "AdvertSearchResultsViewController");
  registry.add<AdvertNoSearchResultsViewController>("SearchResultsStoryboard", "AdvertNoSearchResultsViewController");
  registry.add<SearchViewController>("SearchStoryboard_iPhone", "SearchViewController");
}

RootScreens::Factory searchRootScreen() { return {}; }

}  // namespace app
