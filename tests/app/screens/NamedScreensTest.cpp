/*
 * Builds every screen that the app's routes and tab roots make, straight from its constructor with
 * the fixture's screen environment, and checks that each one yields a view. namedScreens holds a
 * static table of NamedScreen entries. Each entry pairs a label with a factory, and most factories
 * are instances of the made template. The single test walks the table in order, builds each
 * screen, and tags any failure with the entry's name so the failing screen can be read from the
 * output.
 */
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/screens/detail/DetailContactSellerViewController.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/feedback/AboutViewController.h"
#include "app/screens/feedback/FeedBackViewController.h"
#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/InsertionCategoryViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/FromToSelectionViewController.h"
#include "app/screens/search/ListSearchJobViewController.h"
#include "app/screens/search/SearchJobDetailViewController.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/SortViewController.h"
#include "platform/ui/ViewController.h"
#include "tests/support/screen/ScreenTest.h"

namespace {

// One table entry. name serves only to label assertion failures, and make turns the environment
// into a fresh screen.
struct NamedScreen {
  std::string name;
  // Returns the screen as its ui::ViewController base, so factories for different screen types
  // share one std::function signature and fit one vector.
  std::function<std::shared_ptr<ui::ViewController>(const app::ScreenEnvironmentPtr&)> make;
};

// The screen made with the environment and an empty value of each further argument its route hands it.
template <class Screen, class... Request>
std::shared_ptr<ui::ViewController> made(const app::ScreenEnvironmentPtr& env) {
  // Request{}... value-initialises each extra argument, so shared_ptr arguments arrive null and
  // weak_ptr arguments arrive expired. With no Request types the call is just
  // make_shared<Screen>(env). For example, made<SortViewController,
  // shared_ptr<VLSearchParameters>, weak_ptr<SortViewDelegate>> calls the constructor with env, a
  // null search and an empty delegate.
  return std::make_shared<Screen>(env, Request{}...);
}

// Every screen the routes and the tab roots make, by the name it is known by.
const std::vector<NamedScreen>& namedScreens() {
  // A function-local static is built once on first use and lives for the rest of the program, so
  // it can be returned by reference. Its order is the order the test builds the screens in. The
  // login entry is a lambda that passes a default LogInRequest explicitly instead of going through
  // made, but the screen still gets env plus an empty request.
  static const std::vector<NamedScreen> all = {
      {"SearchViewController", made<app::SearchViewController>},
      {"CategoriesViewController", made<app::CategoriesViewController>},
      {"AttributeEntriesViewController", made<app::AttributeEntriesViewController>},
      {"FromToSelectionViewController", made<app::FromToSelectionViewController>},
      {"AttributeInputViewController", made<app::AttributeInputViewController>},
      {"FromToFreeTextViewController", made<app::FromToFreeTextViewController, std::shared_ptr<velmo::VLSearchParameters>,
                                           app::FromToFreeTextViewController::RowPtr>},
      {"AdvertSearchResultsViewController", made<app::AdvertSearchResultsViewController>},
      {"AdvertNoSearchResultsViewController", made<app::AdvertNoSearchResultsViewController>},
      {"SortViewController", made<app::SortViewController, std::shared_ptr<velmo::VLSearchParameters>,
                                  std::weak_ptr<app::SortViewDelegate>>},
      {"CategoryCountViewController", made<app::CategoryCountViewController, std::shared_ptr<velmo::VLSearchCounts>,
                                           std::weak_ptr<app::CategoryCountViewDelegate>>},
      {"AdvertListMemberViewController", made<app::AdvertListMemberViewController>},
      {"SearchJobViewController", made<app::SearchJobViewController, std::weak_ptr<app::SearchJobViewDelegate>>},
      {"ListSearchJobViewController", made<app::ListSearchJobViewController>},
      {"SearchJobDetailViewController", made<app::SearchJobDetailViewController, std::shared_ptr<velmo::VLSearchJob>>},
      {"AdvertDetailCollectionViewController", made<app::AdvertDetailCollectionViewController>},
      {"DetailContactSellerViewController", made<app::DetailContactSellerViewController, std::shared_ptr<velmo::VLAdvertDetail>,
                                                 std::weak_ptr<app::DetailContactSellerViewDelegate>>},
      {"DetailContactEmailViewController", made<app::DetailContactEmailViewController>},
      {"FavouritesViewController", made<app::FavouritesViewController>},
      {"NewAdFreeTextViewCtronller", made<app::NewAdFreeTextViewCtronller>},
      {"SingleSelectionViewController", made<app::SingleSelectionViewController>},
      {"InsertionCategoryViewController", made<app::InsertionCategoryViewController>},
      {"AddressViewController", made<app::AddressViewController>},
      {"AreasViewController", made<app::AreasViewController>},
      {"AdvertEditingViewController", made<app::AdvertEditingViewController>},
      {"AdvertViewController", made<app::AdvertViewController>},
      {"MyAdvertsViewController", made<app::MyAdvertsViewController>},
      {"LoginViewController",
       [](const app::ScreenEnvironmentPtr& env) { return std::make_shared<app::LoginViewController>(env, app::LogInRequest{}); }},
      {"AccountViewController", made<app::AccountViewController>},
      {"FeedBackViewController", made<app::FeedBackViewController>},
      {"AboutViewController", made<app::AboutViewController>},
  };
  return all;
}

// Empty fixture that only names the suite; env() and the screen setup come from
// screentest::ScreenTest.
class NamedScreens : public screentest::ScreenTest {};

TEST_F(NamedScreens, EachIsMadeWithTheEnvironmentAndLoadsItsView) {
  for (const auto& screen : namedScreens()) {
    // The test's own reference is dropped at the end of each iteration, so no screen is kept
    // around by the loop while the next is made.
    auto made = screen.make(env());
    // ASSERT stops the whole test at the first null screen, because the view() call below would
    // dereference it; entries after that one are then left unchecked.
    ASSERT_NE(made, nullptr) << screen.name;
    // EXPECT rather than ASSERT, so a screen without a view is reported and the loop still goes on
    // to check the remaining entries.
    EXPECT_NE(made->view(), nullptr) << screen.name;
  }
}

}  // namespace
