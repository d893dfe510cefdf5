// The screens that several screens open, each opened from every one of its real openers by taps, on the
// app's own routes: what the opened screen shows and what it sends.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/detail/AdvertDetailCollectionViewCell.h"
#include "app/screens/detail/AdvertDetailCollectionViewController.h"
#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/tablet/AdvertDetailCollectionViewCell_iPad.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/favourites/FavouritesViewController.h"
#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/AdvertEditingButtonsCell.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/screens/common/AdvertListCollectionViewCell.h"
#include "app/screens/search/AdvertListMemberViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/HeaderSearchResultsView.h"
#include "app/screens/search/HomeViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "app/shell/AppState.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/manager/VLAdvertManager.h"
#include "velmo/models/masterdata/Pair.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::CategoriesViewController;
using app::SearchViewController;

constexpr int kMax = 42;
// The stand-in's advert of seller77, who has three adverts.
constexpr int kSellersAdvert = 4001;
// Item count the seller's list must reach before the tests go on, and the number its title must
// show, for example "3 Treffer".
constexpr int kSellersAdverts = 3;

// Shared fixture for the route tests. It lays out the app's tab screens, keeps each one in a
// member, and offers helpers that tap rows by their shown names and read what the forms hold. Any
// call to usePad must come before showApp, because showApp reads pad_ to decide whether to make
// the detail pane.
class Routes : public accounttest::AccountScreenTest {
 protected:
  // The app's column of tabs (home, insertion, member area) at the root, on the tablet beside the real
  // detail pane, as the app lays them out.
  void showApp() {
    home_ = make<app::HomeViewController>();
    form_ = make<app::NewAdViewController>();
    menu_ = make<app::MyKivanoViewController>();
    // pane_ stays null on the phone, so showTabs gets no detail screen there.
    if (pad_) pane_ = make<app::AdvertDetailViewController>();
    tabs_ = showTabs({.search = home_, .insertion = form_, .memberArea = menu_, .detail = pane_});
    // initAllData is called only after showTabs has placed the screens, and settleAll then runs
    // what it started to completion before any test taps.
    home_->initAllData();
    settleAll();
  }
  // Sets the flag that showApp, moreListings and shownLogIn read, and switches the driver to the
  // tablet device; call it before showApp.
  void usePad() {
    pad_ = true;
    useDevice(ui::Device::pad());
  }

  // Builds a failure message from the stack's screens, bottom to top, followed by any presented
  // controller. typeid on the dereferenced pointer gives each screen's dynamic type; the name text
  // is implementation-defined.
  static std::string describe(ui::NavigationController& stack) {
    std::string out;
    for (const auto& c : stack.viewControllers()) out += std::string(typeid(*c).name()) + " ";
    if (auto* p = stack.presentedViewController()) out += " presented:" + std::string(typeid(*p).name());
    return out;
  }
  // These dereference navigationController() unchecked, so they need showApp to have placed each
  // screen inside a stack.
  ui::NavigationController& homeStack() { return *home_->navigationController(); }
  ui::NavigationController& formStack() { return *form_->navigationController(); }
  ui::NavigationController& menuStack() { return *menu_->navigationController(); }
  template <class Screen>
  Screen* topOf(ui::NavigationController& stack) {
    // Null when the top screen is not a Screen. Tests turn that into a failed ASSERT_NE instead of
    // a crash.
    return dynamic_cast<Screen*>(stack.topViewController());
  }

  // Taps the row of a category browser level that shows `name` ("Alle" for the All row).
  void tapCategory(CategoriesViewController& level, const std::string& name) {
    // A null category stands for the All row and takes the localised apps.all text; a category
    // without a name reads as an empty string.
    auto nameOf = [&](const CategoriesViewController::CategoryPtr& c) {
      return c ? c->name().value_or("") : env()->text("apps.all");
    };
    // With exactly two sections, section 0 reads topCategories() and section 1 reads categories().
    // With any other count, every section reads categories().
    const int sections = level.tableView()->numberOfSections();
    for (int section = 0; section < sections; ++section) {
      const auto& list = sections == 2 && section == 0 ? level.topCategories() : level.categories();
      for (std::size_t row = 0; row < list.size(); ++row) {
        const bool allRow = !list[row];
        if ((allRow ? env()->text("apps.all") : nameOf(list[row])) != name) continue;
        // Returns after the first match, so a name shown in both sections is tapped only in the
        // first section. tapRow reports whether the tap could be made.
        ASSERT_TRUE(driver().tapRow(*level.tableView(), {section, static_cast<int>(row)})) << name;
        settleAll();
        return;
      }
    }
    // Reached only when no row in any section carries the name. FAIL returns from this helper
    // alone, so callers follow up with ASSERTs on what opened.
    FAIL() << "no row " << name;
  }
  // Reads only categories(), so on a two-section level the rows of the top section are left out;
  // null entries give the All text.
  std::vector<std::string> rowNames(const CategoriesViewController& level) {
    std::vector<std::string> names;
    for (const auto& c : level.categories()) names.push_back(c ? c->name().value_or("") : env()->text("apps.all"));
    return names;
  }
  static std::vector<int> pathIds(const SearchViewController& form) {
    std::vector<int> ids;
    // Nulls become 0. For example, the form opened from the home row for category 410 reads {16,
    // 410, 0}.
    for (const auto& c : form.categoriesHierarchy()) ids.push_back(c ? c->id() : 0);
    return ids;
  }

  // A results list as a home keyword search pushes it, then its refine button: the search form it
  // opened (nulls when none showed), the form's stack (a modal on the phone, a popup on the tablet) and
  // the list.
  struct RefineForm {
    // Null when the refine button presented nothing.
    ui::NavigationController* stack = nullptr;
    // Root screen of that stack, cast to a search form; null if the root is not one.
    SearchViewController* form = nullptr;
    std::shared_ptr<app::AdvertSearchResultsViewController> results{};
  };
  // Needs showApp first. Pushes a fresh results list onto the home stack without animation, taps
  // its header's search button, and collects whatever stack the list then presents.
  RefineForm openRefineForm() {
    auto results = make<app::AdvertSearchResultsViewController>();
    // Set before the push, so the origin is already in place when the list appears and when its
    // button is tapped.
    results->listIsOpenedFromScreen = app::ListOpenedFromHomeKeyword;
    homeStack().pushViewController(results, false);
    settleAll();
    driver().tap(results->headerSearchResultView()->btnSearch());
    settleAll();
    RefineForm opened;
    opened.stack = presentedStack(*results);
    // front() is called only on a found stack, which is taken to hold at least its root screen.
    if (opened.stack) opened.form = dynamic_cast<SearchViewController*>(opened.stack->viewControllers().front().get());
    // Returned so callers can check that the home stack's top is still this same list.
    opened.results = std::move(results);
    return opened;
  }

  // ---- the insertion form ----

  // max logged in, the app shown with the insertion tab selected: the form's rows.
  void showFormForMax() {
    // logIn comes before showApp, so the member is logged in when the tabs are made. Index 1 is
    // the insertion tab, following the order of the fields passed to showTabs.
    logIn();
    showApp();
    tabs_->setSelectedIndex(1);
    settleAll();
  }
  // Scans every section and row of the form's layout and returns the first path whose automation
  // title, computed from the pair's type and path, equals identifier. Returns nullopt when none
  // matches, for example the price row once the price type is free.
  std::optional<ui::IndexPath> formRow(const std::string& identifier) const {
    for (int s = 0; s < static_cast<int>(form_->layout().size()); ++s)
      for (int r = 0; r < static_cast<int>(form_->layout()[static_cast<size_t>(s)].size()); ++r) {
        const ui::IndexPath path{s, r};
        if (form_->titleForAutomation(form_->pairAtIndexPath(path)->type(), path) == identifier) return path;
      }
    return std::nullopt;
  }
  // The form's row, brought into view and tapped; then what it opened has settled.
  void tapFormRow(const std::string& identifier) {
    const auto path = formRow(identifier);
    ASSERT_TRUE(path.has_value()) << "no row " << identifier;
    // The row is scrolled to the middle without animation and settled before the tap, so that a
    // row outside the visible area has a cell to tap.
    form_->tableView().scrollToRow(*path, ui::TableViewScrollPosition::Middle, false);
    settle();
    ASSERT_TRUE(driver().tapRow(form_->tableView(), *path)) << identifier;
    settleAll();
  }
  static ui::Rect frameInWindow(ui::ViewController& screen) {
    // A null target view converts the bounds to window coordinates, so the placement of two
    // screens can be compared directly.
    return screen.view()->convertRect(screen.view()->bounds(), nullptr);
  }
  // The value a form row shows ("<none>" without the row).
  std::string formValue(const std::string& identifier) const {
    const auto path = formRow(identifier);
    if (!path) return "<none>";
    return valueOf(form_->pairAtIndexPath(*path));
  }
  static std::string valueOf(const std::shared_ptr<velmo::Pair>& pair) {
    // A null pair gives an empty std::any. The pointer form of any_cast then returns null instead
    // of throwing, so a null pair or a non-string value reads as an empty string.
    const std::any value = pair ? pair->value() : std::any();
    const auto* text = std::any_cast<std::string>(&value);
    return text ? *text : std::string();
  }
  // The search of the results list, which the insertion form's pickers leave alone.
  std::shared_ptr<velmo::VLSearchParameters> usersSearch() {
    // The client's results-list parameters; tests read them before and after a pick to show the
    // pick did not reach them.
    return context().client()->advertDetailList()->searchParameters();
  }
  static std::vector<int> andIds(const std::shared_ptr<velmo::VLSearchParameters>& search, int attributeId) {
    std::vector<int> ids;
    // Collects the ids of the entries selected in and-mode for the attribute with that id, in the
    // order the filter returns them. For example, picking entry 3002 under attribute 30 reads
    // {3002}.
    for (const auto& entry : search->attributeFilter()->selectedAndAttributeEntriesForAttribute(
             velmo::VLAttribute::getById(attributeId)))
      ids.push_back(entry->id());
    return ids;
  }
  template <class Picker>
  void tapTitled(Picker& picker, const std::string& title) {
    for (int row = 0; row < picker.rowCount(); ++row) {
      if (picker.titleForRow(row) != title) continue;
      picker.tableView().scrollToRow({0, row}, ui::TableViewScrollPosition::Middle, false);
      settle();
      ASSERT_TRUE(driver().tapRow(picker.tableView(), {0, row})) << title;
      settleAll();
      return;
    }
    // Like tapCategory, this FAIL ends only the helper; the caller's later ASSERTs catch the
    // screen that did not open.
    FAIL() << "no row " << title;
  }

  // The stand-in's search requests carrying that member id.
  std::size_t searchesForMember(int memberId) const {
    std::size_t count = 0;
    for (const auto& request : requestsTo("POST", "search")) {
      // Passing false turns off exceptions, so a body that is not JSON parses to a discarded
      // value, which is_object rejects. A body with no MemberId reads 0 and never matches a real
      // id.
      const auto body = nlohmann::json::parse(request.body, nullptr, false);
      if (body.is_object() && body.value("MemberId", 0) == memberId) ++count;
    }
    return count;
  }
  int heldItems(ui::CollectionView& view) {
    int items = 0;
    // Sums the items of all sections, as the collection view's data source reports them.
    for (int section = 0; section < view.numberOfSections(); ++section) items += view.numberOfItems(section);
    return items;
  }

  // Set only by usePad; read by showApp, openList, moreListings and shownLogIn.
  bool pad_ = false;
  std::shared_ptr<app::HomeViewController> home_;
  std::shared_ptr<app::NewAdViewController> form_;
  std::shared_ptr<app::MyKivanoViewController> menu_;
  // The tab bar returned by showTabs. The tests use index 1 for the insertion tab and index 2 for
  // the member area.
  std::shared_ptr<ui::TabBarController> tabs_;
  // Null on the phone, where showApp makes no pane.
  std::shared_ptr<app::AdvertDetailViewController> pane_;
};

// ---- the category browser: browse mode from the home screen, pick mode from the search form ----

struct BrowserCase {
  // Used both as the test-name suffix and in snapshot names, so phone and pad runs and images stay
  // apart.
  const char* name;
  bool pad;
};

class CategoryBrowserRoute : public Routes, public ::testing::WithParamInterface<BrowserCase> {
 protected:
  // usePad runs before showApp, so the pad case gets its detail pane.
  void SetUp() override {
    Routes::SetUp();
    if (GetParam().pad) usePad();
    showApp();
  }
};

TEST_P(CategoryBrowserRoute, FromTheHomeScreenBrowsesAndSearchesALeaf) {
  // Row 4 of the home table's first section opens the category browser at its top level, as the
  // next asserts check.
  ASSERT_TRUE(driver().tapRow(*home_->tableView(), {0, 4}));
  settleAll();
  auto* root = topOf<CategoriesViewController>(homeStack());
  ASSERT_NE(root, nullptr);
  // drillDownDisabled false marks browse mode, where a tap on a category that has children opens
  // its level instead of picking it.
  EXPECT_FALSE(root->drillDownDisabled);
  EXPECT_EQ(root->category, nullptr);
  tapCategory(*root, "Immobilien");
  auto* level = topOf<CategoriesViewController>(homeStack());
  ASSERT_NE(level, nullptr) << describe(homeStack());
  ASSERT_NE(level->category, nullptr) << describe(homeStack());
  EXPECT_EQ(level->category->id(), 16) << "a category with children opens its level";
  // Opening levels sends no search. That is why exactly one search request is expected after the
  // leaf below.
  EXPECT_TRUE(requestsTo("POST", "search").empty());
  driver().snapshot(std::string("routes-browser-home-") + GetParam().name);

  tapCategory(*level, "Mieten");
  level = topOf<CategoriesViewController>(homeStack());
  ASSERT_NE(level, nullptr) << describe(homeStack());
  ASSERT_NE(level->category, nullptr);
  EXPECT_EQ(level->category->id(), 410);
  EXPECT_TRUE(requestsTo("POST", "search").empty());
  // A leaf searches its category in the results list.
  tapCategory(*level, "Wohnungen");
  auto* results = topOf<app::AdvertSearchResultsViewController>(homeStack());
  ASSERT_NE(results, nullptr) << describe(homeStack());
  const auto searches = requestsTo("POST", "search");
  ASSERT_EQ(searches.size(), 1u);
  // Parsed without exceptions; a malformed body fails is_object and the message shows the raw
  // text.
  const auto body = nlohmann::json::parse(searches[0].body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << searches[0].body;
  // value() falls back to 0 when CategoryId is missing. Both the request and the client's stored
  // parameters must carry 4101, so the pushed list and the saved search agree.
  EXPECT_EQ(body.value("CategoryId", 0), 4101) << searches[0].body;
  EXPECT_EQ(context().client()->advertDetailList()->searchParameters()->categoryId(), 4101);
  driver().snapshot(std::string("routes-browser-home-leaf-") + GetParam().name);
}

TEST_P(CategoryBrowserRoute, TheMenuFormsOpenLevelRowPicksAChildAndReturnsToTheForm) {
  ASSERT_TRUE(driver().tapRow(*home_->tableView(), {0, 0}));  // to rent (410)
  settleAll();
  auto* form = topOf<SearchViewController>(homeStack());
  ASSERT_NE(form, nullptr);
  // The form opened by the menu row already carries category 410 under 16, with the level below
  // still open (0).
  ASSERT_EQ(pathIds(*form), (std::vector<int>{16, 410, 0}));
  // Baseline count, so that only the searches the pick itself might send are measured.
  const auto before = requestsTo("POST", "search").size();
  // Menu mode hides the top level: the open-level row is row 1.
  ASSERT_TRUE(driver().tapRow(form->tableView(), {0, 1}));
  settleAll();
  auto* browser = topOf<CategoriesViewController>(homeStack());
  ASSERT_NE(browser, nullptr) << describe(homeStack());
  // drillDownDisabled true marks pick mode: tapping a row picks it and goes back, instead of
  // opening a deeper level.
  EXPECT_TRUE(browser->drillDownDisabled);
  // rowNames lists categories() only, with the All row first.
  EXPECT_EQ(rowNames(*browser), (std::vector<std::string>{"Alle", "Wohnungen", "Häuser"}));
  driver().snapshot(std::string("routes-browser-form-menu-") + GetParam().name);
  tapCategory(*browser, "Wohnungen");
  ASSERT_EQ(topOf<SearchViewController>(homeStack()), form) << "back in the form";
  // The pick fills the open last level, turning {16, 410, 0} into {16, 410, 4101}.
  EXPECT_EQ(pathIds(*form), (std::vector<int>{16, 410, 4101}));
  EXPECT_EQ(requestsTo("POST", "search").size(), before) << "a pick sends no search";
  driver().snapshot(std::string("routes-browser-form-menu-picked-") + GetParam().name);
}

TEST_P(CategoryBrowserRoute, TheRefineFormsFirstRowPicksATopCategoryAtOnceAndStaysInTheForm) {
  auto search = context().client()->advertDetailList()->searchParameters();
  // The results list's search is cleared to just the keyword and saved together with the list
  // before the refine form opens, so the form starts from that saved state.
  search->clear();
  search->setSearchText("gut");
  search->save();
  context().client()->advertDetailList()->save();
  // The results list of a home keyword search, then its refine button.
  const auto [modal, form, results] = openRefineForm();
  ASSERT_NE(modal, nullptr);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isRefineSearch());
  const auto before = requestsTo("POST", "search").size();
  ASSERT_TRUE(driver().tapRow(form->tableView(), {0, 0}));  // "in allen Rubriken"
  settleAll();
  auto* browser = topOf<CategoriesViewController>(*modal);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->drillDownDisabled);
  EXPECT_EQ(browser->category, nullptr) << "the top level";
  tapCategory(*browser, "Immobilien");
  ASSERT_EQ(topOf<SearchViewController>(*modal), form) << "picked at once, back in the form " << describe(*modal);
  // A top-level pick leaves {16, 0}: the chosen category followed by an open level. The keyword
  // survives the pick.
  EXPECT_EQ(pathIds(*form), (std::vector<int>{16, 0}));
  EXPECT_EQ(form->searchParameters()->searchText().value_or(""), "gut");
  EXPECT_EQ(requestsTo("POST", "search").size(), before) << "a pick sends no search";
  driver().snapshot(std::string("routes-browser-form-refine-") + GetParam().name);
}

// The name lambda supplies the suffix, as in
// Devices/CategoryBrowserRoute.FromTheHomeScreenBrowsesAndSearchesALeaf/phone.
INSTANTIATE_TEST_SUITE_P(Devices, CategoryBrowserRoute,
                         ::testing::Values(BrowserCase{"phone", false}, BrowserCase{"pad", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the seller's list: from the advert pager (phone) and the detail pane (tablet) of each list ----

enum class SellerOpener { ResultsPager, FavouritesPager, ResultsPane, FavouritesPane };

// opener selects the list (results or favourites), and pad selects pager or pane: openList taps
// into the pager only on the phone.
struct SellerCase {
  const char* name;
  SellerOpener opener;
  bool pad;
};

class SellerListRoute : public Routes, public ::testing::WithParamInterface<SellerCase> {
 protected:
  void SetUp() override {
    Routes::SetUp();
    // Unlike the browser fixture, SetUp does not show the app. openList does, because the
    // favourites openers must log in and add the favourite first.
    if (GetParam().pad) usePad();
  }

  // seller77's advert as max's only favourite; max logged in.
  void favouriteOfMax() {
    logIn();
    // Clearing first makes the added advert the only favourite, so the favourites list shows it as
    // item 0.
    standin().store().removeAllFavorites(kMax);
    auto advert = velmo::VLAdvertDetail::advertDetailWithId(velmo::AdvertId(kSellersAdvert));
    ASSERT_NE(advert, nullptr);
    // The advert's details are fetched and settled before it is added, so the addition starts from
    // a loaded advert.
    advert->asyncGetAdvertDetail();
    settle();
    ASSERT_NE(context()->advertDetailFavoriteList()->asyncAddToFavorites(velmo::AdvertId(kSellersAdvert)), nullptr);
    settle();
  }

  // The list that shows seller77's advert first, opened by taps; its stack.
  ui::NavigationController& openList() {
    const auto opener = GetParam().opener;
    if (opener == SellerOpener::FavouritesPager || opener == SellerOpener::FavouritesPane) {
      favouriteOfMax();
      showApp();
      // Index 2 is the member area, whose menu holds the favourites row.
      tabs_->setSelectedIndex(2);
      settleAll();
      EXPECT_TRUE(driver().tapRow(menu_->tableView(), {0, 1}));  // "Favoriten"
      settleAll();
      auto* favourites = topOf<app::FavouritesViewController>(menuStack());
      // EXPECT, not ASSERT, because gtest's ASSERT cannot return a value from a function returning
      // a reference. A null here makes the test fail later on the missing more-listings view.
      EXPECT_NE(favourites, nullptr);
      // On the phone the first item is tapped to push the advert pager. On the tablet the tap is
      // left out and moreListings waits for the pane instead.
      if (favourites && !pad_) {
        driver().tapItem(favourites->collectionView(), ui::IndexPath::forItem(0, 0));
        settleAll();
      }
      return menuStack();
    }
    showApp();
    driver().type(*home_->txtKeyword(), "Testinserat 1 ");
    // The results openers search from home by keyword; the pushed results list is read from the
    // home stack below.
    driver().tap(*home_->btnSearch());
    settleAll();
    auto* results = topOf<app::AdvertSearchResultsViewController>(homeStack());
    EXPECT_NE(results, nullptr);
    if (results && !pad_) {
      driver().tapItem(results->collectionView(), ui::IndexPath::forItem(0, 0));
      settleAll();
    }
    return homeStack();
  }

  app::DetailMoreListingView* moreListings(ui::NavigationController& stack) {
    // Returns only a view that already holds an advert, taken from the pane on the tablet or from
    // the pushed pager on the phone; returns null when no view is found.
    if (pad_) {
      // The list selects its first advert into the pane shortly after its page is in, and the pane
      // lays out the advert's page once the advert's details are fetched.
      app::DetailMoreListingView* more = nullptr;
      // pumpUntil repeats the settle-and-search until the view has an advert. If it gives up, the
      // last view found (possibly without an advert) is returned for the caller's checks.
      pumpUntil([&] {
        settleAll();
        auto* page = ui::testing::Driver::find<app::AdvertDetailCollectionViewCell_iPad>(*pane_->view());
        more = page ? page->detailMoreListingView() : nullptr;
        return more && more->adVertDetail();
      });
      return more;
    }
    // Null when the top of the stack is not the pager, for example when the item tap pushed
    // nothing.
    auto* pager = topOf<app::AdvertDetailCollectionViewController>(stack);
    if (!pager) return nullptr;
    // The page shows only the rows in view: scroll section by section until the row has its cell.
    auto* page = ui::testing::Driver::find<ui::TableView>(*pager->view());
    for (int section = 0; page && section < page->numberOfSections(); ++section) {
      // Empty sections are skipped, because scrolling to row 0 needs a row.
      if (page->numberOfRows(section) == 0) continue;
      page->scrollToRow({section, 0}, ui::TableViewScrollPosition::Middle, false);
      // runUntilIdle lets the table make the cells now in view before the view tree is searched
      // again.
      driver().runUntilIdle();
      auto* more = ui::testing::Driver::find<app::DetailMoreListingView>(*pager->view());
      if (more && more->adVertDetail()) return more;
    }
    return nullptr;
  }
};

TEST_P(SellerListRoute, MoreListingsPushesTheSellersListWhichSearchesAndShowsTheAdverts) {
  auto& stack = openList();
  auto* more = moreListings(stack);
  ASSERT_NE(more, nullptr) << describe(stack);
  // Reads 0 when the view has no advert, so the assert fails with a readable number instead of a
  // null dereference.
  ASSERT_EQ(more->adVertDetail() ? more->adVertDetail()->id() : 0, kSellersAdvert);
  // Baseline, so only the search the button itself sends is counted.
  const auto before = searchesForMember(77);
  driver().tap(more->btnMoreListings());
  settleAll();
  auto* sellers = topOf<app::AdvertListMemberViewController>(stack);
  ASSERT_NE(sellers, nullptr) << "the seller's list is pushed";
  // Keeps running the app until the list holds exactly three items; a false result ends the test
  // with the message.
  ASSERT_TRUE(pumpUntil([&] { return heldItems(sellers->collectionView()) == kSellersAdverts; }))
      << "the list shows the seller's adverts";
  EXPECT_EQ(searchesForMember(77), before + 1) << "one search for the seller";
  // The title is the held count followed by " Treffer", for example "3 Treffer".
  EXPECT_EQ(sellers->title(), std::to_string(kSellersAdverts) + " Treffer");
  driver().snapshot(std::string("routes-seller-list-") + GetParam().name);
}

// Pagers run on the phone and panes on the tablet, matching the branch moreListings takes on pad_.
INSTANTIATE_TEST_SUITE_P(
    Openers, SellerListRoute,
    ::testing::Values(SellerCase{"ResultsPagerPhone", SellerOpener::ResultsPager, false},
                      SellerCase{"FavouritesPagerPhone", SellerOpener::FavouritesPager, false},
                      SellerCase{"ResultsPanePad", SellerOpener::ResultsPane, true},
                      SellerCase{"FavouritesPanePad", SellerOpener::FavouritesPane, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the log-in from the seller's list: a favourite tapped while logged out is added after it ----

class SellerListLogInRoute : public SellerListRoute {
 protected:
  // The log-in form the member area's menu opened: a modal stack on the phone, a popup on the tablet.
  app::LoginViewController* shownLogIn() {
    // Looks first for a stack presented from the menu screen. On the phone only, the tab bar's
    // presented controller is tried next. Returns null when no stack is found or its top is not
    // the log-in form.
    auto* stack = presentedStack(*menu_);
    if (!stack && !pad_) stack = dynamic_cast<ui::NavigationController*>(tabs_->presentedViewController());
    return stack ? dynamic_cast<app::LoginViewController*>(stack->topViewController()) : nullptr;
  }
};

TEST_P(SellerListLogInRoute, AFavouriteTappedLoggedOutIsAddedOnceTheMemberLoggedIn) {
  auto& stack = openList();
  auto* more = moreListings(stack);
  ASSERT_NE(more, nullptr) << describe(stack);
  driver().tap(more->btnMoreListings());
  settleAll();
  auto* sellers = topOf<app::AdvertListMemberViewController>(stack);
  ASSERT_NE(sellers, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return heldItems(sellers->collectionView()) == kSellersAdverts; }));
  // The route depends on starting logged out, which holds because the results openers used here
  // never call logIn.
  ASSERT_FALSE(context().client()->currentMember()->isLoggedIn());
  auto cellAt = [&](int item) {
    // The collection view is laid out first so the cell for the item exists; null if that cell is
    // not a list cell.
    sellers->collectionView().layoutIfNeeded();
    return dynamic_cast<app::AdvertListCollectionViewCell*>(
        sellers->collectionView().cellForItem(ui::IndexPath::forItem(item, 0)));
  };
  auto* cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  // Read from the client's member list at index 0, the same item as the cell tapped, so the PUT
  // path can be built.
  const int id = context().client()->advertDetailMemberList()->advertAtIndex(0)->id();
  driver().tap(cell->btnFavorite());
  settleAll();
  // While logged out, the tap must not send the favourite yet; it waits for the log-in.
  EXPECT_TRUE(requestsTo("PUT", "favorites/" + std::to_string(id)).empty()) << "not before the log-in";

  auto* login = shownLogIn();
  ASSERT_NE(login, nullptr) << "the log-in opened";
  driver().type(login->txtUsername(), std::string(standin::kMemberMax.username));
  driver().type(login->txtPassword(), std::string(standin::kMemberMax.password));
  driver().tap(login->btnLogin());
  // settle rather than settleAll here; the delayed steps are then driven by advancing the clock
  // one delay at a time.
  settle();
  ASSERT_TRUE(context().client()->currentMember()->isLoggedIn());
  // The list hears of the log-in after the form's delay and toggles the advert after its own.
  driver().advance(app::LoginViewController::kDelegateDelay + 0.1);
  settle();
  driver().advance(app::AdvertListMemberViewController::kAfterLoginDelay + 0.1);
  settleAll();
  // Exactly one PUT: the favourite that waited is sent once after the log-in.
  EXPECT_EQ(requestsTo("PUT", "favorites/" + std::to_string(id)).size(), 1u);
  EXPECT_EQ(shownLogIn(), nullptr) << "the log-in closed";
  ASSERT_EQ(topOf<app::AdvertListMemberViewController>(stack), sellers) << "the seller's list stays";
  // The cell is fetched again after the log-in instead of reusing the earlier pointer.
  cell = cellAt(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->btnFavorite().isSelected());
  driver().snapshot(std::string("routes-seller-list-login-favourite-") + GetParam().name);
}

// Only the results openers are used, because the favourites openers log in while preparing and
// this route needs a logged-out start.
INSTANTIATE_TEST_SUITE_P(Openers, SellerListLogInRoute,
                         ::testing::Values(SellerCase{"ResultsPagerPhone", SellerOpener::ResultsPager, false},
                                           SellerCase{"ResultsPanePad", SellerOpener::ResultsPane, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the entry picker: from a row of the search form and of the insertion form ----

enum class EntryOpener { SearchForm, InsertionForm };

struct EntryCase {
  const char* name;
  EntryOpener opener;
  bool pad;
};

class EntryPickerRoute : public Routes, public ::testing::WithParamInterface<EntryCase> {
 protected:
  void SetUp() override {
    Routes::SetUp();
    // SetUp only sets the device. Each branch of the test shows the app itself, after preparing
    // the search or logging in.
    if (GetParam().pad) usePad();
  }
};

TEST_P(EntryPickerRoute, ARowOpensItsEntriesAndATapWritesIntoTheOpenersSearchOnly) {
  if (GetParam().opener == EntryOpener::SearchForm) {
    // The refine form of a results list in passenger cars: its make row.
    auto search = usersSearch();
    // The results list's search is reset to category 113 and saved together with the list, so the
    // refine form opens in that category.
    search->clear();
    search->setCategoryId(113);
    search->save();
    context().client()->advertDetailList()->save();
    showApp();
    const auto [modal, form, results] = openRefineForm();
    ASSERT_NE(modal, nullptr);
    ASSERT_NE(form, nullptr);
    const auto& rows = form->populateAttributes();
    const auto make =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row->attributeId() == 30; });
    ASSERT_NE(make, rows.end());
    // The make row's index in populateAttributes is its row in section 1 of the form's table; for
    // example, the third attribute row gives {1, 2}.
    const ui::IndexPath path{1, static_cast<int>(make - rows.begin())};
    form->tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    ASSERT_TRUE(driver().tapRow(form->tableView(), path));
    settleAll();
    auto* picker = topOf<app::AttributeEntriesViewController>(*modal);
    ASSERT_NE(picker, nullptr) << describe(*modal);
    EXPECT_TRUE(picker->isAnyEnabled()) << "the search form's lists can clear the choice";
    driver().snapshot(std::string("routes-entries-search-form-") + GetParam().name);
    tapTitled(*picker, "BMW");
    ASSERT_EQ(topOf<SearchViewController>(*modal), form) << "back in the form";
    // The pick lands in the form's own parameters as the one and-selected entry of attribute 30.
    EXPECT_EQ(andIds(form->searchParameters(), 30), (std::vector<int>{3002}));
    const auto row16 = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kInsertionSearchId);
    // A missing insertion search counts as untouched; one that exists must have no entry under
    // attribute 30.
    EXPECT_TRUE(!row16 || andIds(row16, 30).empty()) << "the insertion's row 16 stays";
    // Ends the search-form case; everything below runs only for the insertion opener.
    return;
  }
  showFormForMax();
  // The price row exists before the pick, so its absence afterwards follows from choosing the free
  // price type.
  ASSERT_NE(formValue("price"), "<none>");
  tapFormRow("pricetype");
  auto* picker = topOf<app::AttributeEntriesViewController>(formStack());
  ASSERT_NE(picker, nullptr) << describe(formStack());
  // Unlike the search form's lists, the insertion form's picker offers no entry that clears the
  // choice.
  EXPECT_FALSE(picker->isAnyEnabled());
  EXPECT_EQ(picker->titleForRow(0), "Festpreis");
  driver().snapshot(std::string("routes-entries-insertion-form-") + GetParam().name);
  tapTitled(*picker, "Gratis");
  // Compared by raw pointer with the fixture's own form screen.
  ASSERT_EQ(formStack().topViewController(), form_.get()) << "back in the form " << describe(formStack());
  EXPECT_EQ(formValue("pricetype"), "Gratis");
  EXPECT_EQ(formValue("price"), "<none>") << "a free advert has no price row";
  // The insertion form's parameters gain entry 15220 under attribute 207, while the results list's
  // search gains nothing.
  EXPECT_EQ(andIds(form_->searchParameters(), 207), (std::vector<int>{15220}));
  EXPECT_TRUE(andIds(usersSearch(), 207).empty()) << "the user's search stays";
}

INSTANTIATE_TEST_SUITE_P(Openers, EntryPickerRoute,
                         ::testing::Values(EntryCase{"SearchFormPhone", EntryOpener::SearchForm, false},
                                           EntryCase{"SearchFormPad", EntryOpener::SearchForm, true},
                                           EntryCase{"InsertionFormPhone", EntryOpener::InsertionForm, false},
                                           EntryCase{"InsertionFormPad", EntryOpener::InsertionForm, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the insertion area: the form's category browser and address form, own adverts' management ----

class InsertionRoute : public Routes, public ::testing::WithParamInterface<BrowserCase> {
 protected:
  void SetUp() override {
    Routes::SetUp();
    // SetUp only sets the device; each test shows the app itself, after logging in.
    if (GetParam().pad) usePad();
  }
};

TEST_P(InsertionRoute, TheCategoryRowsListALevelWithoutCountsAndPickIntoTheForm) {
  showFormForMax();
  // Baselines taken before any tap: the user's category, plus the counts and search requests sent
  // so far. The browser must change none of these.
  const auto usersCategory = usersSearch()->categoryId();
  const auto counts = requestsTo("POST", "searchcounts").size();
  const auto searches = requestsTo("POST", "search").size();
  // category_0 is the top category row. After a pick, category_1 shows for the next level and
  // opens the chosen category's children.
  tapFormRow("category_0");
  auto* browser = topOf<CategoriesViewController>(formStack());
  ASSERT_NE(browser, nullptr) << describe(formStack());
  EXPECT_TRUE(browser->drillDownDisabled);
  // fromNewAd marks the browser opened from the insertion form; together with drillDownDisabled it
  // picks at once.
  EXPECT_TRUE(browser->fromNewAd);
  EXPECT_EQ(browser->category, nullptr) << "the top level";
  driver().snapshot(std::string("routes-browser-insertion-top-") + GetParam().name);
  tapCategory(*browser, "Immobilien");
  ASSERT_EQ(formStack().topViewController(), form_.get()) << "picked at once " << describe(formStack());
  EXPECT_EQ(form_->searchParameters()->categoryId(), 16);
  EXPECT_EQ(formValue("category_0"), "Immobilien");
  // With only the top category chosen, the next level's row shows the All text.
  EXPECT_EQ(formValue("category_1"), env()->text("apps.all"));
  // The open level lists the chosen category's children.
  tapFormRow("category_1");
  browser = topOf<CategoriesViewController>(formStack());
  ASSERT_NE(browser, nullptr) << describe(formStack());
  ASSERT_NE(browser->category, nullptr);
  EXPECT_EQ(browser->category->id(), 16);
  EXPECT_EQ(rowNames(*browser), (std::vector<std::string>{"Alle", "Mieten", "Kaufen"}));
  tapCategory(*browser, "Mieten");
  ASSERT_EQ(formStack().topViewController(), form_.get());
  EXPECT_EQ(form_->searchParameters()->categoryId(), 410);
  EXPECT_EQ(formValue("category_1"), "Mieten");
  EXPECT_EQ(requestsTo("POST", "searchcounts").size(), counts)
      << "the insertion form's browser counts nothing";
  EXPECT_EQ(requestsTo("POST", "search").size(), searches) << "nor searches";
  EXPECT_EQ(usersSearch()->categoryId(), usersCategory) << "the user's search stays";
  driver().snapshot(std::string("routes-browser-insertion-picked-") + GetParam().name);
}

TEST_P(InsertionRoute, TheAddressRowPresentsTheAddressFormWhoseRowsOpenTheirPickers) {
  showFormForMax();
  tapFormRow("address");
  // The address form is presented by the tab bar, not pushed on the form's stack.
  auto* stack = dynamic_cast<ui::NavigationController*>(tabs_->presentedViewController());
  ASSERT_NE(stack, nullptr) << "presented over the tab bar";
  auto* address = dynamic_cast<app::AddressViewController*>(stack->topViewController());
  ASSERT_NE(address, nullptr);
  if (pad_) {
    EXPECT_EQ(frameInWindow(*stack), frameInWindow(*tabs_)) << "over the tab column, beside the pane";
  }
  driver().snapshot(std::string("routes-address-") + GetParam().name);

  // The country row: a list of two countries; Germany is held and reaches the advert with the save.
  ASSERT_TRUE(driver().tapRow(address->tableView(), {0, 4}));
  settleAll();
  auto* countries = topOf<app::SingleSelectionViewController>(*stack);
  ASSERT_NE(countries, nullptr) << describe(*stack);
  ASSERT_EQ(countries->data().size(), 2u);
  EXPECT_EQ(countries->data()[1]->title().value_or(""), env()->text("#Germany"));
  ASSERT_TRUE(driver().tapRow(countries->tableView(), {0, 1}));
  settleAll();
  ASSERT_EQ(stack->topViewController(), address);
  EXPECT_EQ(valueOf(address->layout()[0][4]), env()->text("#Germany"));

  // The contact row: three ways; the pick reaches the advert at once.
  ASSERT_TRUE(driver().tapRow(address->tableView(), {1, 0}));
  settleAll();
  auto* contacts = topOf<app::SingleSelectionViewController>(*stack);
  ASSERT_NE(contacts, nullptr) << describe(*stack);
  EXPECT_EQ(contacts->data().size(), 3u);
  ASSERT_TRUE(driver().tapRow(contacts->tableView(), {0, 2}));
  settleAll();
  ASSERT_EQ(stack->topViewController(), address);
  EXPECT_EQ(form_->advertManager()->getCurrentAdvert()->contactType(), 3);

  // The zip row: the place search, which looks the typed zip up; a picked place fills zip and city.
  ASSERT_TRUE(driver().tapRow(address->tableView(), {0, 2}));
  settleAll();
  // The place search is a second stack, presented by the address form's stack.
  auto* searchStack = dynamic_cast<ui::NavigationController*>(stack->presentedViewController());
  ASSERT_NE(searchStack, nullptr) << "the place search is presented over the address form";
  auto* places = dynamic_cast<app::AreasViewController*>(searchStack->topViewController());
  ASSERT_NE(places, nullptr);
  if (pad_) {
    EXPECT_EQ(frameInWindow(*searchStack), frameInWindow(*stack)) << "over the address form's column";
  }
  const auto lookups = requestsTo("GET", "geo/locations").size();
  driver().type(places->searchBar().searchField(), "800");
  // The clock is advanced half a second after typing. The test then waits for a geo/locations GET
  // beyond the count taken before.
  driver().advance(0.5);
  settle();
  ASSERT_TRUE(pumpUntil([&] { return requestsTo("GET", "geo/locations").size() > lookups; }));
  settleAll();
  driver().snapshot(std::string("routes-address-places-") + GetParam().name);
  // The first place found is tapped; it closes the place search and fills zip and city.
  ASSERT_TRUE(driver().tapRow(places->tableView(), {0, 0}));
  settleAll();
  EXPECT_EQ(stack->presentedViewController(), nullptr) << "the place search closed";
  EXPECT_EQ(valueOf(address->layout()[0][2]), "8001");
  EXPECT_EQ(valueOf(address->layout()[0][3]), "Zürich");
  // saveAddress is called directly instead of through a tap. It must close the presented stack and
  // carry the zip into the insertion form's address row.
  address->saveAddress();
  settleAll();
  EXPECT_EQ(tabs_->presentedViewController(), nullptr) << "the address form closed";
  EXPECT_NE(formValue("address").find("8001"), std::string::npos) << formValue("address");
}

TEST_P(InsertionRoute, AnOwnAdvertOpensItsManagementWhoseEditHandsItToTheForm) {
  logIn();
  showApp();
  // Index 2 is the member area, whose first menu row opens the own adverts.
  tabs_->setSelectedIndex(2);
  settleAll();
  ASSERT_TRUE(driver().tapRow(menu_->tableView(), {0, 0}));  // "Meine Inserate"
  settleAll();
  auto* list = topOf<app::MyAdvertsViewController>(menuStack());
  ASSERT_NE(list, nullptr) << describe(menuStack());
  // The list fills asynchronously, so the test waits until it holds at least one advert.
  ASSERT_TRUE(pumpUntil([&] { return list->adverts() && !list->adverts()->empty(); }));
  // The first advert online, so that its management offers "Bearbeiten".
  const auto advert = list->adverts()->front();
  advert->setState(velmo::VLAdvertStateActive);
  ASSERT_TRUE(driver().tapRow(list->tableView(), {0, 0}));
  settleAll();
  auto* management = topOf<app::AdvertEditingViewController>(menuStack());
  ASSERT_NE(management, nullptr) << describe(menuStack());
  EXPECT_EQ(management->advertDetail(), advert);
  driver().snapshot(std::string("routes-own-advert-") + GetParam().name);
  // Row 3 of section 0 holds the buttons cell; cellForRow gives null if that cell is not laid out.
  auto* buttons = dynamic_cast<app::AdvertEditingButtonsCell*>(management->tableView().cellForRow({0, 3}));
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->btnEdit().title(ui::StateNormal), env()->text("#Bearbeiten"));
  // The edit button switches to the insertion tab, index 1, and hands the advert to the form.
  driver().tap(buttons->btnEdit());
  settleAll();
  EXPECT_EQ(tabs_->selectedIndex(), 1u) << "the insertion tab";
  // The form receives the advert asynchronously, so the test waits until the form's advert id
  // matches.
  ASSERT_TRUE(pumpUntil([&] { return form_->advert() && form_->advert()->id() == advert->id(); }));
  settleAll();
  EXPECT_EQ(formValue("title"), advert->title().value_or("")) << "the form shows the advert";
  driver().snapshot(std::string("routes-own-advert-edit-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Devices, InsertionRoute,
                         ::testing::Values(BrowserCase{"phone", false}, BrowserCase{"pad", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a tap beside a tablet popup: the app's popups behave in the screens' fixture as in the app ----

class TabletPopupBackground : public Routes {
 protected:
  void SetUp() override {
    Routes::SetUp();
    // No parameter: always the tablet, where the refine form opens as a popup.
    usePad();
    showApp();
  }
};

TEST_F(TabletPopupBackground, ATapBesideTheRefineFormClosesItAndLeavesTheResultsList) {
  const auto opened = openRefineForm();
  auto& popups = window().popupPresenter();
  // Exactly one popup is up, and its controller must be the refine form's stack.
  ASSERT_EQ(popups.count(), 1u);
  ASSERT_EQ(dynamic_cast<ui::NavigationController*>(popups.top()->controller.get()), opened.stack);
  ASSERT_NE(opened.form, nullptr);
  const auto popup = popups.top()->view->frame();
  // A point 100 to the right of the popup's right edge and 40 above its bottom. It is checked to
  // lie outside the popup before the tap.
  const ui::Point beside{popup.maxX() + 100, popup.maxY() - 40};
  ASSERT_FALSE(popup.contains(beside));
  driver().tapAt(beside);
  settleAll();
  EXPECT_EQ(popups.count(), 0u) << "the background tap slides the popup out";
  // The tap beside the popup closes only the popup; the results list stays on top of the home
  // stack.
  EXPECT_EQ(topOf<app::AdvertSearchResultsViewController>(homeStack()), opened.results.get());
  driver().snapshot("routes-popup-background-tap-pad");
}

}  // namespace
