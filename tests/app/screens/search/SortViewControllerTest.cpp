#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "app/screens/routes/Routes.h"
#include "app/screens/search/CategoryCountViewController.h"
#include "app/screens/search/CategoryCountViewDelegate.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/screens/search/CategorySelectionView.h"
#include "app/screens/search/SortViewController.h"
#include "app/screens/search/SortViewDelegate.h"
#include "app/shell/BaseNavigationController.h"
#include "app/toolbox/Helper.h"
#include "kit/operations/Observation.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/SearchScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/sortings/CategorySearchSortings.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using searchtest::OpenedScreen;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Logs each callback as a string in call order, so a test can compare the whole sequence with
// ElementsAre; "newSearch YES" or "newSearch NO" carries the flag that was passed.
class RecordingListDelegate : public app::SortViewDelegate, public app::CategoryCountViewDelegate {
 public:
  void startSearchWithNewSort() override { calls.push_back("newSort"); }
  void startNewSearchFromCategoryCountView(bool start) override {
    calls.push_back(std::string("newSearch ") + (start ? "YES" : "NO"));
  }
  std::vector<std::string> calls;
};

// A results list stand-in from which the modal screens' routes present them, as from the results list.
class ModalTest : public searchtest::SearchScreenTest {
 protected:
  // The stand-in shown (in its column on the tablet), then `open` calls a route from it; the screen
  // presented at the root of the stack it presented.
  template <class Screen>
  std::shared_ptr<Screen> openFromList(const std::function<void(ui::ViewController& list)>& open) {
    list = make<OpenedScreen>("AdvertSearchResultsViewController");
    if (env()->isPad()) {
      // On the tablet the list's column, 320 points beside the pane; the screen covers that column.
      auto column = std::make_shared<ui::NavigationController>(list);
      column->setDefinesPresentationContext(true);
      auto split = std::make_shared<ui::SplitViewController>();
      split->setViewControllers({column, std::make_shared<ui::NavigationController>(
                                             make<OpenedScreen>("AdvertDetailViewController"))});
      window().setRootViewController(split);
      window().show();
      // Runs pending work so the split view is laid out before the route presents anything.
      driver().runUntilIdle();
    } else {
      show(list);
    }
    open(*list);
    // Advancing the driver and settling lets the route's presentation finish before the presented
    // stack is read.
    driver().advance(1);
    settle();
    auto* stack = dynamic_cast<ui::NavigationController*>(list->presentedViewController());
    // Returns null when nothing was presented, when the presented controller is not a navigation
    // stack, or when the stack is empty. The cast also yields null when the root is not a Screen,
    // so a caller's ASSERT_NE catches a wrong screen.
    if (!stack || stack->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<Screen>(stack->viewControllers().front());
  }
  // Where the presented stack lies in the window.
  ui::Rect presentedFrame() {
    auto* shown = list->presentedViewController();
    // The presented view's bounds are converted with a null target view; the pad tests read only
    // the width, expecting 320 for the column.
    return shown ? shown->view()->convertRect(shown->view()->bounds(), nullptr) : ui::Rect{};
  }
  bool isClosed() {
    driver().advance(1);
    settle();
    // Closed means that the list presents nothing and also that no popover is up, so a screen
    // shown as a popover would not count as closed.
    return list->presentedViewController() == nullptr && window().popupPresenter().count() == 0;
  }
  std::shared_ptr<OpenedScreen> list;
  std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
};

// category and withText feed searchFor; checked is both the expected selectedIndex and the only
// row that should carry an accessory view.
struct SortCase {
  const char* name;
  std::int32_t category;
  bool withText;
  std::vector<std::string> keys;  // the options' text keys in order
  std::size_t checked;
};

class SortScreen : public ModalTest, public ::testing::WithParamInterface<SortCase> {
 protected:
  std::shared_ptr<app::SortViewController> openSort(const std::shared_ptr<velmo::VLSearchParameters>& search) {
    return openFromList<app::SortViewController>([&](ui::ViewController& from) {
      env()->routes().showSort(from, {.search = search, .delegate = delegate});
    });
  }
  // Reuses the client's shared advert-list search parameters, cleared first so state from an
  // earlier test does not change the options offered.
  std::shared_ptr<velmo::VLSearchParameters> searchFor(const SortCase& c) {
    auto search = context().client()->advertDetailList()->searchParameters();
    search->clear();
    search->setCategoryId(c.category);
    if (c.withText) search->setSearchText("Velo");
    return search;
  }
};

TEST_P(SortScreen, ListsTheOptionsOfTheSearchAndChecksTheOneInForce) {
  const auto& c = GetParam();
  auto sort = openSort(searchFor(c));
  ASSERT_NE(sort, nullptr);
  std::vector<std::string> keys;
  // An option without a text key contributes "", which matches none of the expected keys.
  for (const auto& option : sort->sortOptions()) keys.push_back(option->textKey().value_or(""));
  EXPECT_THAT(keys, ElementsAreArray(c.keys));
  EXPECT_EQ(sort->selectedIndex(), c.checked);
  for (int row = 0; row < static_cast<int>(keys.size()); ++row) {
    auto* cell = sort->tableView()->cellForRow({0, row});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), text(keys[static_cast<std::size_t>(row)]));
    // Only the checked row has an accessory view; the streamed row number names the row that
    // failed.
    EXPECT_EQ(cell->accessoryView() != nullptr, static_cast<std::size_t>(row) == c.checked) << row;
  }
}

TEST_P(SortScreen, AnotherOptionSortsTheSearchOnceAndTheCheckedOneOnlyCloses) {
  const auto& c = GetParam();
  auto search = searchFor(c);
  auto sort = openSort(search);
  ASSERT_NE(sort, nullptr);
  const auto fieldBefore = search->sortField();
  // Tapping the row already in force must close the screen without changing the sort field,
  // calling the delegate or tracking an event.
  ASSERT_TRUE(driver().tapRow(*sort->tableView(), {0, static_cast<int>(c.checked)}));
  EXPECT_TRUE(isClosed());
  EXPECT_EQ(search->sortField(), fieldBefore);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(events().empty());
  // A search with a single option has no other row to tap, so the case ends here.
  if (c.keys.size() < 2) return;

  // Picks row 1 when row 0 is checked and row 0 otherwise, so the second tap always changes the
  // sort.
  const int other = c.checked == 0 ? 1 : 0;
  sort = openSort(search);
  ASSERT_NE(sort, nullptr);
  ASSERT_TRUE(driver().tapRow(*sort->tableView(), {0, other}));
  EXPECT_TRUE(isClosed());
  // sort still points to the closed screen, so its options can be read after closing and compared
  // with what the search took on.
  const auto& option = sort->sortOptions()[static_cast<std::size_t>(other)];
  EXPECT_EQ(search->sortField(), option->sortField());
  // sortOrder is compared with isAscending, so true in the search stands for ascending.
  EXPECT_EQ(search->sortOrder(), option->isAscending());
  EXPECT_THAT(delegate->calls, ElementsAre("newSort"));
  EXPECT_THAT(events(), ElementsAre("app_Interaction_PI-List-Sorting"));
  // Finds the raw tag-manager push of the sorting event and checks that its listDropdownValue is
  // the displayed text of the tapped option, not its key.
  const auto sorting = std::find_if(tagPushes().begin(), tagPushes().end(), [](const std::string& push) {
    return push.find("\"event\":\"app_Interaction_PI-List-Sorting\"") != std::string::npos;
  });
  ASSERT_NE(sorting, tagPushes().end());
  EXPECT_NE(sorting->find("\"listDropdownValue\":\"" + text(option->textKey().value_or("")) + "\""),
            std::string::npos)
      << *sorting;
}

const std::vector<std::string> kGeneral = {"apps.sort.relevance", "apps.sort.pricelow", "apps.sort.pricehigh",
                                           "apps.sort.oldest", "apps.sort.newest"};
const std::vector<std::string> kCars = {"apps.sort.relevance", "apps.sort.pricelow", "apps.sort.pricehigh",
                                        "apps.sort.mileagelow", "apps.sort.newest"};

// Without search text the relevance option is dropped, so those cases take the lists from their
// second entry; checked 3 then points at "apps.sort.newest". With text, relevance comes first and
// is checked. The "Jobs" cases offer only relevance and newest, or newest alone.
INSTANTIATE_TEST_SUITE_P(
    Searches, SortScreen,
    ::testing::Values(SortCase{"AllWithText", 0, true, kGeneral, 0},
                      SortCase{"AllWithoutText", 0, false, {kGeneral.begin() + 1, kGeneral.end()}, 3},
                      SortCase{"CarsWithText", 113, true, kCars, 0},
                      SortCase{"CarsWithoutText", 113, false, {kCars.begin() + 1, kCars.end()}, 3},
                      SortCase{"JobsWithText", 14, true, {"apps.sort.relevance", "apps.sort.newest"}, 0},
                      SortCase{"JobsWithoutText", 14, false, {"apps.sort.newest"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The same search is opened first on the phone and then, after switching the device, on the pad.
// Labels are read from the cells as displayed, in German, and must match the four options with
// newest checked at index 3.
TEST_F(ModalTest, CarsWithoutTextReadInGermanAndShowOnPhoneAndPad) {
  for (const bool pad : {false, true}) {
    if (pad) {
      useDevice(ui::Device::pad());
    }
    auto search = context().client()->advertDetailList()->searchParameters();
    search->clear();
    search->setCategoryId(113);
    auto sort = openFromList<app::SortViewController>(
        [&](ui::ViewController& from) { env()->routes().showSort(from, {.search = search}); });
    ASSERT_NE(sort, nullptr);
    std::vector<std::string> labels;
    for (int row = 0; row < sort->tableView()->numberOfRows(0); ++row)
      labels.push_back(sort->tableView()->cellForRow({0, row})->textLabel()->text());
    EXPECT_THAT(labels,
                ElementsAre("Preis aufsteigend", "Preis absteigend", "Kilometerstand aufsteigend", "Neueste zuerst"));
    EXPECT_EQ(sort->selectedIndex(), 3u);
    // No popover on either device, because the sort screen is presented modally on both.
    EXPECT_EQ(window().popupPresenter().count(), 0u);
    if (pad) {
      EXPECT_EQ(presentedFrame().size.width, 320) << "the list's column, not the window";
    }
    driver().snapshot(pad ? "sort-pad-column" : "sort-phone-modal");
    // The close button, not only a row tap, must dismiss the screen.
    sort->buttonCloseTapped();
    EXPECT_TRUE(isClosed());
  }
}

class CountsScreen : public ModalTest {
 protected:
  std::shared_ptr<velmo::VLSearchCounts> fetchCounts(const std::string& reply) {
    standin::ScriptedReply scripted;
    scripted.body = reply;
    standin().script("POST", "searchcounts", scripted);
    auto counts = velmo::VLSearchCounts::create();
    bool done = false;
    counts->asyncGetSearchCountsForCategoryId(velmo::CategoryId(0), kit::makeObserver({.success = [&](const auto&, std::int32_t) { done = true; }}));
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return counts;
  }
  std::shared_ptr<app::CategoryCountViewController> openCounts(const std::shared_ptr<velmo::VLSearchCounts>& counts) {
    return openFromList<app::CategoryCountViewController>([&](ui::ViewController& from) {
      env()->routes().showHitCounts(from, {.counts = counts, .delegate = delegate});
    });
  }
  // Scrolls each row into view and lets the driver go idle before asking for its cell, so each row
  // has a cell to read. A row without a CategorySelectionCell reads "<no cell>", and a missing
  // counter reads "-".
  std::vector<std::string> rows(app::CategoryCountViewController& screen) {
    std::vector<std::string> out;
    for (int row = 0; row < screen.tableView()->numberOfRows(0); ++row) {
      screen.tableView()->scrollToRow({0, row}, ui::TableViewScrollPosition::None, false);
      driver().runUntilIdle();
      auto* cell = dynamic_cast<app::CategorySelectionCell*>(screen.tableView()->cellForRow({0, row}));
      if (!cell) {
        out.push_back("<no cell>");
        continue;
      }
      const auto& view = cell->categorySelectionView();
      out.push_back(view.displayName() + " " + view.categoryCounter().value_or("-"));
    }
    return out;
  }
};

TEST_F(CountsScreen, ListsAllThenCategoriesByCountWithMiscellaneousLast) {
  // The All row sums every count: 900+100+50+30+200 = 1280. The other rows follow by descending
  // count (200, 100, 50); the row fed "15":30 shows "-" instead of its count, and the row fed "12"
  // comes last despite its 900.
  auto screen = openCounts(fetchCounts(R"({"12":900,"4":100,"14":50,"15":30,"16":200})"));
  ASSERT_NE(screen, nullptr);
  using app::Helper;
  EXPECT_THAT(rows(*screen), ElementsAre(text("apps.all") + " " + Helper::formattedInt(1280),
                                         "Immobilien " + Helper::formattedInt(200), "Autos " + Helper::formattedInt(100),
                                         "Jobs " + Helper::formattedInt(50), "Erotik -",
                                         "Diverses " + Helper::formattedInt(900)));
  // Scrolled back to the top so the snapshot starts at the All row.
  screen->tableView()->scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
  driver().snapshot("counts-phone-modal");
}

// With replies for "4" and "16", row 0 is All, row 1 the 200 row and row 2 the 100 row, so the tap
// selects category 4. The screen replaces the "pri" ascending sort with "dpo" descending and keeps
// the search text. The stored parameters with id 1 carry the new category too.
TEST_F(CountsScreen, ACategoryNarrowsTheSearchWithTheDefaultDrillDownSort) {
  auto search = context().client()->advertDetailList()->searchParameters();
  search->clear();
  search->setSearchText("Velo");
  search->setSortField(std::string("pri"));
  search->setSortOrder(true);
  auto screen = openCounts(fetchCounts(R"({"4":100,"16":200})"));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(driver().tapRow(*screen->tableView(), {0, 2}));  // Autos
  EXPECT_TRUE(isClosed());
  EXPECT_EQ(search->categoryId(), 4);
  EXPECT_EQ(search->sortField(), "dpo");
  EXPECT_FALSE(search->sortOrder());
  EXPECT_EQ(search->searchText(), "Velo");
  auto stored = velmo::VLSearchParameters::getById(1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->categoryId(), 4);
  EXPECT_THAT(delegate->calls, ElementsAre("newSearch YES"));
  EXPECT_THAT(events(), ElementsAre("app_Interaction_PI-List-Drilldown_Category"));
}

// Row 2 is the "15" row here. Its alert's second button (index 1) opens the home link; neither
// step is tracked, the category stays 0 and the screen stays open. The All row then closes the
// screen without changing the category or calling the delegate.
TEST_F(CountsScreen, TheAllRowOnlyClosesAndCategory15OnlyAlerts) {
  auto search = context().client()->advertDetailList()->searchParameters();
  search->clear();
  auto screen = openCounts(fetchCounts(R"({"15":30,"16":200})"));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(driver().tapRow(*screen->tableView(), {0, 2}));  // Erotik
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.noerotic"));
  ASSERT_TRUE(driver().tapAlertButton(1));
  settle();
  ASSERT_FALSE(openedUrls().empty());
  EXPECT_EQ(openedUrls().back(), app::Helper::urlForTesting(text("apps.links.home.phone")));
  EXPECT_TRUE(events().empty()) << "the counts screen tracks neither the alert nor the link";
  EXPECT_EQ(search->categoryId(), 0);
  EXPECT_FALSE(isClosed());
  ASSERT_TRUE(driver().tapRow(*screen->tableView(), {0, 0}));
  EXPECT_TRUE(isClosed());
  EXPECT_EQ(search->categoryId(), 0);
  EXPECT_TRUE(delegate->calls.empty());
}

// Counts that were never fetched give only the All row, with "-" as its count. Both times the
// screen covers the list's 320-point column and no popover is used.
TEST_F(CountsScreen, OnThePadTheCountsCoverTheColumnAndEmptyCountsShowOnlyAll) {
  useDevice(ui::Device::pad());
  auto screen = openCounts(velmo::VLSearchCounts::create());
  ASSERT_NE(screen, nullptr);
  EXPECT_THAT(rows(*screen), ElementsAre(text("apps.all") + " -"));
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_EQ(presentedFrame().size.width, 320) << "the list's column, not the window";
  screen->buttonCloseTapped();
  EXPECT_TRUE(isClosed());
  screen = openCounts(fetchCounts(R"({"4":100,"16":200,"12":3})"));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(presentedFrame().size.width, 320);
  driver().snapshot("counts-pad-column");
  screen->buttonCloseTapped();
  EXPECT_TRUE(isClosed());
}

}  // namespace
