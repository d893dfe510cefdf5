/*
 * Drives the search form through its real screens and a scripted backend: each test builds a form
 * from a menu category, in refine mode or by tapping a home row, acts on it as a person would or
 * through its methods, then checks the form's rows, the shared search parameters, the stored list,
 * alerts and the requests sent. The SearchFormTest fixture names filter rows by attribute id or
 * general identifier, scrolls rows into view before reading their cells, and pushes or pops
 * screens and waits for them to settle. Parameterised suites walk tables of typed bounds and
 * advert numbers through each way out of their inputs, on phone and tablet. A tracking suite wraps
 * the tag-manager client to count hits and matches them against the batches the collector
 * receives.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/detail/tablet/AdvertDetailViewController.h"
#include "app/screens/search/AdvertNoSearchResultsViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/DVCategorySelectionCell.h"
#include "app/screens/search/FromToFreeTextViewController.h"
#include "app/screens/search/FromToTableViewCell.h"
#include "app/screens/search/HeaderSearchResultsView.h"
#include "app/screens/search/HomeViewController.h"
#include "app/screens/search/NoSearchResultsCell.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/SearchViewDelegate.h"
#include "app/screens/common/VLAttributeCheckmarkCell.h"
#include "app/screens/search/VLAttributeEntriesCell.h"
#include "app/screens/search/VLAttributeInputCell.h"
#include "app/screens/search/VLNumericRangeCell.h"
#include "app/shell/AppState.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/Menu.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "app/toolbox/TypedNumber.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "app/services/HttpPingSender.h"
#include "app/services/LocalTagManager.h"
#include "app/services/TagManager.h"
#include "platform/http/HttpSession.h"

namespace {

using app::AdvertSearchResultsViewController;
using app::SearchViewController;
using Json = nlohmann::json;
using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

// The opener of a refine-mode form.
class RecordingSearchDelegate : public app::SearchViewDelegate {
 public:
  // Answering true makes the form hand its search tap to searchControllerDidTapSearch; the tablet
  // refine test relies on this to count exactly one call per tap.
  bool answersSearchControllerDidTapSearch() const override { return true; }
  // Only the number of calls is recorded; the string passed in is ignored.
  void searchControllerDidTapSearch(const std::string&) override { ++searches; }
  int searches = 0;
};

// The results list's set-up (the client paged as the app configures it, every screen registered): the
// form opens that list.
class SearchFormTest : public resultstest::ResultsListTest {
 protected:
  // Localised text by key from the environment, so expectations follow the app's current language
  // instead of fixed strings.
  std::string text(const std::string& key) { return env()->text(key); }
  // Goes back one screen as the script step "back" does, then settles.
  void back() {
    // parse returns an empty result and fills error when the script does not parse; the ASSERTs
    // below only return from this helper, so callers wrap back() in ASSERT_NO_FATAL_FAILURE to
    // stop the test itself.
    std::string error;
    auto steps = ui::testing::ScriptRunner::parse("back\n", error);
    ASSERT_TRUE(steps) << error;
    // The runner acts on the test window with default options, so "back" pops whatever stack is on
    // top, as a person's back tap would.
    ui::testing::ScriptRunner runner(window(), {});
    ASSERT_TRUE(runner.run(*steps)) << runner.failure();
    // settleAll lets the pop animation finish, so the screen below is the top controller when the
    // caller checks it.
    settleAll();
  }
  // The default list's search as stored (records forgotten: read back from the database).
  std::shared_ptr<velmo::VLSearchParameters> storedSearch() {
    // Dropping the cached records forces listWithId to read the list back from the database;
    // without this the in-memory search would be returned and a missing save would go unnoticed.
    context().forgetRecords();
    return velmo::VLAdvertDetailList::listWithId(velmo::VLAdvertDetailList::kDefaultListId, "default")->searchParameters();
  }

  // The menu's type doubles as the category the form opens with: menuForm(410) leads to
  // search()->categoryId() == 410 once shown. The menu's title is empty and its other two
  // arguments are null.
  std::shared_ptr<SearchViewController> menuForm(std::int32_t category) {
    auto form = make<SearchViewController>();
    auto menu = std::make_shared<app::Menu>("", nullptr, nullptr);
    menu->menuType = category;
    form->setMenu(menu);
    return form;
  }
  // In refine mode the form takes its category from the current search instead of a menu, so tests
  // set search()->setCategoryId before calling this.
  std::shared_ptr<SearchViewController> refineForm() {
    auto form = make<SearchViewController>();
    form->setIsRefineSearch(true);
    return form;
  }
  // show returns the navigation controller it wraps the form in; settle runs layout so the table
  // has rows and visible cells before the test reads them.
  std::shared_ptr<ui::NavigationController> showForm(const std::shared_ptr<SearchViewController>& form) {
    auto nav = show(form);
    settle();
    return nav;
  }

  // Section 1 as identifiers: a category attribute by its attribute id, a general row by its identifier.
  static std::vector<std::string> rowNames(const SearchViewController& form) {
    // Section 1 holds the filter rows; section 0 is the category path. For menu 410 the names
    // start "28", "29", "36", "37" and continue with "price" and the general rows.
    std::vector<std::string> names;
    for (const auto& row : form.populateAttributes())
      names.push_back(row->isGeneralAttribute() ? row->identifier().value_or("?") : std::to_string(row->attributeId()));
    return names;
  }
  // A null category in the hierarchy is the open level (the row for picking a deeper category) and
  // is written as 0, so menu 410 reads 16, 410, 0.
  static std::vector<std::int32_t> pathIds(const SearchViewController& form) {
    std::vector<std::int32_t> ids;
    for (const auto& c : form.categoriesHierarchy()) ids.push_back(c ? c->id() : 0);
    return ids;
  }
  static std::string cellClass(SearchViewController& form, int row) {
    // cellForRow returns null for rows out of view, hence "none"; the casts are tried in order and
    // the first match wins.
    auto* cell = form.tableView().cellForRow({1, row});
    if (!cell) return "none";
    if (dynamic_cast<app::FromToTableViewCell*>(cell)) return "FromTo";
    if (dynamic_cast<app::VLNumericRangeCell*>(cell)) return "NumericRange";
    if (dynamic_cast<app::VLAttributeInputCell*>(cell)) return "Input";
    if (dynamic_cast<app::VLAttributeCheckmarkCell*>(cell)) return "Checkmark";
    if (dynamic_cast<app::VLAttributeEntriesCell*>(cell)) return "Entries";
    return "other";
  }
  // The cell of a filter row, scrolled into view (only visible rows have cells).
  template <class Cell>
  Cell* filterCell(SearchViewController& form, const std::string& name) {
    // rowOf reports a missing name as a non-fatal failure and gives -1, in which case the cast
    // below yields null and callers' ASSERT_NE stops the test.
    const ui::IndexPath path{1, rowOf(form, name)};
    // Scrolled to the middle without animation so the cell exists at once; settle lays it out
    // before it is read.
    form.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    return dynamic_cast<Cell*>(form.tableView().cellForRow(path));
  }
  int rowOf(const SearchViewController& form, const std::string& name) {
    auto names = rowNames(form);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    // ADD_FAILURE keeps the test running so the caller can report which step failed; the returned
    // -1 is no valid row.
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  static RowPtr link(std::int32_t category, std::int32_t attribute) {
    // The category attribute joining a category to an attribute; the tests use pairs such as (410,
    // 37) for the checkmark row and (410, 29) for the living space range.
    return velmo::VLCategoryAttribute::getByCategoryId(velmo::CategoryId(category), velmo::AttributeId(attribute));
  }
  static std::shared_ptr<velmo::VLAttributeEntry> entry(const RowPtr& row, std::int32_t id) {
    // Linear search over the attribute's entries; null when no entry has the id, which the caller
    // passes on unchecked.
    for (auto& e : row->attribute()->entries())
      if (e->id() == id) return e;
    return nullptr;
  }
  static std::shared_ptr<velmo::VLCategory> category(std::int32_t id) {
    auto found = velmo::VLCategory::categoriesByIdsUnsorted({id});
    // categoriesByIdsUnsorted returns a map; the count check keeps at() from throwing for an
    // unknown id and yields null instead.
    return found.count(id) ? found.at(id) : nullptr;
  }
  // What a picture of the form is for: each row of its filters has its cell, and each label of the window
  // shows inside it and whole, the list scrolled to every row in turn (only rows in view have cells).
  void expectEveryRowShownWhole(SearchViewController& form) {
    const auto names = rowNames(form);
    // The table must have as many rows as populateAttributes returns, or the scroll loop below
    // would address rows that do not exist.
    ASSERT_EQ(form.tableView().numberOfRows(1), static_cast<int>(names.size()));
    ASSERT_FALSE(names.empty());
    const ui::Rect window = this->window().rootView().bounds();
    // Converting to window coordinates (nullptr target) lets the table's edges be compared with
    // the root view's bounds.
    const ui::Rect table = form.tableView().convertRect(form.tableView().bounds(), nullptr);
    EXPECT_GE(table.minX(), window.minX());
    EXPECT_LE(table.maxX(), window.maxX());
    EXPECT_THAT(layoutFaults(), testing::IsEmpty());
    // Each row is scrolled to the middle in turn because only rows in view have cells; a missing
    // cell ends the helper with the row's name in the message.
    for (int row = 0; row < static_cast<int>(names.size()); ++row) {
      form.tableView().scrollToRow({1, row}, ui::TableViewScrollPosition::Middle, false);
      settle();
      auto* cell = form.tableView().cellForRow({1, row});
      ASSERT_NE(cell, nullptr) << names[static_cast<std::size_t>(row)];
      EXPECT_TRUE(ui::testing::Driver::isShowing(*cell)) << names[static_cast<std::size_t>(row)];
      EXPECT_THAT(layoutFaults(), testing::IsEmpty()) << names[static_cast<std::size_t>(row)];
    }
  }
  // The texts the window shows.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    // Every text-bearing view currently showing in the window, in ViewTree order.
    for (const auto& entry : ui::testing::ViewTree::showing(window())) texts.push_back(entry.text);
    return texts;
  }

  app::SearchFormCellContext cellContext() {
    // The context cells use: text looks keys up through this fixture, search is the shared search,
    // and save persists the list, so a cell that writes a filter also stores it (read back through
    // storedSearch()).
    return {.text = [this](const std::string& key) { return text(key); }, .search = search(), .save = [this] { list()->save(); }};
  }
  void scriptIds(const std::vector<int>& ids) {
    // Scripts the next POST to search to answer with these ids and a total equal to their count:
    // {1, 2, 3} gives TotalCount 3.
    standin().script("POST", "search", {.body = Json{{"ObjectIds", ids}, {"TotalCount", ids.size()}}.dump()});
  }

  // The app's tabs with the real home screen (on the tablet beside the real detail pane), its data
  // initialised as the delegate does it; then the home row "to rent" (menu 410) tapped: the search form it
  // pushed onto the search tab's stack.
  SearchViewController* formFromHome() {
    // Kept in home_ so the home screen outlives this helper; the returned form is a raw pointer
    // owned by the home's navigation stack.
    home_ = make<app::HomeViewController>();
    std::shared_ptr<ui::ViewController> pane;
    if (env()->isPad()) pane = make<app::AdvertDetailViewController>();
    tabs_ = showTabs({.search = home_, .detail = pane});
    // initAllData fills the home table before the tap, as the app delegate does; without it row
    // {0, 0} would not be the "to rent" row.
    home_->initAllData();
    settleAll();
    EXPECT_TRUE(driver().tapRow(*home_->tableView(), {0, 0}));
    settleAll();
    // EXPECT rather than ASSERT because the helper returns a value; callers check the pointer with
    // ASSERT_NE before using it.
    auto* form = dynamic_cast<SearchViewController*>(homeStack().topViewController());
    EXPECT_NE(form, nullptr);
    if (form) {
      // Confirms the tapped home row is menu 410, since later tests name rows such as "37" that
      // only this category's form has.
      EXPECT_EQ(search()->categoryId(), 410);
    }
    return form;
  }
  // Dereferences home_, so it is valid only after formFromHome or formFromHomeRow.
  ui::NavigationController& homeStack() { return *home_->navigationController(); }
  // Taps a filter row of the form, scrolled into view, and lets the push end: the screen on top then.
  ui::ViewController* tapFilterRow(SearchViewController& form, const std::string& name) {
    const ui::IndexPath path{1, rowOf(form, name)};
    form.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    EXPECT_TRUE(driver().tapRow(form.tableView(), path)) << name;
    settleAll();
    // If the tap pushed nothing, the form itself is returned, and callers' dynamic_cast to the
    // expected picker yields null.
    return form.navigationController()->topViewController();
  }
  // The search button, then until the results list pushed by it has its outcome: the list.
  AdvertSearchResultsViewController* searchFrom(SearchViewController& form) {
    auto* stack = form.navigationController();
    // A search tap pushes the results list synchronously enough that one settle brings it to the
    // top of the form's stack.
    driver().tap(form.searchButton());
    settle();
    auto* results = dynamic_cast<AdvertSearchResultsViewController*>(stack->topViewController());
    EXPECT_NE(results, nullptr);
    if (!results) return nullptr;
    // Waits until the list's id fetch, its detail fetch and, for an advert-number lookup, the
    // single advert's fetch have all ended, so the results have their outcome before the caller
    // inspects them.
    pumpUntil([&] {
      auto single = results->singleAdvertDetail();
      return !list()->getAdvertDetailsIdsOperation() && !list()->getAdvertDetailsOperation() &&
             !(single && single->getAdvertDetailOperation());
    });
    settleAll();
    return results;
  }
  static app::NoSearchResultsCell* noResultsCell(AdvertSearchResultsViewController& results) {
    // The no-results screen shows a single cell at row 0; null when that screen is not shown or
    // the cell is of another type.
    auto* screen = results.noSearchResultsViewController();
    return screen ? dynamic_cast<app::NoSearchResultsCell*>(screen->tableView().cellForRow({0, 0})) : nullptr;
  }
  static bool showing(const ui::View& view) { return ui::testing::Driver::isShowing(view); }

  // home_ and tabs_ hold the shared owners of the screens built by the home helpers so they stay
  // alive for the whole test.
  std::shared_ptr<app::HomeViewController> home_;
  std::shared_ptr<ui::TabBarController> tabs_;
};

// ---- rebuild ----

TEST_F(SearchFormTest, RefineWithoutCategoryHasOneOpenLevelThenPriceAndTheSevenGeneralRows) {
  // Category 0 means no category: the path is only the open level, and section 1 holds no category
  // attributes, just the price and the seven general rows.
  search()->setCategoryId(0);
  auto form = refineForm();
  showForm(form);
  EXPECT_THAT(pathIds(*form), testing::ElementsAre(0));
  // One row in section 0: the open level alone, with no category path above it.
  EXPECT_EQ(form->tableView().numberOfRows(0), 1);
  EXPECT_THAT(rowNames(*form), testing::ElementsAre("price", "searchLocation", "searchDistance", "stateCode", "username",
                                                    "advertNumber", "advertType", "useLanguageFilter"));
  EXPECT_EQ(form->title(), text("apps.search"));
  // A form without a category shows the keyword field; menu 410 below shows none.
  ASSERT_NE(form->txtKeyword(), nullptr);
  driver().snapshot("search-form-refine-phone-no-category");
}

TEST_F(SearchFormTest, Menu410ShowsRoomsAsFromToLivingSpaceAsRangeAndKeepsThePrice) {
  // Menu 410 opens its category with its parent 16 above it and the open level below it.
  auto form = menuForm(410);
  showForm(form);
  EXPECT_EQ(search()->categoryId(), 410);
  EXPECT_THAT(pathIds(*form), testing::ElementsAre(16, 410, 0));
  EXPECT_EQ(form->tableView().numberOfRows(0), 2) << "the top level is the title";
  EXPECT_EQ(form->title(), "Immobilien");
  EXPECT_EQ(form->txtKeyword(), nullptr);
  EXPECT_THAT(rowNames(*form), testing::ElementsAre("28", "29", "36", "37", "price", "searchLocation", "searchDistance",
                                                    "stateCode", "username", "advertNumber", "advertType",
                                                    "useLanguageFilter"));
  // Each filter row type gets its own cell class: rooms as a from/to picker, living space as a
  // numeric range, then an input and a checkmark; index 5 (searchLocation) is not checked here.
  EXPECT_EQ(cellClass(*form, 0), "FromTo");
  EXPECT_EQ(cellClass(*form, 1), "NumericRange");
  EXPECT_EQ(cellClass(*form, 2), "Input");
  EXPECT_EQ(cellClass(*form, 3), "Checkmark");
  EXPECT_EQ(cellClass(*form, 4), "NumericRange") << "price";
  EXPECT_EQ(cellClass(*form, 6), "Entries") << "radius";
  driver().snapshot("search-form-menu-410-phone");
}

TEST_F(SearchFormTest, Menu14HasAKeywordBarNoPriceAndNoFreeRowAndSavesAdvertTypeZero) {
  // Advert type 3 and a price range on attribute 1 are set before the form opens, to show that
  // menu 14's form drops both.
  search()->setAdvertType(3);
  search()->attributeFilter()->numericRange(link(410, 1)->attribute()->numericRange(), velmo::VLRange{100, 900});
  auto form = menuForm(14);
  showForm(form);
  ASSERT_NE(form->txtKeyword(), nullptr);
  // Menu 14's rows hold no "price" and no "advertType", which is why the price range and the
  // advert type do not survive.
  EXPECT_THAT(rowNames(*form), testing::ElementsAre("38", "39", "40", "searchLocation", "searchDistance", "stateCode",
                                                    "username", "advertNumber", "useLanguageFilter"));
  // priceDictionaryFromAttributeRanges converts to false when no price range is left in the
  // filter.
  EXPECT_FALSE(app::SearchHelper::priceDictionaryFromAttributeRanges(search()->attributeFilter()->attributeRanges()));
  EXPECT_EQ(search()->advertType(), 0);
  // Saved: the stored search reads the same.
  EXPECT_EQ(storedSearch()->advertType(), 0);
  driver().snapshot("search-form-menu-14-phone");
}

TEST_F(SearchFormTest, Refine4101ListsTheWholePathWithoutAnOpenLevel) {
  // 4101 is below 410, which is below 16; a category at the end of its path gets no open level, so
  // section 0 has three rows.
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  EXPECT_THAT(pathIds(*form), testing::ElementsAre(16, 410, 4101));
  EXPECT_EQ(form->tableView().numberOfRows(0), 3);
}

// ---- category levels ----

TEST_F(SearchFormTest, ClearingALevelKeepsTheFilterAndClearingTheTopResetsIt) {
  // The row of attribute 37 exists under 410, so whether it survives depends on which level is
  // cleared.
  auto bathroom = link(410, 37);
  {
    // A menu form for 4101, scoped so it is gone before the refine form below is built.
    auto form = menuForm(4101);
    showForm(form);
    app::SearchHelper::setCategoryAttribute(bathroom, true, search());
    form->categoriesHierarchyRemoveCategoryAtIndex(2);  // the second visible row: 4101 goes, 410 stays
    EXPECT_EQ(search()->categoryId(), 410);
    EXPECT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(bathroom, search())) << "410 has the row: it stays";
  }
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  // Clearing index 0 removes the whole path: the category becomes 0 and a filter no longer offered
  // by any row goes with it.
  form->categoriesHierarchyRemoveCategoryAtIndex(0);
  EXPECT_EQ(search()->categoryId(), 0);
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(bathroom, search()));
}

TEST_F(SearchFormTest, PickingTheSameCategoryKeepsTheFilterAnotherResetsIt) {
  // Same row as in the previous test; here the level is changed by picking a category instead of
  // clearing one.
  auto balcony = link(410, 37);
  search()->setCategoryId(410);
  auto form = refineForm();
  showForm(form);
  app::SearchHelper::setCategoryAttribute(balcony, true, search());
  // Picking the category already searched keeps its filters.
  form->selectedCategory(category(410));
  EXPECT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(balcony, search()));
  // Picking another category resets the filters, even a child of the current one; clearing a
  // level, as in the previous test, keeps filters its remaining category has a row for.
  form->selectedCategory(category(4101));
  EXPECT_EQ(search()->categoryId(), 4101);
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(balcony, search()));
}

TEST_F(SearchFormTest, RemovingChildrenOfACategoryOffThePathChangesNothing) {
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  // 14 is not on the path 16, 410, 4101, so removing its children leaves the category as it was.
  form->categoriesHierarchyRemoveChildrenOfCategory(category(14));
  EXPECT_EQ(search()->categoryId(), 4101);
  // 16 is on the path: its children go and 16 becomes the searched category.
  form->categoriesHierarchyRemoveChildrenOfCategory(category(16));
  EXPECT_EQ(search()->categoryId(), 16);
}

// ---- search ----

TEST_F(SearchFormTest, WithoutCriterionTheSearchAsksForOneAndPushesNothing) {
  // With no category and the language filter off the search has no criterion at all, so the search
  // button must refuse.
  search()->setCategoryId(0);
  search()->setUseLanguageFilter(false);
  auto form = refineForm();
  auto nav = showForm(form);
  driver().tap(form->searchButton());
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.selectcriteria"));
  // Only the form is on the stack: the refusal pushes no results list.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(SearchFormTest, MenuSearchCarriesTheFilterSavesHistoryAndPushesTheResults) {
  // Three ids scripted so the pushed results list has hits to load.
  scriptIds({1, 2, 3});
  auto form = menuForm(410);
  auto nav = showForm(form);
  // The balcony switch, as a person turns it on.
  auto* cell = dynamic_cast<app::VLAttributeCheckmarkCell*>(form->tableView().cellForRow({1, rowOf(*form, "37")}));
  ASSERT_NE(cell, nullptr);
  driver().tap(cell->switcher());
  settle();
  driver().tap(form->searchButton());
  settle();

  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto* results = dynamic_cast<app::AdvertSearchResultsViewController*>(nav->topViewController());
  ASSERT_NE(results, nullptr);
  // The list is told it was opened from the search form, as opposed to other openers of the same
  // list screen.
  EXPECT_EQ(results->listIsOpenedFromScreen, app::ListOpenedFromSearchForm);
  auto requests = requestsTo("POST", "search");
  ASSERT_EQ(requests.size(), 1u);
  const auto body = Json::parse(requests[0].body);
  // The request body carries the category and the value the switch added ("3701"), which the
  // history entry below also holds.
  EXPECT_NE(body.dump().find("\"CategoryId\":410"), std::string::npos) << body.dump();
  EXPECT_NE(body.dump().find("3701"), std::string::npos) << body.dump();

  // One history entry per search started from the form.
  auto history = context().client()->searchHistoryList();
  ASSERT_EQ(history->count(), 1);
  // The search as it was started: the results list adds the hits' ids afterwards.
  EXPECT_EQ(history->historyEntries().front()->searchQueryString(), "aidl=3701&alng=de&cid=410&sf=dat&so=b");
  driver().snapshot("search-form-results-pushed-phone");
}

TEST_F(SearchFormTest, AnAdvertNumberSurvivesAPickerAndReachesTheResultsList) {
  auto form = menuForm(410);
  auto nav = showForm(form);
  // Sets the advert number as the row's input would, without opening its picker.
  form->advertNumberChanged("123");
  driver().tapRow(form->tableView(), {1, rowOf(*form, "searchDistance")});
  // advance(1) lets the push animation run out before settling, so the picker is on top when
  // counted.
  driver().advance(1);
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 2u) << "the radius picker (or its placeholder) is on top";
  nav->popViewController(false);
  driver().advance(1);
  settle();
  ASSERT_EQ(nav->topViewController(), form.get());
  auto* cell = filterCell<app::VLAttributeInputCell>(*form, "advertNumber");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->detailTextLabel()->text(), "123");
  // The accessory view is the row's clear button, present because the row holds a value.
  EXPECT_NE(cell->accessoryView(), nullptr);

  driver().tap(form->searchButton());
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<app::AdvertSearchResultsViewController*>(nav->topViewController()), nullptr)
      << typeid(*nav->topViewController()).name();
  // With an advert number set, the search button pushes the results list but looks the advert up
  // instead of posting a search.
  EXPECT_TRUE(requestsTo("POST", "search").empty()) << "a number is looked up, not searched";
}

TEST_F(SearchFormTest, RefineSearchTellsTheDelegateOnceAndTheTabletPopupGoes) {
  usePad();
  search()->setCategoryId(410);
  // The popup needs a presenter on screen; an empty screen with the search title serves.
  auto presenter = make<app::EmptyScreenViewController>(std::string("apps.search"));
  show(presenter);
  settle();
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  auto form = refineForm();
  // The delegate holds the form's search; the RecordingSearchDelegate answers true so the search
  // goes to it.
  form->setDelegate(delegate);
  auto formNav = std::make_shared<ui::NavigationController>(form);
  // The opener sizes the popup: the theme's popup width, down to 20 points above the bottom.
  formNav->view()->setFrame({0, 0, 320, 708});
  // Presented modally inside its own navigation controller, as a refine popup is on the tablet.
  presenter->presentViewController(formNav);
  settle();
  driver().snapshot("search-form-refine-pad-popup");
  driver().tap(form->searchButton());
  settle();
  EXPECT_EQ(delegate->searches, 1);
  // The search tap both notifies the delegate and dismisses the popup, so nothing stays presented.
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  // advance(1) runs the dismiss animation out before checking that the form's view no longer
  // shows.
  driver().advance(1);
  settle();
  EXPECT_FALSE(ui::testing::Driver::isShowing(*form->view()));
}

// ---- reset and cancel ----

TEST_F(SearchFormTest, ResetOnAnEmptySearchDoesNothing) {
  // No category and no language filter: nothing to reset, so no confirmation alert appears.
  search()->setCategoryId(0);
  search()->setUseLanguageFilter(false);
  auto form = refineForm();
  showForm(form);
  form->buttonResetTapped();
  settle();
  EXPECT_EQ(driver().visibleAlert(), nullptr);
}

TEST_F(SearchFormTest, ResetAsksAndYesClearsAllButTheMenuCategory) {
  // Menu 4101's form: its category is the one a reset must keep.
  auto form = menuForm(4101);
  showForm(form);
  app::SearchHelper::setCategoryAttribute(link(410, 37), true, search());
  search()->setSearchText("balkon");
  search()->setSortField("price");
  search()->setSearchDistance(10);
  form->buttonResetTapped();
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.resetsearch"));
  driver().snapshot("search-form-reset-alert-phone");
  // Button index 1 is the confirming answer; the reset runs only after it.
  driver().tapAlertButton(1);
  settle();
  EXPECT_EQ(search()->categoryId(), 4101) << "the menu's category";
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(link(410, 37), search()));
  EXPECT_FALSE(search()->searchText());
  EXPECT_FALSE(search()->sortField());
  // Distance resets to 0, and text and sort field become empty.
  EXPECT_EQ(search()->searchDistance(), 0);
  bool tracked = false;
  // The reset also pushes a tracking event whose text contains the reset interaction name.
  for (const auto& push : tagPushes()) tracked = tracked || push.find("app_Interaction_PI-Search-Reset") != std::string::npos;
  EXPECT_TRUE(tracked);
}

TEST_F(SearchFormTest, RefineCancelRestoresTheBackedUpSearch) {
  search()->setCategoryId(410);
  search()->setSearchText("loft");
  // The backup is the search serialised to a string; storing it in the app state is what
  // dismissView restores from.
  const auto backup = app::SearchHelper::backupSearchParameters(search());
  env()->state().setBackupQueryString(backup);
  auto presenter = make<app::EmptyScreenViewController>(std::string("apps.search"));
  show(presenter);
  settle();
  auto form = refineForm();
  presenter->presentViewController(std::make_shared<ui::NavigationController>(form));
  settle();
  // Changes made after the backup: another category, text, distance and a switched-on last row.
  form->selectedCategory(category(14));
  search()->setSearchText("other");
  search()->setSearchDistance(20);
  // The last row of category 14's form, switched on so the restore must also undo a category
  // attribute.
  app::SearchHelper::setCategoryAttribute(form->populateAttributes().back(), true, search());
  form->dismissView();
  settle();
  // Both the live search and the stored list must serialise back to the exact backup string.
  EXPECT_EQ(search()->toString(), backup);
  EXPECT_EQ(storedSearch()->toString(), backup);
}

// ---- cells ----

TEST_F(SearchFormTest, CellValuesFollowTheRowsRules) {
  auto ctx = cellContext();
  // Each case sets the search, reads the text the cell shows, and states whether the clear button
  // is expected.
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<std::string()> shown;
    std::string expected;
    bool clearButton;
  };
  // Rows built by name for general attributes: the radius gets its options from buildRadiusOptions
  // so it can show "10 km".
  auto radius = app::CategoryAttributeHelper::categoryAttributeWithName("Umkreis", 1, "searchDistance");
  radius->setOptions(app::SearchHelper::buildRadiusOptions());
  auto price = app::CategoryAttributeHelper::categoryAttributeWithName("Preis", 7, "price");
  // The first category attribute for attribute 4, a numeric range shown without price formatting.
  auto year = velmo::VLCategoryAttribute::getByAttributeId(velmo::AttributeId(4)).front();
  // One entries cell and one range cell are reused across cases; setCategoryAttribute reloads them
  // from the current search.
  auto entries = std::make_shared<app::VLAttributeEntriesCell>(env()->theme());
  entries->setContext(ctx);
  auto range = std::make_shared<app::VLNumericRangeCell>(env()->theme());
  range->setContext(ctx);
  // Writes a range keyed by the attribute's numeric range; a later call for the same row replaces
  // the earlier bound.
  auto setRange = [this](const RowPtr& row, double from, double to) {
    search()->attributeFilter()->numericRange(row->attribute()->numericRange(), velmo::VLRange{from, to});
  };
  auto showEntries = [&](const RowPtr& row) {
    entries->setCategoryAttribute(row);
    return entries->detailTextLabel()->text();
  };
  auto showRange = [&](const RowPtr& row) {
    range->setCategoryAttribute(row);
    return range->detailTextLabel()->text();
  };
  const std::vector<Case> cases = {
      // No radius reads as nothing chosen: empty, without the clear button, "0 km" included.
      {"radius unset", [&] { search()->setSearchDistance(-1); }, [&] { return showEntries(radius); }, "", false},
      {"radius 10", [&] { search()->setSearchDistance(10); }, [&] { return showEntries(radius); }, "10 km", true},
      {"radius 0", [&] { search()->setSearchDistance(0); }, [&] { return showEntries(radius); }, "", false},
      {"price to 500", [&] { setRange(price, 0, 500); }, [&] { return showRange(price); }, text("apps.to") + " 500.-", true},
      {"price 1000 to 2000", [&] { setRange(price, 1000, 2000); }, [&] { return showRange(price); },
       "1\u2019000.- " + text("apps.to") + " 2\u2019000.-", true},
      {"year from 2000", [&] { setRange(year, 2000, 0); }, [&] { return showRange(year); }, text("apps.from") + " 2000", true},
  };
  for (const auto& c : cases) {
    c.set();
    EXPECT_EQ(c.shown(), c.expected) << c.name;
    // Cases whose name starts with "radius" read the entries cell's clear button, all others the
    // range cell's.
    const bool hasClear = (std::string(c.name).rfind("radius", 0) == 0 ? entries->accessoryView() : range->accessoryView()) != nullptr;
    EXPECT_EQ(hasClear, c.clearButton) << c.name;
  }

  auto rooms = link(410, 28);
  // Room options let 1.5 be shown as "1 ½" rather than as a decimal number.
  rooms->setOptions(app::SearchHelper::buildRoomOptions());
  // The nib is registered before the cell is built, and awakeFromNib sets up the labels that
  // setCategoryAttribute fills.
  app::FromToTableViewCell::registerNib(env()->theme());
  auto fromTo = std::make_shared<app::FromToTableViewCell>(env()->theme());
  fromTo->awakeFromNib();
  fromTo->setContext(ctx);
  setRange(rooms, 1.5, 0);
  fromTo->setCategoryAttribute(rooms);
  // With to 0 the upper label stays empty.
  EXPECT_EQ(fromTo->lblFrom().text(), "1 \u00bd");
  EXPECT_EQ(fromTo->lblTo().text(), "");
}

// The form's cells empty and filled: every row has its cell, the values set show in theirs, and no label is
// cut or outside the window.
TEST_F(SearchFormTest, CellSnapshotsWithAndWithoutValues) {
  auto form = menuForm(410);
  showForm(form);
  driver().snapshot("search-form-cells-empty-phone");
  {
    SCOPED_TRACE("empty");
    // Before any value is set every row has a cell and shows whole.
    expectEveryRowShownWhole(*form);
    auto* rooms = filterCell<app::FromToTableViewCell>(*form, "28");
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->lblFrom().text(), "");
    EXPECT_EQ(rooms->lblTo().text(), "");
  }
  // Back to the top so the filled snapshot starts from the first row.
  form->tableView().setContentOffset(form->tableView().minimumContentOffset());
  settle();
  search()->setSearchDistance(10);
  search()->setSearchLocation("Bern");
  search()->attributeFilter()->numericRange(link(410, 28)->attribute()->numericRange(), velmo::VLRange{2, 4.5});
  search()->attributeFilter()->numericRange(link(410, 29)->attribute()->numericRange(), velmo::VLRange{50, 120});
  app::SearchHelper::setCategoryAttribute(link(410, 37), true, search());
  form->advertNumberChanged("123");
  // The search was changed directly, so the form rebuilds its state and reloads the table to show
  // the values.
  form->rebuildSearch();
  form->reloadTableView();
  settle();
  driver().snapshot("search-form-cells-filled-phone");
  EXPECT_THAT(layoutFaults(), testing::IsEmpty());
  EXPECT_THAT(shownTexts(), testing::Contains(testing::HasSubstr("Bern"))) << ui::testing::ViewTree::dump(window());
  {
    SCOPED_TRACE("filled, top");
    auto* rooms = filterCell<app::FromToTableViewCell>(*form, "28");
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->lblFrom().text(), "2");
    // 4.5 rooms show as "4 ½".
    EXPECT_EQ(rooms->lblTo().text(), "4 \u00bd");
    // The living space is one range row: both bounds in its value.
    EXPECT_THAT(shownTexts(), testing::Contains("50 bis 120")) << ui::testing::ViewTree::dump(window());
  }
  // Scrolled by 300 points so the lower rows, among them the advert number, are in view for the
  // snapshot.
  form->tableView().setContentOffset({0, 300});
  settle();
  driver().snapshot("search-form-cells-filled-phone-scrolled");
  EXPECT_THAT(layoutFaults(), testing::IsEmpty());
  {
    SCOPED_TRACE("filled");
    EXPECT_THAT(shownTexts(), testing::Contains("123")) << ui::testing::ViewTree::dump(window());
    expectEveryRowShownWhole(*form);
    // The advert number's row must still be an input cell after the filled reload.
    ASSERT_NE(filterCell<app::VLAttributeInputCell>(*form, "advertNumber"), nullptr);
  }
}

TEST_F(SearchFormTest, ClearingAParentSelectionAsksTheFormToReload) {
  struct Reloads : app::AttributeEntriesCellDelegate {
    // Records the attribute the cell asks to reload children for.
    void reloadSelectedChildrenForAttribute(const std::shared_ptr<velmo::VLAttribute>& a) override { attribute = a; }
    std::shared_ptr<velmo::VLAttribute> attribute;
  };
  auto make = link(113, 30);
  // Entry 3001 of attribute 30 under category 113 is selected before the cell is built, so the
  // cell shows it with a clear button.
  search()->attributeFilter()->setAttributeEntry(entry(make, 3001), true);
  auto delegate = std::make_shared<Reloads>();
  auto cell = std::make_shared<app::VLAttributeEntriesCell>(env()->theme());
  cell->setContext(cellContext());
  cell->setDelegate(delegate);
  cell->setCategoryAttribute(make);
  ASSERT_NE(cell->accessoryView(), nullptr);
  // The clear button removes the selection and asks the delegate to reload the children of
  // attribute 30.
  cell->checkButtonTapped();
  ASSERT_NE(delegate->attribute, nullptr);
  EXPECT_EQ(delegate->attribute->id(), 30);
  EXPECT_EQ(app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(make, search()), nullptr);
}

TEST_F(SearchFormTest, ClearingRangeAndAdvertNumber) {
  auto living = link(410, 29);
  // From 50, to 0: only a lower bound.
  search()->attributeFilter()->numericRange(living->attribute()->numericRange(), velmo::VLRange{50, 0});
  auto range = std::make_shared<app::VLNumericRangeCell>(env()->theme());
  range->setContext(cellContext());
  range->setCategoryAttribute(living);
  // Clearing sets both bounds to 0, which reads as no range.
  range->checkButtonTapped();
  const auto after = search()->attributeFilter()->selectedRangeForAttribute(living->attribute());
  EXPECT_EQ(after.from, 0);
  EXPECT_EQ(after.to, 0);

  auto form = menuForm(410);
  showForm(form);
  form->advertNumberChanged("77");
  auto* cell = filterCell<app::VLAttributeInputCell>(*form, "advertNumber");
  ASSERT_NE(cell, nullptr);
  cell->checkButtonTapped();
  // The clear is posted to the main queue, so the number is still there until the queue runs.
  EXPECT_EQ(form->advertNumber(), "77") << "forgotten on the next turn of the main queue only";
  driver().runUntilIdle();
  EXPECT_EQ(form->advertNumber(), "");
}

TEST_F(SearchFormTest, SwitchesWriteTheirFieldsAndSaveTheList) {
  // Two general rows built by name with type 9 and the identifiers the switch cell writes to.
  auto languages = app::CategoryAttributeHelper::categoryAttributeWithName("Alle Sprachen", 9, "useLanguageFilter");
  auto free = app::CategoryAttributeHelper::categoryAttributeWithName("Gratis", 9, "advertType");
  search()->setUseLanguageFilter(true);
  auto cell = std::make_shared<app::VLAttributeCheckmarkCell>(env()->theme());
  cell->setContext(cellContext());
  cell->setCategoryAttribute(languages);
  // The switch is the inverse of the filter: useLanguageFilter true shows the all-languages switch
  // off.
  EXPECT_FALSE(cell->switcher().isOn());
  cell->switcher().setOn(true);
  // Switching on clears the language filter.
  cell->switchValueChanged();
  EXPECT_FALSE(search()->useLanguageFilter());
  cell->setCategoryAttribute(free);
  cell->switcher().setOn(true);
  cell->switchValueChanged();
  // The free row's switch on sets advert type 3.
  EXPECT_EQ(search()->advertType(), 3);
  // storedSearch reads from the database, so this shows the cell also saved the list.
  EXPECT_FALSE(storedSearch()->useLanguageFilter()) << "saved with the list";
  auto* before = &cell->switcher();
  cell->buildUI();
  // A second buildUI reuses the existing switch instead of adding another.
  EXPECT_EQ(&cell->switcher(), before) << "one switch for the cell's life";
}

TEST_F(SearchFormTest, FromAndToButtonsReportTheirBoundOncePerTap) {
  struct Picks : app::FromToTableViewCellDelegate {
    // Records true for a tap on the from button and false for one on the to button.
    void didSelectCategoryAttribute(const RowPtr&, bool isFrom) override { bounds.push_back(isFrom); }
    std::vector<bool> bounds;
  };
  auto form = menuForm(410);
  showForm(form);
  auto* cell = dynamic_cast<app::FromToTableViewCell*>(form->tableView().cellForRow({1, rowOf(*form, "28")}));
  ASSERT_NE(cell, nullptr);
  auto picks = std::make_shared<Picks>();
  cell->setDelegate(picks);
  driver().tap(cell->btnFrom());
  driver().tap(cell->btnTo());
  settle();
  // One report per tap, in tap order.
  EXPECT_THAT(picks->bounds, testing::ElementsAre(true, false));
  // A double tap: its second touch counts two taps and reports nothing more.
  picks->bounds.clear();
  // Presses go through the window at the button's centre, so the button's own tap handling counts
  // them.
  const auto centre = cell->btnTo().convertRect(cell->btnTo().bounds(), nullptr).center();
  window().mousePressed(centre, 1);
  window().mouseReleased(centre);
  // Click count 2 marks the second press of a double tap; the expectation below shows it reports
  // nothing, leaving only the first press's false.
  window().mousePressed(centre, 2);
  window().mouseReleased(centre);
  settle();
  EXPECT_THAT(picks->bounds, testing::ElementsAre(false));
}

// ---- typed bounds ----

// A bound typed into the from/to input of a search, read as the insertion form reads a number: the text
// stays as typed; a number is the bound the search holds and sends; any other text (and a fraction for a
// whole number) is refused whole, red with a line saying what the field needs, and the bound held before
// stays. Once "12,50" was searched as 1250, "ca. 500" as 500 and "1e3" as 1000, without a word; "1.250"
// as 1.25, and "-5" was dropped with no line, the search running without the bound.
// Decimals: more digits after the mark than the bound holds (a price's third, a whole number's third).
// Negative: below 0, which a search cannot send; Beyond: longer than a search sends exactly.
enum class Bound { Taken, Unreadable, NotWhole, Decimals, Negative, Beyond };
// One typed text and what each of the two rows makes of it: the price takes decimals, the living
// space takes whole numbers.
struct BoundCase {
  const char* name;
  const char* typed;
  Bound price;  // a decimal number
  double priceValue;
  Bound space;  // the living space, a whole number
  double spaceValue;
};

// priceValue or spaceValue is the bound the search holds after a Taken case and is 0 in every
// other case; "Emptied" is Taken with 0, which removes the bound.
const BoundCase kBoundCases[] = {
    {"DecimalComma", "12,50", Bound::Taken, 12.5, Bound::NotWhole, 0},
    {"DecimalPoint", "12.50", Bound::Taken, 12.5, Bound::NotWhole, 0},
    {"SpaceGroups", "1 250", Bound::Taken, 1250, Bound::Taken, 1250},
    {"ApostropheGroups", "1'250", Bound::Taken, 1250, Bound::Taken, 1250},
    {"NarrowNoBreakSpaceAndComma", "1\u202F250,50", Bound::Taken, 1250.5, Bound::NotWhole, 0},
    {"WholeAmountDash", "12.-", Bound::Taken, 12, Bound::Taken, 12},
    {"Approximately", "ca. 500", Bound::Unreadable, 0, Bound::Unreadable, 0},
    {"Exponent", "1e3", Bound::Unreadable, 0, Bound::Unreadable, 0},
    {"EnglishGrouping", "1,250.50", Bound::Unreadable, 0, Bound::Unreadable, 0},
    {"Unit", "500 CHF", Bound::Unreadable, 0, Bound::Unreadable, 0},
    {"Emptied", "", Bound::Taken, 0, Bound::Taken, 0},
    {"BlankNotBeforeThree", "12 50", Bound::Unreadable, 0, Bound::Unreadable, 0},
    {"GermanThousands", "1.250", Bound::Decimals, 0, Bound::Decimals, 0},
    {"EnglishThousands", "1,250", Bound::Decimals, 0, Bound::Decimals, 0},
    {"ThreeDecimals", "12.345", Bound::Decimals, 0, Bound::Decimals, 0},
    {"TenthOfACent", "0.004", Bound::Decimals, 0, Bound::Decimals, 0},
    {"Cents", "0.05", Bound::Taken, 0.05, Bound::NotWhole, 0},
    {"ZerosInAWholeNumber", "85,00", Bound::Taken, 85, Bound::Taken, 85},
    {"Negative", "-5", Bound::Negative, 0, Bound::Negative, 0},
    {"LargestBound", "999 999 999 999", Bound::Taken, 999999999999, Bound::Taken, 999999999999},
    {"LargestBoundAndCents", "999'999'999'999.99", Bound::Beyond, 0, Bound::NotWhole, 0},
    {"LargestBoundAndOne", "1 000 000 000 000", Bound::Beyond, 0, Bound::Beyond, 0},
    {"SixteenDigits", "9007199254740993", Bound::Beyond, 0, Bound::Beyond, 0},
    {"TwentyDigits", "12345678901234567890", Bound::Beyond, 0, Bound::Beyond, 0},
};

class TypedBounds : public SearchFormTest,
                    public ::testing::WithParamInterface<std::tuple<const char*, BoundCase>> {
 protected:
  // Typed first in each case, so a refused text can be seen to leave the earlier bound in place.
  static constexpr double kHeld = 100;  // the lower bound typed before

  // The row's input from the form, its from field emptied, the text typed and the field left by the
  // return key; the input.
  app::FromToFreeTextViewController* typeFrom(SearchViewController& form, const std::string& row,
                                              const std::string& typed) {
    // The filter row pushes the from/to input; if it pushed something else the cast gives null and
    // the helper stops.
    auto* input = dynamic_cast<app::FromToFreeTextViewController*>(tapFilterRow(form, row));
    EXPECT_NE(input, nullptr) << "the row opens the from/to input";
    if (!input) return nullptr;
    driver().tap(input->txtFrom());
    // Backspaces as many times as the field has characters, so the typed text replaces, rather
    // than extends, the bound shown.
    driver().pressBackspace(input->txtFrom(), static_cast<int>(input->txtFrom().text().size()));
    driver().type(input->txtFrom(), typed);
    // Return leaves the field, which is when the input reads and validates the text.
    driver().pressReturn(input->txtFrom());
    settle();
    return input;
  }
  void back(SearchViewController& form) {
    form.navigationController()->popViewController(false);
    settleAll();
  }
};

TEST_P(TypedBounds, ABoundIsTheNumberTypedOrRefusedWhole) {
  const auto& [row, c] = GetParam();
  // The parameter names the row: "price" or "29", the living space.
  const bool price = std::string(row) == "price";
  const Bound outcome = price ? c.price : c.space;
  const double value = price ? c.priceValue : c.spaceValue;
  scriptIds({1, 2, 3});
  auto form = menuForm(410);
  showForm(form);
  // The price row's attribute is attribute 1; the living space's comes from the 410 to 29 link.
  auto attribute = price ? velmo::VLAttribute::getById(1) : link(410, 29)->attribute();
  ASSERT_NE(attribute, nullptr);
  // The earlier bound: 100 typed and taken, then back to the form.
  ASSERT_NE(typeFrom(*form, row, "100"), nullptr);
  back(*form);
  ASSERT_EQ(search()->attributeFilter()->selectedRangeForAttribute(attribute).from, kHeld);

  auto* input = typeFrom(*form, row, c.typed);
  ASSERT_NE(input, nullptr);
  // The field keeps the text exactly as typed, refused or not.
  EXPECT_EQ(input->txtFrom().text(), c.typed) << "no keystroke is dropped";
  const bool refused = outcome != Bound::Taken;
  // Red text marks a refusal; a taken text keeps its normal colour.
  EXPECT_EQ(input->txtFrom().textColor() == env()->theme().redColor(), refused);
  std::string line;
  if (outcome == Bound::NotWhole) line = text("apps.insertion.numberwhole");
  // The refusal line quotes an example of a readable number: 12 with the current decimal mark and
  // 50 for the price, 1250 for the whole-number row.
  if (outcome == Bound::Unreadable)
    line = kit::DVLocalization::substitute(text("apps.insertion.numberrefused"),
                                           {price ? "12" + app::TypedNumber::decimalMark() + "50" : "1250"});
  if (outcome == Bound::Decimals)
    line = kit::DVLocalization::substitute(
        text(price ? "apps.insertion.numbercents" : "apps.insertion.numberwholegroups"),
        {app::Helper::formattedDouble(1250)});
  // From 0 to the longest number a search sends exactly.
  if (outcome == Bound::Negative || outcome == Bound::Beyond)
    line = kit::DVLocalization::substitute(text("apps.insertion.numberrange"),
                                           {"0", app::Helper::formattedDouble(999999999999.0)});
  EXPECT_EQ(input->lblRefusedFrom().text(), line);
  EXPECT_EQ(input->lblRefusedTo().text(), "") << "the other field says nothing";
  if (refused) {
    EXPECT_TRUE(ui::testing::Driver::isShowing(input->lblRefusedFrom()));
    EXPECT_THAT(layoutFaults(), testing::IsEmpty()) << "the line shows whole";
  }
  if (std::string(c.name) == "Approximately" && price) driver().snapshot("search-range-typing-refused-phone");
  if (std::string(c.name) == "GermanThousands" || std::string(c.name) == "Negative")
    driver().snapshot("search-range-typing-" + std::string(c.name) + (price ? "-price" : "-space") + "-phone");

  // What the search holds: the number typed, or the bound held before.
  const double held = refused ? kHeld : value;
  const auto range = search()->attributeFilter()->selectedRangeForAttribute(attribute);
  // The upper bound was never typed and stays 0, meaning open.
  EXPECT_EQ(range.from, held);
  EXPECT_EQ(range.to, 0);
  back(*form);
  // Leaving the input must not change the bound again.
  EXPECT_EQ(search()->attributeFilter()->selectedRangeForAttribute(attribute).from, held) << "leaving writes nothing else";

  // A text refused stands on the form: the search says why and sends nothing.
  if (refused) {
    // With a refused text on the form the search button shows the same line as the input and sends
    // nothing.
    driver().tap(form->searchButton());
    settleAll();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), line);
    driver().tapAlertButton(0);
    settleAll();
    EXPECT_TRUE(requestsTo("POST", "search").empty());
    return;
  }

  // And what the search sends.
  ASSERT_NE(searchFrom(*form), nullptr);
  const auto searches = requestsTo("POST", "search");
  ASSERT_EQ(searches.size(), 1u);
  const auto body = Json::parse(searches[0].body);
  const auto& ranges = body["AttributeFilter"]["AttributeRanges"];
  // Ranges are sent by the numeric range's id; 0 stands for an attribute without one.
  const int rangeId = attribute->numericRange() ? static_cast<int>(attribute->numericRange()->id()) : 0;
  Json sent;
  if (ranges.is_array())
    for (const auto& r : ranges)
      if (r.value("Id", 0) == rangeId) sent = r;
  // A held bound of 0 means no range, so nothing for this id may be sent.
  if (held == 0) {
    EXPECT_TRUE(sent.is_null()) << body["AttributeFilter"].dump();
  } else {
    ASSERT_FALSE(sent.is_null()) << body["AttributeFilter"].dump();
    // The lower bound is sent as held; the upper is sent as 0.
    EXPECT_DOUBLE_EQ(sent.value("From", -1.0), held);
    EXPECT_DOUBLE_EQ(sent.value("To", -1.0), 0);
  }
}

// Each case runs for both rows, named e.g. Price_DecimalComma and LivingSpace_DecimalComma.
INSTANTIATE_TEST_SUITE_P(Rows, TypedBounds,
                         ::testing::Combine(::testing::Values("price", "29"), ::testing::ValuesIn(kBoundCases)),
                         [](const auto& info) {
                           return std::string(std::string(std::get<0>(info.param)) == "price" ? "Price" : "LivingSpace") +
                                  "_" + std::get<1>(info.param).name;
                         });

// The refused bound says why in each language.
TEST_F(SearchFormTest, ARefusedBoundSaysWhyInEachLanguage) {
  // Three language ids of the app; the code shown in the trace comes from the localisation itself.
  for (const int language : {1, 3, 4}) {
    context()->localization().setCurrentLanguage(language);
    const std::string code = context()->localization().appLanguageIsoString().value_or("?");
    SCOPED_TRACE(code);
    auto form = menuForm(410);
    showForm(form);
    auto* input = dynamic_cast<app::FromToFreeTextViewController*>(tapFilterRow(*form, "price"));
    ASSERT_NE(input, nullptr);
    // The from field gets a refused text, the to field a readable one.
    driver().type(input->txtFrom(), "ca. 500");
    driver().pressReturn(input->txtFrom());
    driver().tap(input->txtTo());
    driver().type(input->txtTo(), "1 250,5");
    driver().pressReturn(input->txtTo());
    settle();
    // The refusal line uses the current language's decimal mark in its example.
    EXPECT_EQ(input->lblRefusedFrom().text(),
              kit::DVLocalization::substitute(text("apps.insertion.numberrefused"),
                                              {"12" + app::TypedNumber::decimalMark() + "50"}));
    EXPECT_EQ(input->lblRefusedTo().text(), "");
    const auto range = search()->attributeFilter()->selectedRangeForAttribute(velmo::VLAttribute::getById(1));
    EXPECT_EQ(range.from, 0);
    // The to bound "1 250,5" is taken as 1250.5 in every language tried, while the refused from
    // stays 0.
    EXPECT_EQ(range.to, 1250.5);
    EXPECT_THAT(layoutFaults(), testing::IsEmpty());
    driver().snapshot("search-range-typing-refused-" + code + "-phone");
    // Clears the bounds so the next language's form starts without them.
    search()->attributeFilter()->clearAll();
  }
}

TEST_F(SearchFormTest, ARefusedBoundOnTheTablet) {
  usePad();
  auto form = menuForm(410);
  showForm(form);
  auto* input = dynamic_cast<app::FromToFreeTextViewController*>(tapFilterRow(*form, "29"));
  ASSERT_NE(input, nullptr);
  // The living space is a whole number, so "85,5" is refused with the whole-number line.
  driver().type(input->txtFrom(), "85,5");
  driver().pressReturn(input->txtFrom());
  settle();
  EXPECT_EQ(input->lblRefusedFrom().text(), text("apps.insertion.numberwhole"));
  driver().snapshot("search-range-typing-refused-de-pad");
}

// The menu forms on the tablet, in its column: every row has its cell, no label is cut or outside the window.
TEST_F(SearchFormTest, PadMenuForms) {
  usePad();
  // Both forms on the tablet: 410 with rooms and price, 14 without a price row.
  for (int category : {410, 14}) {
    SCOPED_TRACE(category);
    auto form = menuForm(category);
    showForm(form);
    driver().snapshot("search-form-menu-" + std::to_string(category) + "-pad");
    // The table in window coordinates must lie within the window's width.
    const auto table = form->tableView().convertRect(form->tableView().bounds(), nullptr);
    EXPECT_GE(table.x(), 0);
    EXPECT_LE(table.x() + table.width(), window().bounds().width()) << "inside the window";
    EXPECT_FALSE(pathIds(*form).empty()) << "the category's rows";
    expectEveryRowShownWhole(*form);
  }
}

// ---- a filter without its row ----

struct LevelClearCase {
  const char* name;
  // True: cleared by tapping the category browser's All row; false: by the path row's clear
  // button.
  bool byAllRow;  // else the row's clear button
};

class FilterWithoutRow : public SearchFormTest, public ::testing::WithParamInterface<LevelClearCase> {};

TEST_P(FilterWithoutRow, GoesWithTheCategoryThatHasNoRowForIt) {
  // The form pushed by the home row, so the browser and the clear button act on the real stack.
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);
  // The balcony on, as a person turns it on.
  auto* balcony = filterCell<app::VLAttributeCheckmarkCell>(*form, "37");
  ASSERT_NE(balcony, nullptr);
  driver().tap(balcony->switcher());
  settle();
  ASSERT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(link(410, 37), search()));

  // The "to rent" row, up to the level of real estate (16), which has no balcony row.
  form->tableView().scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
  settle();
  if (GetParam().byAllRow) {
    ASSERT_TRUE(driver().tapRow(form->tableView(), {0, 0}));
    settleAll();
    auto* browser = dynamic_cast<app::CategoriesViewController*>(homeStack().topViewController());
    ASSERT_NE(browser, nullptr);
    // The browser's categories hold a null entry for the All row, found here by searching for
    // nullptr.
    const auto& rows = browser->categories();
    const auto all = std::find(rows.begin(), rows.end(), nullptr);
    ASSERT_NE(all, rows.end()) << "an All row";
    // The All row sits in the browser's last section, at the index of the null entry.
    const int section = browser->tableView()->numberOfSections() - 1;
    ASSERT_TRUE(driver().tapRow(*browser->tableView(), {section, static_cast<int>(all - rows.begin())}));
    settleAll();
  } else {
    auto* cell = form->tableView().cellForRow({0, 0});
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->accessoryView(), nullptr);
    driver().tap(*cell->accessoryView());
    settleAll();
  }
  // Either way ends back on the form, now at category 16.
  ASSERT_EQ(homeStack().topViewController(), form);
  EXPECT_EQ(search()->categoryId(), 16);
  EXPECT_THAT(rowNames(*form), testing::Not(testing::Contains("37")));
  // Category 16 has no row for attribute 37, so its selection is dropped with the level.
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(link(410, 37), search())) << "no row shows it";
  driver().snapshot(std::string("search-form-real-estate-after-") + GetParam().name + "-phone");

  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  const auto searches = requestsTo("POST", "search");
  ASSERT_EQ(searches.size(), 1u);
  const auto body = searches[0].body;
  EXPECT_NE(body.find("\"CategoryId\":16"), std::string::npos) << body;
  // The search sends 16 and no longer carries the 37 row's value.
  EXPECT_EQ(body.find("3701"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(Ways, FilterWithoutRow,
                         ::testing::Values(LevelClearCase{"AllRow", true}, LevelClearCase{"ClearButton", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the radius ----

TEST_F(SearchFormTest, TheRadiusRowAndItsPickerTellTheSameRadius) {
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);
  // The radius row's text, or "no cell" when the row has no cell so the comparison fails readably.
  auto shownRadius = [&] {
    auto* cell = filterCell<app::VLAttributeEntriesCell>(*form, "searchDistance");
    return cell ? cell->detailTextLabel()->text() : std::string("no cell");
  };
  auto picker = [&] { return dynamic_cast<app::AttributeEntriesViewController*>(tapFilterRow(*form, "searchDistance")); };
  auto back = [&] {
    homeStack().popViewController(false);
    settleAll();
  };
  // No radius: the row shows none, and the picker checks none ("0 km" would be a radius chosen).
  EXPECT_EQ(shownRadius(), "");
  auto* radius = picker();
  ASSERT_NE(radius, nullptr);
  // checkedRow is nullopt when no radius is chosen; the message names the row title that would be
  // checked.
  EXPECT_EQ(radius->checkedRow(), std::nullopt) << radius->titleForRow(radius->checkedRow().value_or(0));
  driver().snapshot("search-form-radius-picker-none-phone");
  // 10 km picked: both tell it.
  ASSERT_EQ(radius->titleForRow(1), "10 km");
  // Tapping a radius pops the picker back to the form.
  ASSERT_TRUE(driver().tapRow(radius->tableView(), {0, 1}));
  settleAll();
  ASSERT_EQ(homeStack().topViewController(), form);
  EXPECT_EQ(shownRadius(), "10 km");
  radius = picker();
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->checkedRow(), std::optional<int>(1));
  back();
  // Cleared by the row's button: none again on both.
  auto* cell = filterCell<app::VLAttributeEntriesCell>(*form, "searchDistance");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->accessoryView(), nullptr);
  // The row's clear button removes the radius; the picker opened afterwards checks no row again.
  driver().tap(*cell->accessoryView());
  settle();
  EXPECT_EQ(shownRadius(), "");
  radius = picker();
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->checkedRow(), std::nullopt);
}

// ---- the search's identity ----

TEST_F(SearchFormTest, TheHistoryAndASearchJobNameTheSearchWithoutItsPaging) {
  logIn();
  // 45 scripted ids so the list pages beyond its first 20.
  resultstest::ResultsListTest::scriptIds(standinIds(45), 45);
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(list()->totalCount(), 45);
  // Paged on: the list's search now stands further on.
  scrollToEnd(*results);
  // Scrolling to the end loads further pages, moving the list's search offset past 20.
  ASSERT_GT(list()->offset(), 20);
  homeStack().popViewController(false);
  settleAll();
  ASSERT_EQ(homeStack().topViewController(), form);
  // The same criteria searched again from the form.
  results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  scrollToEnd(*results);

  auto history = context().client()->searchHistoryList();
  // Two searches with the same criteria make one history entry, as the entry holds no paging.
  ASSERT_EQ(history->count(), 1) << "the same search twice";
  const auto entry = history->historyEntries().front()->searchQueryString().value_or("");
  // The entry holds the criteria (language, category, sort field and order) and no offset.
  EXPECT_EQ(entry, "alng=de&cid=410&sf=dat&so=b");

  // Saved as a search job from the paged list: its criteria, no paging.
  results->collectionView().setContentOffset({0, 0}, false);
  settle();
  driver().tap(results->headerSearchResultView()->btnSavedSearch());
  settleAll();
  auto* stack = presentedStack(*results);
  ASSERT_NE(stack, nullptr);
  // The job form's save button is found by its accessibility identifier in the presented stack's
  // top screen.
  auto* jobForm = ui::testing::Driver::find<ui::Button>(
      *stack->topViewController()->view(), [](ui::Button& b) { return b.accessibilityIdentifier() == "btnSave"; });
  ASSERT_NE(jobForm, nullptr);
  driver().tap(*jobForm);
  settleAll();
  const auto posts = requestsTo("POST", "searchjobs");
  ASSERT_EQ(posts.size(), 1u);
  // The job's stored parameters equal the history entry: criteria without the list's paging.
  EXPECT_EQ(Json::parse(posts[0].body).value("SearchParameters", ""), entry);
}

// ---- an advert number instead of a search ----

class AdvertNumberSearch : public SearchFormTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The form from the home screen, the number typed into its row's picker, then the search button.
  AdvertSearchResultsViewController* lookUp(const std::string& number) {
    auto* form = formFromHome();
    if (!form) return nullptr;
    // The advert-number row pushes an input picker; its done button takes the number back to the
    // form.
    auto* picker = dynamic_cast<app::AttributeInputViewController*>(tapFilterRow(*form, "advertNumber"));
    EXPECT_NE(picker, nullptr);
    if (!picker) return nullptr;
    driver().type(picker->txtAttributeValue(), number);
    driver().tap(*picker->btnDone());
    settleAll();
    EXPECT_EQ(homeStack().topViewController(), form);
    // The search button then looks the number up as the form's search.
    return searchFrom(*form);
  }
};

TEST_P(AdvertNumberSearch, ShowsTheAdvertWithOnlyTheRefineButton) {
  const bool pad = GetParam();
  if (pad) usePad();
  logIn();
  // An advert id the scripted backend serves as a single advert.
  auto* results = lookUp("5007");
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(requestsTo("POST", "search").empty()) << "a number is looked up, not searched";
  ASSERT_NE(results->singleAdvertDetail(), nullptr);
  // The lookup shows exactly one item: the advert itself.
  EXPECT_EQ(itemCount(*results), 1);
  auto* header = results->headerSearchResultView();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(showing(header->btnSearch()));
  // The list holds the category's search, not this advert: a job would alert on every flat to rent.
  EXPECT_FALSE(showing(header->btnSavedSearch()));
  // The category button shows hit counts, which a lookup does not have.
  EXPECT_FALSE(showing(header->btnCategory())) << "no hit counts of a lookup";
  // The refine button leads, above the advert.
  auto* cell = cellAt(results->collectionView(), ui::IndexPath::forItem(0, 0));
  ASSERT_NE(cell, nullptr);
  const auto refine = header->btnSearch().convertRect(header->btnSearch().bounds(), nullptr);
  // The refine button ends above the first cell and spans the header's width within 20 points.
  EXPECT_LE(refine.maxY(), cell->convertRect(cell->bounds(), nullptr).minY());
  EXPECT_GE(refine.size.width, header->bounds().size.width - 20);
  driver().snapshot(pad ? "results-advert-number-pad" : "results-advert-number-phone");

  // Nothing saves the category's search in its place.
  results->saveAsSearchJob();
  settleAll();
  EXPECT_TRUE(requestsTo("POST", "searchjobs").empty());
  EXPECT_EQ(presentedStack(*results), nullptr);
}

TEST_P(AdvertNumberSearch, WithoutAnAdvertTheNoResultsScreenOffersNoSearchJob) {
  if (GetParam()) usePad();
  // An id with no advert behind it.
  auto* results = lookUp("4999999");
  ASSERT_NE(results, nullptr);
  // An alert may or may not show first; if it does it carries the no-advert message and is closed
  // before the screen below is checked.
  if (driver().visibleAlert()) {
    EXPECT_EQ(driver().visibleAlert()->message(), text("apps.noadvertwiththatid"));
    driver().tapAlertButton(0);
    settleAll();
  }
  ASSERT_TRUE(results->isNoSearchResultsViewVisible());
  auto* cell = noResultsCell(*results);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->lblTitle().text(), text("apps.noadvertwiththatid"));
  // No search-job offer for a failed lookup, but the refine button stays.
  EXPECT_FALSE(showing(cell->btnSaveSJ()));
  EXPECT_TRUE(showing(cell->btnSearch()));
  driver().snapshot(GetParam() ? "results-advert-number-none-pad" : "results-advert-number-none-phone");
}

INSTANTIATE_TEST_SUITE_P(Devices, AdvertNumberSearch, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

// An advert number the picker refuses says why as soon as it can no longer be one, and no way out of the
// picker drops it: the form keeps it on its row, red, and the search button says why instead of listing
// the whole category (54 flats to rent) in place of the one advert asked for. Once "Zurück" dropped it
// without a word, and "9999999999999", "1 250" and "12.-" were told to be whole numbers.
struct RefusedNumberCase {
  const char* name;
  const char* typed;
  const char* way;  // out of the picker: "back", "done" (then back), "return" (then back)
  // tooLong selects the length line, which states the allowed length of 10 digits; otherwise the
  // digits-only line.
  bool tooLong;     // else something that is no digit
};

// Each case leaves the picker a different way: back with the field open, done, or return, each
// followed by back.
const RefusedNumberCase kRefusedNumbers[] = {
    {"LetterBack", "12a3", "back", false},
    {"ThirteenDigitsDone", "9999999999999", "done", true},
    {"GroupedReturn", "1 250", "return", false},
    {"WholeAmountBack", "12.-", "back", false},
    {"ElevenDigitsReturn", "12345678901", "return", true},
};

class RefusedAdvertNumber : public SearchFormTest,
                            public ::testing::WithParamInterface<std::tuple<bool, RefusedNumberCase>> {
 protected:
  app::VLAttributeInputCell* numberRow(SearchViewController& form) {
    // The advert-number row's input cell, scrolled into view.
    return filterCell<app::VLAttributeInputCell>(form, "advertNumber");
  }
};

TEST_P(RefusedAdvertNumber, StaysOnTheFormAndTheSearchSaysWhy) {
  const auto& [pad, c] = GetParam();
  if (pad) usePad();
  logIn();
  // The expected line for both the picker and the search alert; ASSERT below ensures the key
  // resolved to some text.
  const std::string line = c.tooLong ? kit::DVLocalization::substitute(text("apps.search.advertnumberlength"), {"10"})
                                     : text("apps.search.advertnumberdigits");
  ASSERT_NE(line, "");
  const auto& red = env()->theme().redColor();
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);

  // Typed: the line shows as soon as the text can no longer be an advert number.
  auto* picker = dynamic_cast<app::AttributeInputViewController*>(tapFilterRow(*form, "advertNumber"));
  ASSERT_NE(picker, nullptr);
  driver().type(picker->txtAttributeValue(), c.typed);
  EXPECT_EQ(picker->txtAttributeValue().text(), c.typed) << "every keystroke stays";
  // The refusal shows while typing, without leaving the field.
  EXPECT_EQ(picker->lblRefused().text(), line) << "said while typing";
  EXPECT_TRUE(showing(picker->lblRefused()));
  EXPECT_EQ(picker->txtAttributeValue().textColor(), red);
  if (std::string(c.name) == "LetterBack")
    driver().snapshot(pad ? "search-advert-number-typing-refused-pad" : "search-advert-number-typing-refused-phone");

  // Left by the way of the case.
  const std::string way = c.way;
  if (way == "done") {
    driver().tap(*picker->btnDone());
    settleAll();
    // Done with a refused number keeps the picker on top and the line shown.
    EXPECT_EQ(homeStack().topViewController(), picker) << "Done keeps a refused number";
    EXPECT_EQ(picker->lblRefused().text(), line);
  } else if (way == "return") {
    driver().pressReturn(picker->txtAttributeValue());
    settleAll();
    EXPECT_EQ(picker->lblRefused().text(), line) << "said as the field closes";
  }
  // back() pops through the script runner; ASSERT_NO_FATAL_FAILURE stops the test if that helper
  // failed.
  ASSERT_NO_FATAL_FAILURE(back());
  ASSERT_EQ(homeStack().topViewController(), form);

  // The form keeps it, red, on its row.
  auto* row = numberRow(*form);
  ASSERT_NE(row, nullptr);
  // The form's row shows the refused text in red instead of dropping it.
  EXPECT_EQ(row->detailTextLabel()->text(), c.typed);
  EXPECT_EQ(row->detailTextLabel()->textColor(), red);
  if (std::string(c.name) == "LetterBack")
    driver().snapshot(pad ? "search-advert-number-refused-row-pad" : "search-advert-number-refused-row-phone");

  // The search says why and runs nothing.
  const auto searches = [this] {
    int n = 0;
    for (const auto& r : standin().requests())
      if (r.path == "/v1/search" || r.path.starts_with("/v1/advertdetails")) ++n;
    return n;
  };
  const int before = searches();
  driver().tap(form->searchButton());
  settleAll();
  // A refused number keeps the search from pushing any results list.
  EXPECT_EQ(homeStack().topViewController(), form) << "no results list";
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), line);
  if (std::string(c.name) == "LetterBack")
    driver().snapshot(pad ? "search-advert-number-refused-alert-pad" : "search-advert-number-refused-alert-phone");
  driver().tapAlertButton(0);
  settleAll();
  EXPECT_EQ(searches(), before) << "nothing searched nor looked up";

  // Opened again, the picker shows it with why; a number typed over it is looked up alone.
  picker = dynamic_cast<app::AttributeInputViewController*>(tapFilterRow(*form, "advertNumber"));
  ASSERT_NE(picker, nullptr);
  // The picker reopens with the refused text and its line.
  EXPECT_EQ(picker->txtAttributeValue().text(), c.typed);
  EXPECT_EQ(picker->lblRefused().text(), line);
  driver().pressBackspace(picker->txtAttributeValue(), static_cast<int>(picker->txtAttributeValue().text().size()));
  driver().type(picker->txtAttributeValue(), "5007");
  // A valid number clears the line while typing.
  EXPECT_EQ(picker->lblRefused().text(), "");
  driver().tap(*picker->btnDone());
  settleAll();
  ASSERT_EQ(homeStack().topViewController(), form);
  row = numberRow(*form);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->detailTextLabel()->text(), "5007");
  // The accepted number shows in the normal colour.
  EXPECT_NE(row->detailTextLabel()->textColor(), red);
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  // The accepted number is looked up as advert 5007, not posted as a search.
  EXPECT_TRUE(requestsTo("POST", "search").empty()) << "a number is looked up, not searched";
  ASSERT_NE(results->singleAdvertDetail(), nullptr);
  EXPECT_EQ(results->singleAdvertDetail()->id(), 5007);
}

// Every case runs on phone and tablet, named e.g. Phone_LetterBack.
INSTANTIATE_TEST_SUITE_P(Ways, RefusedAdvertNumber,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kRefusedNumbers)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Pad_" : "Phone_") +
                                  std::get<1>(info.param).name;
                         });

// The clear button of the row forgets a refused number as it forgets a number.
TEST_F(SearchFormTest, TheRowsClearButtonForgetsARefusedAdvertNumber) {
  // Hits scripted for the category search run after the number is cleared.
  scriptIds({1, 2, 3});
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);
  auto* picker = dynamic_cast<app::AttributeInputViewController*>(tapFilterRow(*form, "advertNumber"));
  ASSERT_NE(picker, nullptr);
  // A refused number left by popping the picker directly, as the back path does.
  driver().type(picker->txtAttributeValue(), "12a3");
  homeStack().popViewController(false);
  settleAll();
  auto* row = filterCell<app::VLAttributeInputCell>(*form, "advertNumber");
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->detailTextLabel()->text(), "12a3");
  ASSERT_NE(row->accessoryView(), nullptr) << "the clear button";
  // The clear button removes a refused number just as it removes an accepted one.
  driver().tap(*row->accessoryView());
  settleAll();
  row = filterCell<app::VLAttributeInputCell>(*form, "advertNumber");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->detailTextLabel()->text(), "");
  // Searched again as the category's search, the number gone.
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  // With the number gone the button runs the category's search: one POST.
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
}

// ---- a bound refused on the form ----

// A bound its input refuses stays on the form as the advert number does: whichever way the member leaves
// the input, the row shows the text typed in place of the bound, red, and the search button says why and
// searches nothing, also where a valid bound was held before. Opened again, the input shows the text with
// why; a number typed over it is searched. Once "Zurück" emptied the row and the search ran without the
// bound ("AttributeRanges": null, every car), and a 20-digit bound was sent as another number.
enum class BoundLine { Unreadable, Decimals, NotWhole, Range };
struct RefusedBoundCase {
  const char* name;
  // The row names the attribute: "price" is attribute 1, the others are attribute ids parsed with
  // atoi.
  const char* row;    // "price", "35" (the mileage of cars), "29" (the living space of flats to rent)
  bool upper;         // typed into the upper bound, else the lower
  // A bound accepted first on the same side; an empty string skips that step.
  const char* held;   // a bound taken before, typed the same way ("" for none)
  const char* typed;  // the text refused
  const char* way;    // out of the input: "back" (the field open), "return" then back, "other" field then back
  BoundLine line;
};

// Each case types one refused text on one row and side and leaves the input one way; line selects
// the expected message.
const RefusedBoundCase kRefusedBounds[] = {
    {"PriceGermanThousandsBack", "price", false, "", "1.250", "back", BoundLine::Decimals},
    {"PriceNegativeReturn", "price", false, "", "-5", "return", BoundLine::Range},
    {"PriceBlankInsideOther", "price", false, "", "12 50", "other", BoundLine::Unreadable},
    {"PriceUnitBack", "price", true, "", "CHF 12", "back", BoundLine::Unreadable},
    {"PriceExponentReturn", "price", true, "", "1e3", "return", BoundLine::Unreadable},
    {"PriceArabicDigitBack", "price", false, "", "\u0663", "back", BoundLine::Unreadable},
    {"PriceFullWidthDigitsOther", "price", false, "", "\uFF11\uFF12", "other", BoundLine::Unreadable},
    {"PriceOverAHeldBoundBack", "price", false, "1'000", "1.250", "back", BoundLine::Decimals},
    {"PriceTwentyDigitsBack", "price", false, "", "12345678901234567890", "back", BoundLine::Range},
    {"PriceSixteenDigitsReturn", "price", true, "", "9007199254740993", "return", BoundLine::Range},
    {"PriceThirteenDigitsAndCentsBack", "price", false, "", "1234567890123,50", "back", BoundLine::Range},
    {"MileageFractionBack", "35", false, "", "12,50", "back", BoundLine::NotWhole},
    {"MileageLeadingMarkReturn", "35", false, "", ".5", "return", BoundLine::NotWhole},
    {"MileageNegativeOverAHeldBoundOther", "35", true, "150 000", "-5", "other", BoundLine::Range},
    {"MileageNineteenDigitsBack", "35", true, "", "1234567890123456789", "back", BoundLine::Range},
    {"LivingSpaceExponentBack", "29", false, "", "1e3", "back", BoundLine::Unreadable},
    {"LivingSpaceGroupedWithAPointReturn", "29", true, "", "1.000", "return", BoundLine::Decimals},
};

class RefusedBound : public SearchFormTest, public ::testing::WithParamInterface<std::tuple<bool, RefusedBoundCase>> {
 protected:
  // The form the home row of `menuType` pushes (the real opener), on the search tab's stack.
  SearchViewController* formFromHomeRow(std::int32_t menuType) {
    // Builds the tabs and home screen as formFromHome does, but taps the home row for any menu
    // type.
    home_ = make<app::HomeViewController>();
    std::shared_ptr<ui::ViewController> pane;
    if (env()->isPad()) pane = make<app::AdvertDetailViewController>();
    tabs_ = showTabs({.search = home_, .detail = pane});
    home_->initAllData();
    settleAll();
    const auto& layout = home_->layout();
    // Taps each home row whose menu type matches, searched section by section; null entries in the
    // layout are skipped.
    for (std::size_t section = 0; section < layout.size(); ++section)
      for (std::size_t row = 0; row < layout[section].size(); ++row)
        if (layout[section][row] && layout[section][row]->menuType == menuType) {
          EXPECT_TRUE(driver().tapRow(*home_->tableView(), {static_cast<int>(section), static_cast<int>(row)}));
        }
    settleAll();
    auto* form = dynamic_cast<SearchViewController*>(homeStack().topViewController());
    EXPECT_NE(form, nullptr) << "the home row " << menuType;
    return form;
  }
  // The range's input from its row, the field of the bound emptied and `typed` typed; the field stays open.
  app::FromToFreeTextViewController* typeBound(SearchViewController& form, const std::string& row, bool upper,
                                               const std::string& typed) {
    auto* input = dynamic_cast<app::FromToFreeTextViewController*>(tapFilterRow(form, row));
    EXPECT_NE(input, nullptr) << "the row opens the range's input";
    if (!input) return nullptr;
    // The bound's field: txtTo for the upper bound, txtFrom for the lower.
    auto& field = upper ? input->txtTo() : input->txtFrom();
    driver().tap(field);
    driver().pressBackspace(field, static_cast<int>(field.text().size()));
    // The field is left open: no return, so the case's way decides how it closes.
    driver().type(field, typed);
    return input;
  }
  // The expected line for a kind of refusal; whole switches to the whole-number texts and
  // examples.
  std::string lineFor(BoundLine kind, bool whole) {
    switch (kind) {
      case BoundLine::Unreadable:
        return kit::DVLocalization::substitute(text("apps.insertion.numberrefused"),
                                               {whole ? "1250" : "12" + app::TypedNumber::decimalMark() + "50"});
      case BoundLine::Decimals:
        return kit::DVLocalization::substitute(
            text(whole ? "apps.insertion.numberwholegroups" : "apps.insertion.numbercents"),
            {app::Helper::formattedDouble(1250)});
      case BoundLine::NotWhole: return text("apps.insertion.numberwhole");
      // From 0 to the longest number a search sends exactly.
      case BoundLine::Range:
        // From 0 to the longest number a search sends exactly.
        return kit::DVLocalization::substitute(text("apps.insertion.numberrange"),
                                               {"0", app::Helper::formattedDouble(999999999999.0)});
    }
    // Not reached for the four enum values; keeps every path returning.
    return {};
  }
  app::VLNumericRangeCell* rangeRow(SearchViewController& form, const std::string& row) {
    return filterCell<app::VLNumericRangeCell>(form, row);
  }
  int searches() {
    // Counts only searches; lookups are not part of these cases.
    int n = 0;
    for (const auto& r : standin().requests())
      if (r.path == "/v1/search") ++n;
    return n;
  }
};

TEST_P(RefusedBound, StaysOnItsRowAndTheSearchSaysWhyAndSendsNothing) {
  const auto& [pad, c] = GetParam();
  if (pad) usePad();
  scriptIds({1, 2, 3});
  const std::string row = c.row;
  // The living space row is on menu 410's form; price and mileage on menu 113's.
  auto* form = formFromHomeRow(row == "29" ? 410 : 113);
  ASSERT_NE(form, nullptr);
  auto attribute = velmo::VLAttribute::getById(row == "price" ? 1 : std::atoi(c.row));
  ASSERT_NE(attribute, nullptr);
  // Integer attributes select the whole-number lines in lineFor.
  const bool whole = attribute->type() == velmo::VLAttributeTypeInteger;
  const std::string line = lineFor(c.line, whole);
  const auto& red = env()->theme().redColor();
  // The row prefixes its value with "from" or "to" for the side typed.
  const std::string word = text(c.upper ? "apps.to" : "apps.from");

  // A bound taken before.
  std::string heldShown;
  // An empty held string skips this step; otherwise the bound is typed, taken and shown on the row
  // before the refused text.
  if (*c.held) {
    auto* input = typeBound(*form, row, c.upper, c.held);
    ASSERT_NE(input, nullptr);
    ASSERT_NO_FATAL_FAILURE(back());
    auto* cell = rangeRow(*form, row);
    ASSERT_NE(cell, nullptr);
    heldShown = cell->detailTextLabel()->text();
    ASSERT_NE(heldShown, "");
  }
  // The range as held before the refused text, to which the search must still read the same
  // afterwards.
  const auto heldRange = search()->attributeFilter()->selectedRangeForAttribute(attribute);

  // Typed: said while the input is open.
  auto* input = typeBound(*form, row, c.upper, c.typed);
  ASSERT_NE(input, nullptr);
  auto& field = c.upper ? input->txtTo() : input->txtFrom();
  auto& refusedLine = c.upper ? input->lblRefusedTo() : input->lblRefusedFrom();
  EXPECT_EQ(field.text(), c.typed) << "every keystroke stays";

  // Left by the way of the case.
  const std::string way = c.way;
  // "back" presses nothing: the field is still open when back() pops the input.
  if (way == "return") driver().pressReturn(field);
  // "other" moves focus to the opposite field, which closes this one.
  if (way == "other") driver().tap(c.upper ? input->txtFrom() : input->txtTo());
  settleAll();
  EXPECT_EQ(refusedLine.text(), line) << "said as the field closes";
  ASSERT_NO_FATAL_FAILURE(back());
  ASSERT_EQ(homeStack().topViewController(), form);

  // The row keeps the text, red, in place of the bound; the search holds the bound as before.
  auto* cell = rangeRow(*form, row);
  ASSERT_NE(cell, nullptr);
  // The row shows the side's word and the text exactly as typed, e.g. "from 1.250".
  EXPECT_EQ(cell->detailTextLabel()->text(), word + " " + c.typed);
  EXPECT_EQ(cell->detailTextLabel()->textColor(), red);
  EXPECT_NE(cell->accessoryView(), nullptr) << "the clear button";
  const auto range = search()->attributeFilter()->selectedRangeForAttribute(attribute);
  EXPECT_EQ(range.from, heldRange.from);
  EXPECT_EQ(range.to, heldRange.to);

  // The search says why and sends nothing.
  const int before = searches();
  driver().tap(form->searchButton());
  settleAll();
  EXPECT_EQ(homeStack().topViewController(), form) << "no results list";
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  // The alert is titled with the row's attribute name and carries the same line as the input.
  EXPECT_EQ(alert->title(), attribute->name().value_or("?"));
  EXPECT_EQ(alert->message(), line);
  driver().tapAlertButton(0);
  settleAll();
  EXPECT_EQ(searches(), before) << "nothing searched";

  // Opened again, the input shows the text with why; a number typed over it is the bound searched.
  input = dynamic_cast<app::FromToFreeTextViewController*>(tapFilterRow(*form, row));
  ASSERT_NE(input, nullptr);
  auto& again = c.upper ? input->txtTo() : input->txtFrom();
  EXPECT_EQ(again.text(), c.typed);
  EXPECT_EQ(again.textColor(), red);
  EXPECT_EQ((c.upper ? input->lblRefusedTo() : input->lblRefusedFrom()).text(), line);
  // Cleared by the field's clear button, as a person clears a long text.
  driver().tap(again);
  settle();
  ASSERT_NE(again.clearButton(), nullptr);
  driver().tap(*again.clearButton());
  ASSERT_EQ(again.text(), "");
  // 1250 typed over the cleared text is a valid bound for every row in the table.
  driver().type(again, "1250");
  ASSERT_NO_FATAL_FAILURE(back());
  cell = rangeRow(*form, row);
  ASSERT_NE(cell, nullptr);
  EXPECT_NE(cell->detailTextLabel()->textColor(), red);
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  const auto sent = requestsTo("POST", "search");
  ASSERT_EQ(sent.size(), 1u);
  const auto body = Json::parse(sent[0].body);
  const auto& ranges = body["AttributeFilter"]["AttributeRanges"];
  ASSERT_TRUE(ranges.is_array()) << body["AttributeFilter"].dump();
  Json bound;
  for (const auto& r : ranges)
    if (r.value("Id", 0) == static_cast<int>(attribute->numericRange()->id())) bound = r;
  ASSERT_FALSE(bound.is_null()) << body["AttributeFilter"].dump();
  // The new bound is sent on the side typed as 1250.
  EXPECT_DOUBLE_EQ(bound.value(c.upper ? "To" : "From", -1.0), 1250);
}

// Every case runs on phone and tablet, named e.g. Pad_PriceUnitBack.
INSTANTIATE_TEST_SUITE_P(Ways, RefusedBound,
                         ::testing::Combine(::testing::Values(false, true), ::testing::ValuesIn(kRefusedBounds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Pad_" : "Phone_") +
                                  std::get<1>(info.param).name;
                         });

// The refused bound on its row and in the search's alert, in each language, on the phone and the tablet.
class RefusedBoundLanguages : public RefusedBound {};

TEST_P(RefusedBoundLanguages, TheRowAndTheAlertSayItInTheAppsLanguage) {
  // Only the device flag of the parameter is used; the case's own fields are ignored.
  const bool pad = std::get<0>(GetParam());
  if (pad) usePad();
  const std::string device = pad ? "pad" : "phone";
  for (const int language : {1, 3, 4}) {
    context()->localization().setCurrentLanguage(language);
    const std::string code = context()->localization().appLanguageIsoString().value_or("?");
    SCOPED_TRACE(code);
    auto* form = formFromHomeRow(113);
    ASSERT_NE(form, nullptr);
    // Mileage, a whole number, refuses "12,50"; the price refuses "1.250" as too many decimals.
    ASSERT_NE(typeBound(*form, "35", false, "12,50"), nullptr);
    ASSERT_NO_FATAL_FAILURE(back());
    ASSERT_NE(typeBound(*form, "price", true, "1.250"), nullptr);
    ASSERT_NO_FATAL_FAILURE(back());
    auto* km = rangeRow(*form, "35");
    ASSERT_NE(km, nullptr);
    EXPECT_EQ(km->detailTextLabel()->text(), text("apps.from") + " 12,50");
    EXPECT_EQ(km->detailTextLabel()->textColor(), env()->theme().redColor());
    EXPECT_THAT(layoutFaults(), testing::IsEmpty()) << "the row shows whole";
    driver().snapshot("search-bound-refused-row-km-" + code + "-" + device);
    auto* price = rangeRow(*form, "price");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->detailTextLabel()->text(), text("apps.to") + " 1.250");
    EXPECT_THAT(layoutFaults(), testing::IsEmpty()) << "the row shows whole";
    driver().snapshot("search-bound-refused-row-price-" + code + "-" + device);
    driver().tap(form->searchButton());
    settleAll();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    // With two rows refused the alert names the first row's line: the mileage's whole-number line.
    EXPECT_EQ(alert->message(), lineFor(BoundLine::NotWhole, true)) << "the first row refused: the mileage";
    driver().snapshot("search-bound-refused-alert-" + code + "-" + device);
    driver().tapAlertButton(0);
    settleAll();
    // No search ran in this or any earlier language.
    EXPECT_EQ(searches(), 0);
    // Back to the home screen so the next language's form is pushed afresh.
    homeStack().popToRootViewController(false);
    settleAll();
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, RefusedBoundLanguages,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values(kRefusedBounds[0])),
                         [](const auto& info) { return std::string(std::get<0>(info.param) ? "Pad" : "Phone"); });

// The row's clear button forgets the text refused with the bound.
TEST_F(RefusedBound, TheRowsClearButtonForgetsTheTextRefused) {
  scriptIds({1, 2, 3});
  auto* form = formFromHomeRow(113);
  ASSERT_NE(form, nullptr);
  // "ca. 500" is refused, so the row holds the text with a clear button.
  ASSERT_NE(typeBound(*form, "price", false, "ca. 500"), nullptr);
  ASSERT_NO_FATAL_FAILURE(back());
  auto* row = rangeRow(*form, "price");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->accessoryView(), nullptr);
  driver().tap(*row->accessoryView());
  settleAll();
  row = rangeRow(*form, "price");
  ASSERT_NE(row, nullptr);
  // The cleared row is empty, and the next search runs as the category's search.
  EXPECT_EQ(row->detailTextLabel()->text(), "");
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(requestsTo("POST", "search").size(), 1u);
}

// ---- a search that fails ----

struct FailureCase {
  const char* name;
  // True sets the client's clock a day ahead; false scripts an empty reply to the search.
  bool clockADayOff;  // else the search's reply is empty
  const char* messageKey;
};

class FailedSearch : public SearchFormTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSearch, ShowsItsErrorAndNeverTheOfferOfASearchJob) {
  const auto& c = GetParam();
  auto* form = formFromHome();
  ASSERT_NE(form, nullptr);
  if (c.clockADayOff) {
    // The client's clock runs 24 hours ahead of real time.
    context().client()->setClock([] { return std::chrono::system_clock::now() + std::chrono::hours(24); });
  } else {
    // An empty body for the search's reply, which the list cannot read.
    standin().script("POST", "search", {.body = ""});
  }
  auto* results = searchFrom(*form);
  ASSERT_NE(results, nullptr);
  ASSERT_FALSE(requestsTo("POST", "search").empty());
  ASSERT_TRUE(results->isNoSearchResultsViewVisible());
  auto* cell = noResultsCell(*results);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->lblTitle().text(), text("apps.search.failed"));
  EXPECT_EQ(cell->lblDescription().text(), text(c.messageKey));
  // A failed search offers no search job, since nothing says it has no hits.
  EXPECT_FALSE(showing(cell->btnSaveSJ())) << "nothing says the search has no hits";
  EXPECT_TRUE(showing(cell->btnSearch()));
  // The title stays the plain search title, not a hit count.
  EXPECT_EQ(results->title(), text("apps.search")) << "not \"0 Treffer\": the hits are unknown";
  driver().snapshot(std::string("results-failed-") + c.name + "-phone");
}

// Named ClockADayOff and EmptyReply after their cases.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FailedSearch,
    ::testing::Values(FailureCase{"ClockADayOff", true, "apps.message.clockwrong"},
                      FailureCase{"EmptyReply", false, "apps.message.otherfail"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the tracking hits of a person's searches ----

// The app's tag-manager client, counting the hits made (pushes with an event) on their way to it.
class CountingTagManager final : public app::TagManager {
 public:
  // Wraps a tag manager; each call is passed to the inner one unchanged.
  explicit CountingTagManager(std::shared_ptr<app::TagManager> inner) : inner_(std::move(inner)) {}
  void setDispatchInterval(double seconds) override { inner_->setDispatchInterval(seconds); }
  void setPreviewUrl(const std::string& url) override { inner_->setPreviewUrl(url); }
  void openContainer(const std::string& id, ContainerCallback available) override {
    inner_->openContainer(id, std::move(available));
  }
  void push(const Json& update) override {
    // A push counts as a hit only when it is a JSON object with an "event" key; the bool adds 1 or
    // 0.
    hits += update.is_object() && update.contains("event");
    inner_->push(update);
  }
  Json get(const std::string& key) const override { return inner_->get(key); }
  void dispatch(DispatchCompletion completion) override { inner_->dispatch(std::move(completion)); }
  // Hits counted since construction; the tracking test compares it with what the collector
  // received.
  std::size_t hits = 0;

 private:
  // The real client under the counter; pushes still queue and send as in the app.
  std::shared_ptr<app::TagManager> inner_;
};

// The searches with the app's own tag-manager client, sending to the stand-in's ping recorder.
class SearchFormTracking : public SearchFormTest {
 protected:
  // The tag-manager configuration: container id, the collector's scheme and host, and a dispatch
  // interval of 12 seconds, which the test advances by.
  app::ServiceConfiguration serviceConfiguration() const override {
    return app::ServiceConfiguration::fromJsonText(
        R"({"tagManager": {"containerId": "GTM-T3ST42", "scheme": "http", "host": "tags.example.test",
                           "dispatchInterval": 12}})");
  }
  std::shared_ptr<app::TagManager> makeTagManager() override {
    // Pings go over HTTP to the scripted backend on localhost at its port, which records them.
    auto sender = std::make_shared<app::HttpPingSender>(platform::http::HttpSession::shared(),
                                                        "127.0.0.1:" + std::to_string(standin().port()));
    // The client queues hits in a file inside a temporary directory so the test leaves no queue
    // behind.
    client_ = app::LocalTagManager::create(serviceConfiguration().tagManager, sender, queue_.path() / "TagManagerHits.json");
    // The counter is returned to the app, so every push passes through it before reaching the
    // client.
    counting_ = std::make_shared<CountingTagManager>(client_);
    return counting_;
  }
  // The temporary directory for the client's hit queue.
  testsupport::TempDir queue_;
  std::shared_ptr<app::LocalTagManager> client_;
  std::shared_ptr<CountingTagManager> counting_;
};

TEST_F(SearchFormTracking, TheHitsOfAPersonsSearchesReachTheCollectorInBatchesWithinItsLimit) {
  // Six searches from the home screen produce more than 20 hits.
  for (int round = 0; round < 6; ++round) {
    auto* form = formFromHome();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(searchFrom(*form), nullptr);
  }
  ASSERT_GT(counting_->hits, 20u);
  // What is still queued goes at the next interval.
  driver().advance(12);
  // Waits until the client has no queued hits left, so every batch has reached the recorder.
  ASSERT_TRUE(pumpUntil([&] { return client_->queuedHitCount() == 0; }));
  settle();

  std::size_t arrived = 0, batches = 0;
  for (const auto& ping : standin().pings()) {
    // Only pings to the collect path are batches of hits.
    if (ping.path != "/gtm/collect") continue;
    ++batches;
    EXPECT_EQ(ping.host, "tags.example.test");
    // No batch is larger than the client's batch limit.
    EXPECT_LE(ping.body.size(), app::LocalTagManager::kMaxBatchBytes);
    const auto body = Json::parse(ping.body);
    EXPECT_EQ(body.value("containerId", ""), "GTM-T3ST42");
    // Sums the hits in each batch to compare with the count pushed.
    arrived += body["hits"].size();
  }
  // Each hit pushed arrives once: no hit lost or sent twice across batches.
  EXPECT_EQ(arrived, counting_->hits) << "every hit, once";
  // More than 20 hits need at least two batches within the byte limit.
  EXPECT_GE(batches, 2u) << counting_->hits << " hits";
  for (const auto& request : standin().requests()) {
    if (request.path != "/gtm/collect") continue;
    // Every collect request the backend saw carried a body.
    EXPECT_FALSE(request.body.empty()) << "a batch the collector refused";
  }
}

}  // namespace
