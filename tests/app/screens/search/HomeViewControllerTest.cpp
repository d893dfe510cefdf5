/*
 * Exercises the search tab's home screen, a HomeViewController shown as the root of a navigation
 * stack, through taps, typing and scripted count replies. The HomeScreen fixture shows it, runs
 * initAllData unless told not to, and reads row subtitles both from the layout model and from the
 * cells on screen. Tests cover the two count requests and their retry rule, keyword search, the
 * category rows and the all-categories row that opens the browser. They also cover the settings on
 * phone and tablet, the job notification and the keyword field's clear button. Screens the home
 * opens show up as OpenedScreen entries named by identifier.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/screens/search/CategorySelectionView.h"
#include "app/screens/search/HomeCell.h"
#include "app/screens/search/HomeViewController.h"
#include "app/services/NetmetrixConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AppState.h"
#include "app/shell/MemberSession.h"
#include "app/shell/Menu.h"
#include "app/shell/SettingsViewController.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/SearchHelper.h"
#include "kit/localization/DVLocalization.h"
#include "kit/localization/Language.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/search/SearchScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using app::HomeViewController;
using searchtest::OpenedScreen;
using ::testing::ElementsAre;

// Reply for the CategoryId 16 request: rent 410 and buy 438, shown in rows 0 and 1.
constexpr const char* kRealEstateCounts = R"({"410":120,"438":45})";
// Reply for the root request (CategoryId 0). Row 2 shows 4, row 3 shows 14, and row 4 sums every
// root: 3000 + 500 + 80 + 800 + 165 = 4545.
constexpr const char* kAllCounts = R"({"4":3000,"11":500,"12":80,"14":800,"16":165})";

class HomeScreen : public searchtest::SearchScreenTest {
 protected:
  // The home screen at the root of the search tab, its data initialised as the delegate does it.
  std::shared_ptr<HomeViewController> showHome(bool initialise = true) {
    // With initialise false the screen is shown without data, as an appearance that comes before
    // initAllData.
    home = make<HomeViewController>();
    stack = show(home);
    if (initialise) home->initAllData();
    return home;
  }
  // Reads section 0 of the layout model, one entry per row, with the settings row last.
  std::vector<std::string> subtitles() const {
    std::vector<std::string> out;
    for (const auto& menu : home->layout().at(0)) out.push_back(menu->subTitle);
    return out;
  }
  // Reads what the cell shows rather than the model; "<no cell>" for a row without a visible cell.
  std::string shownSubtitle(int row) {
    auto* cell = dynamic_cast<app::HomeCell*>(home->tableView()->cellForRow({0, row}));
    return cell ? cell->lblSubTitle()->text() : "<no cell>";
  }
  // The top of the stack as an opened screen, or null when it is the home or another real
  // controller.
  OpenedScreen* top() const { return dynamic_cast<OpenedScreen*>(stack->topViewController()); }

  // The home screen shown and its settings row tapped, the presentation finished: the settings and the
  // stack they came in (a modal on the phone, a popup on the tablet); nulls for what did not show.
  struct OpenedSettings {
    ui::NavigationController* stack = nullptr;
    app::SettingsViewController* settings = nullptr;
  };
  OpenedSettings openSettings() {
    showHome();
    settle();
    EXPECT_TRUE(driver().tapRow(*home->tableView(), {0, 5}));
    driver().advance(1);  // the presentation finishes: the values in force are noted
    settle();
    OpenedSettings opened;
    // presentedStack finds the navigation controller around the settings, or null when nothing was
    // presented.
    opened.stack = presentedStack(*home);
    if (opened.stack) opened.settings = dynamic_cast<app::SettingsViewController*>(opened.stack->topViewController());
    return opened;
  }

  std::shared_ptr<HomeViewController> home;
  std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(HomeScreen, CountsFillTheRowsWithTwoRequestsAndTheSettingsRowAsksNothing) {
  // The two replies are scripted in the order the requests go out: 16 first, then 0.
  scriptCounts(kRealEstateCounts, kAllCounts);
  showHome();
  // Row 4 comes from the root reply, the second one, so waiting for it waits for both replies.
  ASSERT_TRUE(pumpUntil([&] { return !home->layout().at(0).at(4)->subTitle.empty(); }));
  settle();
  EXPECT_THAT(countRequestBodies(), ElementsAre(R"({"CategoryId":16})", R"({"CategoryId":0})"));
  using app::Helper;
  // Rent 120, buy 45, cars 3000 (all of 4) and jobs 800 (14), then the 4545 sum; the settings row
  // has no count.
  EXPECT_THAT(subtitles(), ElementsAre(Helper::formattedInt(120), Helper::formattedInt(45), Helper::formattedInt(3000),
                                       Helper::formattedInt(800), Helper::formattedInt(4545), ""));
  EXPECT_EQ(shownSubtitle(0), Helper::formattedInt(120));
  EXPECT_EQ(shownSubtitle(4), Helper::formattedInt(4545));
  // The count sits 10 points after the measured title.
  auto* cell = dynamic_cast<app::HomeCell*>(home->tableView()->cellForRow({0, 0}));
  ASSERT_NE(cell, nullptr);
  // widthForText, given the label's own text and font, must give the width the cell laid out; 0.5
  // allows for rounding.
  EXPECT_NEAR(cell->lblSubTitle()->frame().origin.x,
              cell->textLabel()->frame().origin.x +
                  Helper::widthForText(cell->textLabel()->text(), 21, cell->textLabel()->font()) + 10,
              0.5);
  EXPECT_EQ(home->layout().at(0).at(0)->title, text("apps.home.realestate.rent"));
  EXPECT_EQ(home->layout().at(0).at(5)->title, text("Settings"));
  driver().snapshot("home-phone-counts");
}

TEST_F(HomeScreen, AFailedFirstCountWaitsForTheNextAppearanceAndARowGivesUpAfterTwoTries) {
  standin::ScriptedReply failure;
  // times = 1 limits the 500 to the first count request.
  failure.status = 500;
  failure.body = "{}";
  failure.times = 1;
  standin().script("POST", "searchcounts", failure);
  showHome();
  settle();
  // The pass inside initLayout spent the rent row's first try without a request.
  EXPECT_THAT(countRequestBodies(), ElementsAre(R"({"CategoryId":16})"));
  // dictCount keeps tries per category id. For 410 it is 2: one try spent inside initLayout and
  // one on the failed request.
  EXPECT_EQ(home->dictCount().at("410"), 2);
  // After the failure every row is blank, and the root request was not sent.
  EXPECT_THAT(subtitles(), ElementsAre("", "", "", "", "", ""));

  // Replies for the retry: 438 only for 16, then the root counts.
  scriptCounts(R"({"438":45})", kAllCounts);
  // Covering the home and popping back makes it appear again, which retries the counts.
  stack->pushViewController(make<OpenedScreen>("Other"), false);
  settle();
  stack->popViewController(false);
  ASSERT_TRUE(pumpUntil([&] { return countRequestBodies().size() >= 2; }));
  settle();
  const auto bodies = countRequestBodies();
  ASSERT_GE(bodies.size(), 2u);
  EXPECT_EQ(bodies[1], R"({"CategoryId":16})");
  // The rent row, with both tries spent, stays blank while buy takes 45 from the new reply.
  EXPECT_EQ(subtitles().at(0), "");
  EXPECT_EQ(subtitles().at(1), app::Helper::formattedInt(45));
}

TEST_F(HomeScreen, AnAppearanceBeforeTheDataInitialisationTracksNothingAndAsksNothing) {
  showHome(false);
  settle();
  // Not yet initialised: the appearance tracks no event, asks for no counts and leaves the
  // language unmarked.
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(countRequestBodies().empty());
  EXPECT_FALSE(env()->state().isSelectedLanguage());
  // initAllData marks the language selected and tracks the home view event once.
  home->initAllData();
  EXPECT_TRUE(env()->state().isSelectedLanguage());
  EXPECT_THAT(events(), ElementsAre("app_Interaction_PI-Home-View_Home"));
}

TEST_F(HomeScreen, InitAllDataSetsUpTheTabsLast) {
  home = make<HomeViewController>();
  bool languageMarkedFirst = false;
  int calls = 0;
  // setupTabs is replaced to see when it runs: it must run once, after the language is already
  // marked.
  home->setupTabs = [&] {
    ++calls;
    languageMarkedFirst = env()->state().isSelectedLanguage();
  };
  show(home);
  home->initAllData();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(languageMarkedFirst);
}

// One keyword case: the text typed and whether it should search.
struct KeywordCase {
  const char* name;
  const char* typed;
  bool searches;
};

class HomeKeyword : public HomeScreen, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(HomeKeyword, BlankAlertsAndAKeywordOpensTheResultsList) {
  const auto& c = GetParam();
  showHome();
  settle();
  const auto before = events().size();
  driver().type(*home->txtKeyword(), c.typed);
  driver().tap(*home->btnSearch());
  settle();
  const auto all = events();
  const auto after = std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
  // Whitespace only: an alert with no title and an OK button, with no push, search request, event
  // or attribution.
  if (!c.searches) {
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), text("apps.message.missingkeyword"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.ok"));
    driver().snapshot("home-phone-missing-keyword");
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_TRUE(requestsTo("POST", "search").empty());
    EXPECT_TRUE(after.empty());
    EXPECT_TRUE(attributionCalls().empty());
    return;
  }
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->identifier, "AdvertSearchResultsViewController");
  // The value 2 marks results opened by the home keyword. The text goes into both the stored
  // parameters with id 1 and the client's live ones.
  EXPECT_EQ(top()->listIsOpenedFromScreen, 2);
  auto stored = velmo::VLSearchParameters::getById(1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->searchText(), c.typed);
  EXPECT_EQ(context().client()->advertDetailList()->searchParameters()->searchText(), c.typed);
  EXPECT_THAT(after, ElementsAre("app_Search_KPI-Keyword_Home"));
  ASSERT_EQ(attributionCalls().size(), 1u);
  EXPECT_EQ(attributionCalls()[0].token, "k7wpzu");
  // tagPushesBefore counts the tag pushes when attribution ran. Matching the final count means the
  // event was pushed first and nothing came after.
  EXPECT_EQ(attributionCalls()[0].tagPushesBefore, tagPushes().size()) << "the attribution comes after the event";
}

// Three spaces count as blank, while "Velo" searches.
INSTANTIATE_TEST_SUITE_P(Keywords, HomeKeyword,
                         ::testing::Values(KeywordCase{"Blank", "   ", false}, KeywordCase{"Velo", "Velo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreen, TheReturnKeySearchesAsTheButtonDoes) {
  showHome();
  settle();
  driver().type(*home->txtKeyword(), "Velo");
  // The return key takes the same path and opens results with the same screen value 2.
  driver().pressReturn(*home->txtKeyword());
  settle();
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->listIsOpenedFromScreen, 2);
}

// A row, the menuType of the search form it opens and the suffix of its tracked event.
struct RowCase {
  int row;
  std::int32_t menuType;
  const char* event;
};

class HomeRows : public HomeScreen, public ::testing::WithParamInterface<RowCase> {};

TEST_P(HomeRows, ACategoryRowPushesTheSearchFormWithItsMenuAfterItsEvent) {
  const auto& c = GetParam();
  showHome();
  settle();
  auto search = context().client()->advertDetailList()->searchParameters();
  // Leftover text that the row's tap must clear.
  search->setSearchText("old");
  const auto before = tagPushes().size();
  ASSERT_TRUE(driver().tapRow(*home->tableView(), {0, c.row}));
  settle();
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->identifier, "SearchViewController");
  ASSERT_NE(top()->menu, nullptr);
  EXPECT_EQ(top()->menu->menuType, c.menuType);
  EXPECT_EQ(search->searchText(), std::nullopt) << "the search starts cleared";
  ASSERT_GT(tagPushes().size(), before);
  const auto pushed = nlohmann::json::parse(tagPushes()[before]);
  EXPECT_EQ(pushed.value("event", ""), std::string("app_Interaction_PI-Home-") + c.event);
  EXPECT_EQ(pushed.value("screenCategory", "<none>"), "");
  // The tapped row is deselected once the form is pushed.
  EXPECT_FALSE(home->tableView()->indexPathForSelectedRow());
}

// Rows 0 to 3 are rent 410, buy 438, cars 113 and jobs 14. Row 4, all categories, and row 5,
// settings, have their own tests.
INSTANTIATE_TEST_SUITE_P(Rows, HomeRows,
                         ::testing::Values(RowCase{0, 410, "Open_Category_RealEstate_Rent"},
                                           RowCase{1, 438, "Open_Category_RealEstate_Buy"},
                                           RowCase{2, 113, "Open_Category_Cars"}, RowCase{3, 14, "Open_Category_Jobs"}),
                         [](const auto& info) { return "Row" + std::to_string(info.param.row); });

TEST_F(HomeScreen, TheAllCategoriesRowOpensTheBrowserAtTheRootWithTheClearedSearchAsBackup) {
  showHome();
  settle();
  auto search = context().client()->advertDetailList()->searchParameters();
  search->setSearchText("Velo");
  // A text and a category are set so that the tap's reset can be seen.
  search->setCategoryId(113);
  ASSERT_TRUE(driver().tapRow(*home->tableView(), {0, 4}));
  settle();
  auto* browser = dynamic_cast<app::CategoriesViewController*>(stack->topViewController());
  ASSERT_NE(browser, nullptr);
  // The browser opens at the root with drill-down enabled and not for a new ad.
  EXPECT_EQ(browser->category, nullptr);
  EXPECT_FALSE(browser->drillDownDisabled);
  EXPECT_FALSE(browser->fromNewAd);
  EXPECT_EQ(search->categoryId(), 0);
  // The backup equals the backup of the search as it is now, cleared, so it reflects the search
  // after the reset.
  EXPECT_EQ(env()->state().backupQueryString(), app::SearchHelper::backupSearchParameters(search));
  EXPECT_EQ(events().back(), "app_Interaction_PI-Home-Open_Category_All");
}

// The counter a browser level shows on the row of a category (section -1: the level's only or second
// section), read from the cell on screen; "<none>" for a row without a counter.
std::string shownCounter(ui::testing::Driver& driver, app::CategoriesViewController& level, std::int32_t categoryId,
                         bool topSection) {
  const auto& list = topSection ? level.topCategories() : level.categories();
  // At a root level, a category from the full list sits in section 1; a sub-level has only section
  // 0.
  const int section = topSection || level.topCategories().empty() ? 0 : 1;
  for (std::size_t row = 0; row < list.size(); ++row) {
    // Null entries, which are All rows, and other ids are skipped.
    if (!list[row] || list[row]->id() != categoryId) continue;
    const ui::IndexPath path{section, static_cast<int>(row)};
    level.tableView()->scrollToRow(path, ui::TableViewScrollPosition::None, false);
    driver.runUntilIdle();
    auto* cell = dynamic_cast<app::CategorySelectionCell*>(level.tableView()->cellForRow(path));
    if (!cell) return "<no cell>";
    return cell->categorySelectionView().categoryCounter().value_or("<none>");
  }
  // "<no row>" when the id is not in the chosen list.
  return "<no row>";
}

// Against the stand-in's own adverts: what a home row counts is what the browser shows one tap later,
// the top categories (deeper in the tree than the root's reply reaches) included, and no sum counts a
// category twice.
TEST_F(HomeScreen, TheBrowserOneTapLaterShowsTheCountsOfTheHomeRows) {
  showHome();
  ASSERT_TRUE(pumpUntil([&] { return !home->layout().at(0).at(4)->subTitle.empty(); }));
  settle();
  // The home's subtitles are kept to compare with what the browser shows after one tap.
  const auto homeRows = subtitles();
  ASSERT_TRUE(driver().tapRow(*home->tableView(), {0, 4}));
  driver().advance(1);
  settle();
  auto* browser = dynamic_cast<app::CategoriesViewController*>(stack->topViewController());
  ASSERT_NE(browser, nullptr);
  ASSERT_FALSE(browser->topCategories().empty());
  // Every top category gets a counter once the replies are in.
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& top : browser->topCategories())
      if (!browser->counterFor(top, false)) return false;
    return true;
  }));
  settle();
  // Top categories 410, 438 and 14 in section 0 match home rows 0, 1 and 3. Category 4 in the root
  // list matches the cars row.
  EXPECT_EQ(shownCounter(driver(), *browser, 410, true), homeRows[0]) << "rent";
  EXPECT_EQ(shownCounter(driver(), *browser, 438, true), homeRows[1]) << "buy";
  EXPECT_EQ(shownCounter(driver(), *browser, 14, true), homeRows[3]) << "jobs";
  EXPECT_EQ(shownCounter(driver(), *browser, 4, false), homeRows[2]) << "the cars row counts all of category 4";
  // No top category shows 0 or lacks a counter, so each took its count from some parent reply.
  for (const auto& top : browser->topCategories()) {
    const auto shown = shownCounter(driver(), *browser, top->id(), true);
    EXPECT_NE(shown, app::Helper::formattedInt(0)) << top->id();
    EXPECT_NE(shown, "<none>") << top->id();
  }
  // The home's all-categories row is the sum over the root categories (the blocked one has no counter but
  // its adverts count).
  auto& counts = *browser->searchCounts();
  std::int32_t rootSum = 0;
  for (const auto& root : velmo::VLCategory::rootCategories()) rootSum += counts.countForCategoryId(velmo::CategoryId(root->id()));
  EXPECT_EQ(app::Helper::formattedInt(rootSum), homeRows[4]);
  // Real estate's counter equals the sum of its children 410 and 438.
  const auto realEstate = shownCounter(driver(), *browser, 16, false);
  EXPECT_EQ(realEstate, app::Helper::formattedInt(counts.countForCategoryId(velmo::CategoryId(410)) +
                                                  counts.countForCategoryId(velmo::CategoryId(438))));
  browser->tableView()->scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
  driver().runUntilIdle();
  driver().snapshot("home-then-browser-phone-root");

  // One level down, the All row counts the whole of real estate, as its row above did.
  const auto& roots = browser->categories();
  // Real estate's index in the root list gives its row in section 1.
  const auto realEstateRow = std::find_if(roots.begin(), roots.end(), [](const auto& c) { return c && c->id() == 16; });
  ASSERT_NE(realEstateRow, roots.end());
  ASSERT_TRUE(driver().tapRow(*browser->tableView(), {1, static_cast<int>(realEstateRow - roots.begin())}));
  driver().advance(1);
  settle();
  auto* level = dynamic_cast<app::CategoriesViewController*>(stack->topViewController());
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->category, nullptr);
  ASSERT_EQ(level->category->id(), 16);
  // The new level sends its own count request; this waits until its counts arrive.
  ASSERT_TRUE(pumpUntil([&] { return level->searchCounts()->numberOfCategories() > 0; }));
  settle();
  auto* all = dynamic_cast<app::CategorySelectionCell*>(level->tableView()->cellForRow({0, 0}));
  ASSERT_NE(all, nullptr);
  // The All row of level 16 shows what the 16 row showed one level up.
  EXPECT_EQ(all->categorySelectionView().categoryCounter(), realEstate);
  EXPECT_EQ(shownCounter(driver(), *level, 410, false), homeRows[0]);
  driver().snapshot("home-then-browser-phone-real-estate");
}

TEST_F(HomeScreen, TheJobNotificationPopsToHomeAndPushesANewResultsList) {
  showHome();
  settle();
  // Builds home, then a search form, then old results.
  stack->pushViewController(make<OpenedScreen>("SearchViewController"), false);
  auto oldResults = make<OpenedScreen>("AdvertSearchResultsViewController");
  stack->pushViewController(oldResults, false);
  settle();
  // The job run pops to home and pushes fresh results with screen value 1, leaving two
  // controllers, with the old results gone.
  env()->memberSession().searchJobRun();
  settle();
  ASSERT_EQ(stack->viewControllers().size(), 2u);
  EXPECT_EQ(stack->viewControllers()[0], home);
  ASSERT_NE(top(), nullptr);
  EXPECT_NE(top(), oldResults.get());
  EXPECT_EQ(top()->identifier, "AdvertSearchResultsViewController");
  EXPECT_EQ(top()->listIsOpenedFromScreen, 1);
}

TEST_F(HomeScreen, AGoneHomeScreenHearsNoJobNotification) {
  showHome();
  std::weak_ptr<HomeViewController> gone = home;
  // Releasing every owner frees the home screen. The notification sent afterwards must not reach
  // it.
  window().setRootViewController(nullptr);
  stack.reset();
  home.reset();
  EXPECT_TRUE(gone.expired());
  env()->memberSession().searchJobRun();
}

// name is the test suffix; toggle says whether the switch is flipped before Done.
struct SettingsCase {
  const char* name;
  bool toggle;
};

class HomeSettings : public HomeScreen, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(HomeSettings, DoneRebuildsTheAudienceConfigurationOnlyWhenTheSwitchChanged) {
  const auto [wrapper, settings] = openSettings();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_NE(settings, nullptr);
  driver().snapshot("settings-phone");
  // The flag and the configuration at opening are compared after Done.
  const bool flagAtOpening = home->currentNetMetrixFlag();
  auto& tracker = *env()->tracker();
  const auto configBefore = tracker.config().netMetrixConfig;
  if (GetParam().toggle) {
    // The switch is looked for in the wrapper's view when the settings view sits in a superview,
    // else in the settings view itself.
    auto* toggle = driver().find<ui::Switch>(settings->view()->superview() ? *wrapper->view() : *settings->view(),
                                            [](ui::Switch& s) { return s.accessibilityIdentifier() == "netMetrixSwitch"; });
    ASSERT_NE(toggle, nullptr);
    driver().tap(*toggle);
    // Flipping writes the inverted flag under netMetrixSwitch at once, before Done.
    EXPECT_EQ(app::Helper::objectForKey("netMetrixSwitch"), nlohmann::json(!flagAtOpening));
  }
  // Done dismisses the settings; advance(1) lets the dismissal finish.
  settings->done();
  driver().advance(1);
  settle();
  EXPECT_EQ(home->presentedViewController(), nullptr);
  if (GetParam().toggle) {
    EXPECT_NE(tracker.config().netMetrixConfig, configBefore) << "rebuilt once the switch changed";
    EXPECT_NE(tracker.config().googleTagManagerConfig, nullptr) << "the tag manager keeps working";
  } else {
    EXPECT_EQ(tracker.config().netMetrixConfig, configBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, HomeSettings,
                         ::testing::Values(SettingsCase{"Unchanged", false}, SettingsCase{"Toggled", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the tablet the settings are a popup of the phone's width below the popup top, not a window-wide
// modal; a tap beside it leaves it open, and its Done closes it and rebuilds the changed configuration.
TEST_F(HomeScreen, OnTheTabletTheSettingsAreAPopupThatDoneCloses) {
  useDevice(ui::Device::pad());
  const auto [wrapper, settings] = openSettings();
  EXPECT_EQ(home->presentedViewController(), nullptr) << "not a modal over the whole window";
  ASSERT_EQ(window().popupPresenter().popups().size(), 1u);
  const auto popup = window().popupPresenter().popups().back();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper, popup.controller.get());
  ASSERT_NE(settings, nullptr);
  const auto frame = popup.view->convertRect(popup.view->bounds(), nullptr);
  // The popup's window frame is 320 wide and starts at y 20, and it ends within the window.
  EXPECT_EQ(frame.size.width, 320);
  EXPECT_EQ(frame.origin.y, 20);
  EXPECT_LE(frame.maxY(), window().bounds().size.height);
  for (auto* table : ui::testing::Driver::findAll<ui::TableView>(*wrapper->view()))
    EXPECT_LE(table->bounds().size.width, 320) << "the rows keep to the popup";
  driver().snapshot("settings-pad-popup");

  // A tap far beside the popup, at (900, 700), leaves it open.
  driver().tapAt({900, 700});
  driver().advance(1);
  settle();
  EXPECT_EQ(window().popupPresenter().popups().size(), 1u) << "a tap beside the settings does not end them";

  auto& tracker = *env()->tracker();
  const auto configBefore = tracker.config().netMetrixConfig;
  const bool flagAtOpening = home->currentNetMetrixFlag();
  auto* toggle = driver().find<ui::Switch>(
      *wrapper->view(), [](ui::Switch& s) { return s.accessibilityIdentifier() == "netMetrixSwitch"; });
  ASSERT_NE(toggle, nullptr);
  driver().tap(*toggle);
  EXPECT_EQ(app::Helper::objectForKey("netMetrixSwitch"), nlohmann::json(!flagAtOpening));
  // Done empties the presenter's popups and rebuilds the configuration for the flipped switch.
  settings->done();
  driver().advance(1);
  settle();
  EXPECT_TRUE(window().popupPresenter().popups().empty());
  EXPECT_NE(tracker.config().netMetrixConfig, configBefore) << "rebuilt once the switch changed";
}

TEST_F(HomeScreen, AboutIsPushedAndFeedbackIsPresentedInItsOwnStack) {
  showHome();
  settle();
  // About is pushed on the home's own stack and popped again before Feedback.
  driver().tap(*home->btnAbout());
  driver().advance(1);
  settle();
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->identifier, "AboutViewController");
  stack->popViewController(false);
  settle();
  driver().tap(*home->btnFeedback());
  driver().advance(1);
  settle();
  // Feedback is presented modally in its own navigation controller, with the form on top.
  auto* wrapper = dynamic_cast<ui::NavigationController*>(home->presentedViewController());
  ASSERT_NE(wrapper, nullptr);
  auto* form = dynamic_cast<OpenedScreen*>(wrapper->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->identifier, "FeedBackViewController");
}

// In French the settings' longer titles beside a value or a switch are whole, on two lines where needed.
TEST_F(HomeScreen, TheSettingsTitlesAreWholeInFrench) {
  auto& localization = env()->context()->localization();
  // The language is set before opening, so the settings lay out French titles.
  localization.setCurrentLanguage(kit::Language::French);
  const auto [wrapper, settings] = openSettings();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_NE(settings, nullptr);
  int checked = 0;
  for (auto* cell : settings->tableView().visibleCells()) {
    const ui::Label* title = cell->textLabel();
    if (!title || title->text().empty()) continue;
    SCOPED_TRACE(title->text());
    // A probe label with unlimited lines measures the whole text at the title's width. That height
    // must fit the title's frame and line count, whichever allows less, plus one point, so no
    // title is cut.
    ui::Label probe;
    probe.setFont(title->font());
    probe.setNumberOfLines(0);
    probe.setText(title->text());
    EXPECT_LE(probe.sizeThatFits({title->frame().width(), 0}).height,
              std::min(title->frame().height(), title->numberOfLines() * title->font().lineHeight()) + 1);
    ++checked;
  }
  // At least four titled cells were checked, so an empty table cannot pass.
  EXPECT_GE(checked, 4);
  driver().snapshot("settings-phone-fr");
  // German is set back after the checks.
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_F(HomeScreen, TheSettingsChoiceListWritesTheBaseUrl) {
  const auto [wrapper, settings] = openSettings();
  ASSERT_NE(wrapper, nullptr);
  ASSERT_NE(settings, nullptr);
  // The first row of the first group is the server choice, with two values.
  const auto& server = settings->groups().at(0).rows.at(0);
  ASSERT_EQ(server.key, "preferredBaseUrl");
  ASSERT_EQ(server.values.size(), 2u);
  // Tapping it pushes a choice list in the same wrapper. Choosing row 1 writes values[1] under
  // preferredBaseUrl and returns to the settings, whose displayValue then shows titles[1].
  ASSERT_TRUE(driver().tapRow(settings->tableView(), {0, 0}));
  driver().advance(1);
  settle();
  auto* choices = dynamic_cast<app::SettingsViewController*>(wrapper->topViewController());
  ASSERT_NE(choices, nullptr);
  ASSERT_NE(choices, settings);
  ASSERT_TRUE(driver().tapRow(choices->tableView(), {0, 1}));
  driver().advance(1);
  settle();
  EXPECT_EQ(app::Helper::objectForKey("preferredBaseUrl"), nlohmann::json(server.values[1]));
  EXPECT_EQ(wrapper->topViewController(), settings);
  EXPECT_EQ(app::SettingsViewController::displayValue(server), server.titles[1]);
}

TEST_F(HomeScreen, TheClearButtonShowsOnlyWithAKeywordAndKeepsItsRoundPicture) {
  showHome();
  settle();
  auto& field = *home->txtKeyword();
  auto& clear = *home->btnClear();
  // The clear button is hidden while the field is empty.
  EXPECT_FALSE(ui::testing::Driver::isShowing(clear));
  // Going into the field and out again must not bring the button back while there is nothing to clear.
  ASSERT_TRUE(field.becomeFirstResponder());
  field.resignFirstResponder();
  settle();
  EXPECT_FALSE(ui::testing::Driver::isShowing(clear));
  driver().type(field, "Velo");
  settle();
  // Typing a keyword shows it.
  ASSERT_TRUE(ui::testing::Driver::isShowing(clear));
  ASSERT_NE(clear.image(ui::StateNormal), nullptr);
  EXPECT_EQ(clear.backgroundImage(ui::StateNormal), nullptr) << "a background would be stretched to an oval";
  EXPECT_EQ(clear.image(ui::StateNormal)->size().width, clear.image(ui::StateNormal)->size().height);
  // The button's frame lies within the field's bounds.
  const ui::Rect inField = clear.frame();
  EXPECT_LE(inField.maxX(), field.bounds().width());
  EXPECT_GE(inField.y(), 0);
  EXPECT_LE(inField.maxY(), field.bounds().height());
  driver().snapshot("home-phone-keyword-clear-button");
  field.resignFirstResponder();
  settle();
  // It stays after the field loses focus, since text remains.
  EXPECT_TRUE(ui::testing::Driver::isShowing(clear));
  // Tapping it empties the field and hides it again.
  driver().tap(clear);
  settle();
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(ui::testing::Driver::isShowing(clear));
  driver().snapshot("home-phone-keyword-cleared");
}

TEST_F(HomeScreen, OnTheTabletTheHomeScreenFillsTheLeftColumn) {
  useDevice(ui::Device::pad());
  scriptCounts(kRealEstateCounts, kAllCounts);
  showHome();
  ASSERT_TRUE(pumpUntil([&] { return !home->layout().at(0).at(4)->subTitle.empty(); }));
  settle();
  // The cars row shows 3000 from the root reply on the tablet too.
  EXPECT_EQ(shownSubtitle(2), app::Helper::formattedInt(3000));
  driver().snapshot("home-pad-counts");
  // Searching with an empty field alerts as on the phone.
  driver().tap(*home->btnSearch());
  settle();
  ASSERT_NE(driver().visibleAlert(), nullptr);
  driver().snapshot("home-pad-missing-keyword");
}

}  // namespace
