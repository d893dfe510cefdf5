#include <gmock/gmock.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/Screens.h"
#include "app/shell/RootScreens.h"
#include "app/shell/ScreenRegistry.h"
#include "platform/ui/ViewController.h"
#include "tests/support/screen/ScreenTest.h"

namespace {

using Pair = std::pair<std::string, std::string>;

// Every (storyboard, identifier) the screens open one another by.
const std::vector<Pair>& namedScreens() {
  static const std::vector<Pair> all = {
      {"SearchStoryboard_iPhone", "SearchViewController"},
      {"SearchStoryboard_iPhone", "CategoriesViewController"},
      {"SearchStoryboard_iPhone", "AttributeEntriesViewController"},
      {"SearchStoryboard_iPhone", "FromToSelectionViewController"},
      {"SearchStoryboard_iPhone", "AttributeInputViewController"},
      {"SearchStoryboard_iPhone", "FromToFreeTextViewController"},
      {"SearchResultsStoryboard", "AdvertSearchResultsViewController"},
      {"SearchResultsStoryboard", "AdvertNoSearchResultsViewController"},
      {"SearchResultsStoryboard", "SortViewController"},
      {"SearchResultsStoryboard", "CategoryCountViewController"},
      {"SearchResultsStoryboard", "AdvertListMemberViewController"},
      {"SearchResultsStoryboard", "SearchJobViewController"},
      {"SearchJobStoryboard", "ListSearchJobViewController"},
      {"SearchJobStoryboard", "SearchJobDetailViewController"},
      {"DetailStoryboard", "AdvertDetailCollectionViewController"},
      {"DetailStoryboard", "DetailContactSellerViewController"},
      {"DetailStoryboard", "DetailContactEmailViewController"},
      {"FavoritesStoryboard", "FavouritesViewController"},
      {"InsertionAdStoryboard", "NewAdFreeTextViewCtronller"},
      {"InsertionAdStoryboard", "SingleSelectionViewController"},
      {"InsertionAdStoryboard", "InsertionCategoryViewController"},
      {"InsertionAdStoryboard", "AddressViewController"},
      {"InsertionAdStoryboard", "AreasViewController"},
      {"InsertionAdStoryboard", "AdvertEditingViewController"},
      {"InsertionAdStoryboard", "AdvertViewController"},
      {"InsertionAdStoryboard", "MyAdvertsViewController"},
      {"AccountStoryboard", "LoginViewController"},
      {"AccountStoryboard", "AccountViewController"},
      {"FeedbackStoryboard", "FeedBackViewController"},
      {"AboutStoryboard", "AboutViewController"},
  };
  return all;
}

// Screens not built yet: this list shrinks to nothing as the screen areas are built.
const std::set<Pair>& notBuiltYet() {
  static const std::set<Pair> pending = [] {
    std::set<Pair> all(namedScreens().begin(), namedScreens().end());
    for (const Pair& built : std::initializer_list<Pair>{
             {"AccountStoryboard", "LoginViewController"},
             {"AccountStoryboard", "AccountViewController"},
             {"SearchResultsStoryboard", "AdvertSearchResultsViewController"},
             {"SearchResultsStoryboard", "AdvertNoSearchResultsViewController"},
             {"SearchResultsStoryboard", "AdvertListMemberViewController"},
             {"SearchResultsStoryboard", "SortViewController"},
             {"SearchResultsStoryboard", "CategoryCountViewController"},
             {"InsertionAdStoryboard", "MyAdvertsViewController"},
             {"InsertionAdStoryboard", "AdvertEditingViewController"},
             {"SearchStoryboard_iPhone", "SearchViewController"},
             {"SearchStoryboard_iPhone", "CategoriesViewController"},
             {"SearchStoryboard_iPhone", "AttributeEntriesViewController"},
             {"SearchStoryboard_iPhone", "FromToSelectionViewController"},
             {"SearchStoryboard_iPhone", "FromToFreeTextViewController"},
             {"SearchStoryboard_iPhone", "AttributeInputViewController"},
             {"FeedbackStoryboard", "FeedBackViewController"},
             {"AboutStoryboard", "AboutViewController"},
             {"DetailStoryboard", "AdvertDetailCollectionViewController"},
             {"DetailStoryboard", "DetailContactSellerViewController"},
             {"DetailStoryboard", "DetailContactEmailViewController"},
             {"InsertionAdStoryboard", "NewAdFreeTextViewCtronller"},
             {"InsertionAdStoryboard", "SingleSelectionViewController"},
             {"InsertionAdStoryboard", "InsertionCategoryViewController"},
             {"SearchResultsStoryboard", "SearchJobViewController"},
             {"SearchJobStoryboard", "ListSearchJobViewController"},
             {"SearchJobStoryboard", "SearchJobDetailViewController"},
             {"InsertionAdStoryboard", "AddressViewController"},
             {"InsertionAdStoryboard", "AreasViewController"},
             {"FavoritesStoryboard", "FavouritesViewController"},
         })
      all.erase(built);
    return all;
  }();
  return pending;
}

class Registration : public screentest::ScreenTest {};

TEST_F(Registration, EveryNamedScreenOpensOrIsListedAsNotBuiltYet) {
  app::ScreenRegistry registry;
  app::registerAllScreens(registry);
  for (const auto& [storyboard, identifier] : namedScreens()) {
    const bool pending = notBuiltYet().count({storyboard, identifier}) > 0;
    EXPECT_EQ(registry.contains(storyboard, identifier), !pending) << storyboard << "/" << identifier;
    if (pending) continue;
    auto screen = registry.instantiate(storyboard, identifier, env());
    ASSERT_NE(screen, nullptr) << storyboard << "/" << identifier;
    EXPECT_NE(screen->view(), nullptr) << storyboard << "/" << identifier;
  }
}

TEST_F(Registration, NothingIsRegisteredThatNoScreenOpens) {
  app::ScreenRegistry registry;
  app::registerAllScreens(registry);
  const std::set<Pair> named(namedScreens().begin(), namedScreens().end());
  for (const auto& pair : registry.identifiers())
    EXPECT_TRUE(named.count(pair)) << pair.first << "/" << pair.second << " is not in the table of named screens";
}

}  // namespace
