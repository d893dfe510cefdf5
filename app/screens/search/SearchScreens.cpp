#include "app/screens/search/SearchScreens.h"

#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/FromToSelectionViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/HomeViewController.h"
#include "app/screens/search/ListSearchJobViewController.h"
#include "app/screens/search/SearchJobDetailViewController.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/SortViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerSearchScreens(ScreenRegistry& registry) {
  registry.add<AdvertSearchResultsViewController>("SearchResultsStoryboard", "AdvertSearchResultsViewController");
  registry.add<AdvertNoSearchResultsViewController>("SearchResultsStoryboard", "AdvertNoSearchResultsViewController");
  registry.add<AdvertListMemberViewController>("SearchResultsStoryboard", "AdvertListMemberViewController");
  registry.add<SearchViewController>("SearchStoryboard_iPhone", "SearchViewController");
  registry.add<CategoriesViewController>("SearchStoryboard_iPhone", "CategoriesViewController");
  registry.add<AttributeEntriesViewController>("SearchStoryboard_iPhone", "AttributeEntriesViewController");
  registry.add<FromToSelectionViewController>("SearchStoryboard_iPhone", "FromToSelectionViewController");
  registry.add<FromToFreeTextViewController>("SearchStoryboard_iPhone", "FromToFreeTextViewController");
  registry.add<AttributeInputViewController>("SearchStoryboard_iPhone", "AttributeInputViewController");
  registry.add<SortViewController>("SearchResultsStoryboard", "SortViewController");
  registry.add<CategoryCountViewController>("SearchResultsStoryboard", "CategoryCountViewController");
  registry.add<SearchJobViewController>("SearchResultsStoryboard", "SearchJobViewController");
  registry.add<ListSearchJobViewController>("SearchJobStoryboard", "ListSearchJobViewController");
  registry.add<SearchJobDetailViewController>("SearchJobStoryboard", "SearchJobDetailViewController");
}

RootScreens::Factory searchRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<HomeViewController>(env);
  };
}

}  // namespace app
