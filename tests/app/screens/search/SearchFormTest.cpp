#include <gmock/gmock.h>

#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/Screens.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/DVCategorySelectionCell.h"
#include "app/screens/search/FromToTableViewCell.h"
#include "app/screens/search/SearchViewController.h"
#include "app/screens/search/SearchViewDelegate.h"
#include "app/screens/search/VLAttributeCheckmarkCell.h"
#include "app/screens/search/VLAttributeEntriesCell.h"
#include "app/screens/search/VLAttributeInputCell.h"
#include "app/screens/search/VLNumericRangeCell.h"
#include "app/shell/AppState.h"
#include "app/shell/EmptyScreens.h"
#include "app/shell/Menu.h"
#include "app/shell/ScreenRegistry.h"
#include "app/toolbox/CategoryAttributeHelper.h"
#include "app/toolbox/SearchHelper.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLRange.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::SearchViewController;
using Json = nlohmann::json;
using RowPtr = std::shared_ptr<velmo::VLCategoryAttribute>;

// The opener of a refine-mode form.
class RecordingSearchDelegate : public app::SearchViewDelegate {
 public:
  bool answersSearchControllerDidTapSearch() const override { return true; }
  void searchControllerDidTapSearch(const std::string&) override { ++searches; }
  int searches = 0;
};

// The results list's set-up (the client paged as the app configures it, every screen registered): the
// form opens that list.
class SearchFormTest : public resultstest::ResultsListTest {
 protected:
  std::string text(const std::string& key) { return env()->text(key); }
  // The default list's search as stored (records forgotten: read back from the database).
  std::shared_ptr<velmo::VLSearchParameters> storedSearch() {
    context().forgetRecords();
    return velmo::VLAdvertDetailList::listWithId(velmo::VLAdvertDetailList::kDefaultListId, "default")->searchParameters();
  }

  std::shared_ptr<SearchViewController> menuForm(std::int32_t category) {
    auto form = make<SearchViewController>();
    auto menu = std::make_shared<app::Menu>("", nullptr, nullptr);
    menu->menuType = category;
    form->setMenu(menu);
    return form;
  }
  std::shared_ptr<SearchViewController> refineForm() {
    auto form = make<SearchViewController>();
    form->setIsRefineSearch(true);
    return form;
  }
  std::shared_ptr<ui::NavigationController> showForm(const std::shared_ptr<SearchViewController>& form) {
    auto nav = show(form);
    settle();
    return nav;
  }

  // Section 1 as identifiers: a category attribute by its attribute id, a general row by its identifier.
  static std::vector<std::string> rowNames(const SearchViewController& form) {
    std::vector<std::string> names;
    for (const auto& row : form.populateAttributes())
      names.push_back(row->isGeneralAttribute() ? row->identifier().value_or("?") : std::to_string(row->attributeId()));
    return names;
  }
  static std::vector<std::int32_t> pathIds(const SearchViewController& form) {
    std::vector<std::int32_t> ids;
    for (const auto& c : form.categoriesHierarchy()) ids.push_back(c ? c->id() : 0);
    return ids;
  }
  static std::string cellClass(SearchViewController& form, int row) {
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
    const ui::IndexPath path{1, rowOf(form, name)};
    form.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
    settle();
    return dynamic_cast<Cell*>(form.tableView().cellForRow(path));
  }
  int rowOf(const SearchViewController& form, const std::string& name) {
    auto names = rowNames(form);
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  static RowPtr link(std::int32_t category, std::int32_t attribute) {
    return velmo::VLCategoryAttribute::getByCategoryId(velmo::CategoryId(category), velmo::AttributeId(attribute));
  }
  static std::shared_ptr<velmo::VLAttributeEntry> entry(const RowPtr& row, std::int32_t id) {
    for (auto& e : row->attribute()->entries())
      if (e->id() == id) return e;
    return nullptr;
  }
  static std::shared_ptr<velmo::VLCategory> category(std::int32_t id) {
    auto found = velmo::VLCategory::categoriesByIdsUnsorted({id});
    return found.count(id) ? found.at(id) : nullptr;
  }
  app::SearchFormCellContext cellContext() {
    return {.text = [this](const std::string& key) { return text(key); }, .search = search(), .save = [this] { list()->save(); }};
  }
  void scriptIds(const std::vector<int>& ids) {
    standin().script("POST", "search", {.body = Json{{"ObjectIds", ids}, {"TotalCount", ids.size()}}.dump()});
  }
};

// ---- rebuild ----

TEST_F(SearchFormTest, RefineWithoutCategoryHasOneOpenLevelThenPriceAndTheSevenGeneralRows) {
  search()->setCategoryId(0);
  auto form = refineForm();
  showForm(form);
  EXPECT_THAT(pathIds(*form), testing::ElementsAre(0));
  EXPECT_EQ(form->tableView().numberOfRows(0), 1);
  EXPECT_THAT(rowNames(*form), testing::ElementsAre("price", "searchLocation", "searchDistance", "stateCode", "username",
                                                    "advertNumber", "advertType", "useLanguageFilter"));
  EXPECT_EQ(form->title(), text("apps.search"));
  ASSERT_NE(form->txtKeyword(), nullptr);
  driver().snapshot("search-form-refine-phone-no-category");
}

TEST_F(SearchFormTest, Menu410ShowsRoomsAsFromToLivingSpaceAsRangeAndKeepsThePrice) {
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
  EXPECT_EQ(cellClass(*form, 0), "FromTo");
  EXPECT_EQ(cellClass(*form, 1), "NumericRange");
  EXPECT_EQ(cellClass(*form, 2), "Input");
  EXPECT_EQ(cellClass(*form, 3), "Checkmark");
  EXPECT_EQ(cellClass(*form, 4), "NumericRange") << "price";
  EXPECT_EQ(cellClass(*form, 6), "Entries") << "radius";
  driver().snapshot("search-form-menu-410-phone");
}

TEST_F(SearchFormTest, Menu14HasAKeywordBarNoPriceAndNoFreeRowAndSavesAdvertTypeZero) {
  search()->setAdvertType(3);
  search()->attributeFilter()->numericRange(link(410, 1)->attribute()->numericRange(), velmo::VLRange{100, 900});
  auto form = menuForm(14);
  showForm(form);
  ASSERT_NE(form->txtKeyword(), nullptr);
  EXPECT_THAT(rowNames(*form), testing::ElementsAre("38", "39", "40", "searchLocation", "searchDistance", "stateCode",
                                                    "username", "advertNumber", "useLanguageFilter"));
  EXPECT_FALSE(app::SearchHelper::priceDictionaryFromAttributeRanges(search()->attributeFilter()->attributeRanges()));
  EXPECT_EQ(search()->advertType(), 0);
  // Saved: the stored search reads the same.
  EXPECT_EQ(storedSearch()->advertType(), 0);
  driver().snapshot("search-form-menu-14-phone");
}

TEST_F(SearchFormTest, Refine4101ListsTheWholePathWithoutAnOpenLevel) {
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  EXPECT_THAT(pathIds(*form), testing::ElementsAre(16, 410, 4101));
  EXPECT_EQ(form->tableView().numberOfRows(0), 3);
}

// ---- category levels ----

TEST_F(SearchFormTest, ClearingALevelKeepsTheFilterAndClearingTheTopResetsIt) {
  auto bathroom = link(410, 37);
  {
    auto form = menuForm(4101);
    showForm(form);
    app::SearchHelper::setCategoryAttribute(bathroom, true, search());
    form->categoriesHierarchyRemoveCategoryAtIndex(1);  // the first visible row: 410 goes, 16 stays
    EXPECT_EQ(search()->categoryId(), 16);
    EXPECT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(bathroom, search())) << "the filter stays";
  }
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  form->categoriesHierarchyRemoveCategoryAtIndex(0);
  EXPECT_EQ(search()->categoryId(), 0);
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(bathroom, search()));
}

TEST_F(SearchFormTest, PickingTheSameCategoryKeepsTheFilterAnotherResetsIt) {
  auto balcony = link(410, 37);
  search()->setCategoryId(410);
  auto form = refineForm();
  showForm(form);
  app::SearchHelper::setCategoryAttribute(balcony, true, search());
  form->selectedCategory(category(410));
  EXPECT_TRUE(app::SearchHelper::isSelectedCategoryAttribute(balcony, search()));
  form->selectedCategory(category(4101));
  EXPECT_EQ(search()->categoryId(), 4101);
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(balcony, search()));
}

TEST_F(SearchFormTest, RemovingChildrenOfACategoryOffThePathChangesNothing) {
  search()->setCategoryId(4101);
  auto form = refineForm();
  showForm(form);
  form->categoriesHierarchyRemoveChildrenOfCategory(category(14));
  EXPECT_EQ(search()->categoryId(), 4101);
  form->categoriesHierarchyRemoveChildrenOfCategory(category(16));
  EXPECT_EQ(search()->categoryId(), 16);
}

// ---- search ----

TEST_F(SearchFormTest, WithoutCriterionTheSearchAsksForOneAndPushesNothing) {
  search()->setCategoryId(0);
  search()->setUseLanguageFilter(false);
  auto form = refineForm();
  auto nav = showForm(form);
  driver().tap(form->searchButton());
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.selectcriteria"));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(SearchFormTest, MenuSearchCarriesTheFilterSavesHistoryAndPushesTheResults) {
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
  EXPECT_EQ(results->listIsOpenedFromScreen, app::ListOpenedFromSearchForm);
  auto requests = requestsTo("POST", "search");
  ASSERT_EQ(requests.size(), 1u);
  const auto body = Json::parse(requests[0].body);
  EXPECT_NE(body.dump().find("\"CategoryId\":410"), std::string::npos) << body.dump();
  EXPECT_NE(body.dump().find("3701"), std::string::npos) << body.dump();

  auto history = context().client()->searchHistoryList();
  ASSERT_EQ(history->count(), 1);
  // The search as it was started: the results list adds the hits' ids afterwards.
  EXPECT_EQ(history->historyEntries().front()->searchQueryString(), "aidl=3701&alng=de&cid=410&ps=1000&sf=dat&so=b");
  driver().snapshot("search-form-results-pushed-phone");
}

TEST_F(SearchFormTest, AnAdvertNumberSurvivesAPickerAndReachesTheResultsList) {
  auto form = menuForm(410);
  auto nav = showForm(form);
  form->advertNumberChanged("123");
  driver().tapRow(form->tableView(), {1, rowOf(*form, "searchDistance")});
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
  EXPECT_NE(cell->accessoryView(), nullptr);

  driver().tap(form->searchButton());
  settle();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<app::AdvertSearchResultsViewController*>(nav->topViewController()), nullptr)
      << typeid(*nav->topViewController()).name();
  EXPECT_TRUE(requestsTo("POST", "search").empty()) << "a number is looked up, not searched";
}

TEST_F(SearchFormTest, RefineSearchTellsTheDelegateOnceAndTheTabletPopupGoes) {
  usePad();
  search()->setCategoryId(410);
  auto presenter = make<app::EmptyScreenViewController>(std::string("apps.search"));
  show(presenter);
  settle();
  auto delegate = std::make_shared<RecordingSearchDelegate>();
  auto form = refineForm();
  form->setDelegate(delegate);
  auto formNav = std::make_shared<ui::NavigationController>(form);
  // The opener sizes the popup: the theme's popup width, down to 20 points above the bottom.
  formNav->view()->setFrame({0, 0, 320, 708});
  presenter->presentViewController(formNav);
  settle();
  driver().snapshot("search-form-refine-pad-popup");
  driver().tap(form->searchButton());
  settle();
  EXPECT_EQ(delegate->searches, 1);
  EXPECT_EQ(presenter->presentedViewController(), nullptr);
  driver().advance(1);
  settle();
  EXPECT_FALSE(ui::testing::Driver::isShowing(*form->view()));
}

// ---- reset and cancel ----

TEST_F(SearchFormTest, ResetOnAnEmptySearchDoesNothing) {
  search()->setCategoryId(0);
  search()->setUseLanguageFilter(false);
  auto form = refineForm();
  showForm(form);
  form->buttonResetTapped();
  settle();
  EXPECT_EQ(driver().visibleAlert(), nullptr);
}

TEST_F(SearchFormTest, ResetAsksAndYesClearsAllButTheMenuCategory) {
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
  driver().tapAlertButton(1);
  settle();
  EXPECT_EQ(search()->categoryId(), 4101) << "the menu's category";
  EXPECT_FALSE(app::SearchHelper::isSelectedCategoryAttribute(link(410, 37), search()));
  EXPECT_FALSE(search()->searchText());
  EXPECT_FALSE(search()->sortField());
  EXPECT_EQ(search()->searchDistance(), 0);
  bool tracked = false;
  for (const auto& push : tagPushes()) tracked = tracked || push.find("app_Interaction_PI-Search-Reset") != std::string::npos;
  EXPECT_TRUE(tracked);
}

TEST_F(SearchFormTest, RefineCancelRestoresTheBackedUpSearch) {
  search()->setCategoryId(410);
  search()->setSearchText("loft");
  const auto backup = app::SearchHelper::backupSearchParameters(search());
  env()->state().setBackupQueryString(backup);
  auto presenter = make<app::EmptyScreenViewController>(std::string("apps.search"));
  show(presenter);
  settle();
  auto form = refineForm();
  presenter->presentViewController(std::make_shared<ui::NavigationController>(form));
  settle();
  form->selectedCategory(category(14));
  search()->setSearchText("other");
  search()->setSearchDistance(20);
  app::SearchHelper::setCategoryAttribute(form->populateAttributes().back(), true, search());
  form->dismissView();
  settle();
  EXPECT_EQ(search()->toString(), backup);
  EXPECT_EQ(storedSearch()->toString(), backup);
}

// ---- cells ----

TEST_F(SearchFormTest, CellValuesFollowTheRowsRules) {
  auto ctx = cellContext();
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<std::string()> shown;
    std::string expected;
    bool clearButton;
  };
  auto radius = app::CategoryAttributeHelper::categoryAttributeWithName("Umkreis", 1, "searchDistance");
  radius->setOptions(app::SearchHelper::buildRadiusOptions());
  auto price = app::CategoryAttributeHelper::categoryAttributeWithName("Preis", 7, "price");
  auto year = velmo::VLCategoryAttribute::getByAttributeId(velmo::AttributeId(4)).front();
  auto entries = std::make_shared<app::VLAttributeEntriesCell>(env()->theme());
  entries->setContext(ctx);
  auto range = std::make_shared<app::VLNumericRangeCell>(env()->theme());
  range->setContext(ctx);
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
    const bool hasClear = (std::string(c.name).rfind("radius", 0) == 0 ? entries->accessoryView() : range->accessoryView()) != nullptr;
    EXPECT_EQ(hasClear, c.clearButton) << c.name;
  }

  auto rooms = link(410, 28);
  rooms->setOptions(app::SearchHelper::buildRoomOptions());
  app::FromToTableViewCell::registerNib(env()->theme());
  auto fromTo = std::make_shared<app::FromToTableViewCell>(env()->theme());
  fromTo->awakeFromNib();
  fromTo->setContext(ctx);
  setRange(rooms, 1.5, 0);
  fromTo->setCategoryAttribute(rooms);
  EXPECT_EQ(fromTo->lblFrom().text(), "1 \u00bd");
  EXPECT_EQ(fromTo->lblTo().text(), "");
}

TEST_F(SearchFormTest, CellSnapshotsWithAndWithoutValues) {
  auto form = menuForm(410);
  showForm(form);
  driver().snapshot("search-form-cells-empty-phone");
  search()->setSearchDistance(10);
  search()->setSearchLocation("Bern");
  search()->attributeFilter()->numericRange(link(410, 28)->attribute()->numericRange(), velmo::VLRange{2, 4.5});
  search()->attributeFilter()->numericRange(link(410, 29)->attribute()->numericRange(), velmo::VLRange{50, 120});
  app::SearchHelper::setCategoryAttribute(link(410, 37), true, search());
  form->advertNumberChanged("123");
  form->rebuildSearch();
  form->reloadTableView();
  settle();
  driver().snapshot("search-form-cells-filled-phone");
  form->tableView().setContentOffset({0, 300});
  settle();
  driver().snapshot("search-form-cells-filled-phone-scrolled");
}

TEST_F(SearchFormTest, ClearingAParentSelectionAsksTheFormToReload) {
  struct Reloads : app::AttributeEntriesCellDelegate {
    void reloadSelectedChildrenForAttribute(const std::shared_ptr<velmo::VLAttribute>& a) override { attribute = a; }
    std::shared_ptr<velmo::VLAttribute> attribute;
  };
  auto make = link(113, 30);
  search()->attributeFilter()->setAttributeEntry(entry(make, 3001), true);
  auto delegate = std::make_shared<Reloads>();
  auto cell = std::make_shared<app::VLAttributeEntriesCell>(env()->theme());
  cell->setContext(cellContext());
  cell->setDelegate(delegate);
  cell->setCategoryAttribute(make);
  ASSERT_NE(cell->accessoryView(), nullptr);
  cell->checkButtonTapped();
  ASSERT_NE(delegate->attribute, nullptr);
  EXPECT_EQ(delegate->attribute->id(), 30);
  EXPECT_EQ(app::SearchHelper::selectedAttributeEntryOfCategoryAttribute(make, search()), nullptr);
}

TEST_F(SearchFormTest, ClearingRangeAndAdvertNumber) {
  auto living = link(410, 29);
  search()->attributeFilter()->numericRange(living->attribute()->numericRange(), velmo::VLRange{50, 0});
  auto range = std::make_shared<app::VLNumericRangeCell>(env()->theme());
  range->setContext(cellContext());
  range->setCategoryAttribute(living);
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
  EXPECT_EQ(form->advertNumber(), "77") << "forgotten on the next turn of the main queue only";
  driver().runUntilIdle();
  EXPECT_EQ(form->advertNumber(), "");
}

TEST_F(SearchFormTest, SwitchesWriteTheirFieldsAndSaveTheList) {
  auto languages = app::CategoryAttributeHelper::categoryAttributeWithName("Alle Sprachen", 9, "useLanguageFilter");
  auto free = app::CategoryAttributeHelper::categoryAttributeWithName("Gratis", 9, "advertType");
  search()->setUseLanguageFilter(true);
  auto cell = std::make_shared<app::VLAttributeCheckmarkCell>(env()->theme());
  cell->setContext(cellContext());
  cell->setCategoryAttribute(languages);
  EXPECT_FALSE(cell->switcher().isOn());
  cell->switcher().setOn(true);
  cell->switchValueChanged();
  EXPECT_FALSE(search()->useLanguageFilter());
  cell->setCategoryAttribute(free);
  cell->switcher().setOn(true);
  cell->switchValueChanged();
  EXPECT_EQ(search()->advertType(), 3);
  EXPECT_FALSE(storedSearch()->useLanguageFilter()) << "saved with the list";
  auto* before = &cell->switcher();
  cell->buildUI();
  EXPECT_EQ(&cell->switcher(), before) << "one switch for the cell's life";
}

TEST_F(SearchFormTest, FromAndToButtonsReportTheirBoundOncePerTap) {
  struct Picks : app::FromToTableViewCellDelegate {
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
  EXPECT_THAT(picks->bounds, testing::ElementsAre(true, false));
  // A double tap: its second touch counts two taps and reports nothing more.
  picks->bounds.clear();
  const auto centre = cell->btnTo().convertRect(cell->btnTo().bounds(), nullptr).center();
  window().mousePressed(centre, 1);
  window().mouseReleased(centre);
  window().mousePressed(centre, 2);
  window().mouseReleased(centre);
  settle();
  EXPECT_THAT(picks->bounds, testing::ElementsAre(false));
}

TEST_F(SearchFormTest, PadMenuForms) {
  usePad();
  for (int category : {410, 14}) {
    auto form = menuForm(category);
    showForm(form);
    driver().snapshot("search-form-menu-" + std::to_string(category) + "-pad");
  }
}

}  // namespace
