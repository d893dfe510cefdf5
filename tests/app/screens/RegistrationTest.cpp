/*
 * Checks that the screen registry filled by registerAllScreens and a fixed table of (storyboard,
 * identifier) pairs match in both directions. The first test asks that each table pair is
 * contained, instantiates into a screen, and that the screen gives a view. The second test asks
 * that every pair the registry lists appears in the table. Together they hold the table and the
 * registrations equal as sets, so adding a registration means adding a table row too. Each test
 * fills its own fresh registry.
 */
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

// Every (storyboard, identifier) the screens are named by.
const std::vector<Pair>& namedScreens() {
  // Static table, built once on first use and returned by reference. The identifiers are the same
  // names NamedScreensTest builds directly, here grouped by the storyboard each is registered
  // under.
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

// Fixture that only names the suite; env() comes from screentest::ScreenTest.
class Registration : public screentest::ScreenTest {};

TEST_F(Registration, EveryNamedScreenOpens) {
  app::ScreenRegistry registry;
  // registerAllScreens must run before any lookup; a freshly constructed registry is used with
  // nothing else added.
  app::registerAllScreens(registry);
  for (const auto& [storyboard, identifier] : namedScreens()) {
    // ASSERT, so instantiate is never reached for a pair the registry lacks; the message names the
    // pair as storyboard/identifier.
    ASSERT_TRUE(registry.contains(storyboard, identifier)) << storyboard << "/" << identifier;
    auto screen = registry.instantiate(storyboard, identifier, env());
    ASSERT_NE(screen, nullptr) << storyboard << "/" << identifier;
    EXPECT_NE(screen->view(), nullptr) << storyboard << "/" << identifier;
  }
}

TEST_F(Registration, NothingIsRegisteredThatNoScreenOpens) {
  app::ScreenRegistry registry;
  app::registerAllScreens(registry);
  // Converting the table to a std::set gives lookup by std::pair ordering; any duplicate rows in
  // the table collapse into one here.
  const std::set<Pair> named(namedScreens().begin(), namedScreens().end());
  // Walks the pairs in whatever order identifiers() yields them. EXPECT keeps going, so every
  // registered pair missing from the table is reported, not only the first.
  for (const auto& pair : registry.identifiers())
    EXPECT_TRUE(named.count(pair)) << pair.first << "/" << pair.second << " is not in the table of named screens";
}

}  // namespace
