/*
 * Exercises the category browser, a CategoriesViewController on a navigation stack, against
 * scripted search-count replies. The CategoryBrowser fixture opens a level for a parent id, finds
 * rows by name, taps them and reads the counter a visible cell draws. Tests chain these helpers to
 * walk from the root down to a leaf. After each step they read back the count requests and their
 * bodies, tracking events, attribution calls and opened URLs. RecordingCategoriesDelegate receives
 * what a pick-mode level reports, so the order of picks can be checked.
 */
#include <gmock/gmock.h>

#include "app/screens/search/CategoriesViewController.h"
#include "app/screens/common/CategoriesViewDelegate.h"
#include "app/screens/search/CategorySelectionCell.h"
#include "app/screens/search/CategorySelectionView.h"
#include "app/shell/AppState.h"
#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "app/toolbox/Helper.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/ScriptRunner.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/app/screens/search/SearchScreenTest.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/counts/VLSearchCounts.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using app::CategoriesViewController;
using searchtest::OpenedScreen;
using ::testing::ElementsAre;

// Gives the names of a level's list in order, for ElementsAre. A null entry is the All row and
// shows as "<all>"; a category without a name shows as an empty string.
std::vector<std::string> namesOf(const std::vector<CategoriesViewController::CategoryPtr>& list) {
  std::vector<std::string> names;
  for (const auto& category : list) names.push_back(category ? category->name().value_or("") : "<all>");
  return names;
}

// Records each delegate callback as a string in call order, so a test can compare the whole
// sequence, e.g. "selected 4" then "removeChildren 16".
class RecordingCategoriesDelegate : public app::CategoriesViewDelegate {
 public:
  void selectedCategory(const std::shared_ptr<velmo::VLCategory>& category) override {
    calls.push_back("selected " + std::to_string(category->id()));
  }
  void categoriesHierarchyRemoveChildrenOfCategory(const std::shared_ptr<velmo::VLCategory>& category) override {
    calls.push_back("removeChildren " + std::to_string(category->id()));
  }
  std::vector<std::string> calls;
};

class CategoryBrowser : public searchtest::SearchScreenTest {
 protected:
  // Opens a level as the root of a new stack. A parent id of 0 gives a null category, which is the
  // root; pick and newAd go to setCategory unchanged. The stack is kept so that top() and later
  // pushes use it.
  std::shared_ptr<CategoriesViewController> open(std::int32_t parentId = 0, bool pick = false, bool newAd = false) {
    auto browser = make<CategoriesViewController>();
    browser->setCategory(parentId ? velmo::VLCategory::getById(parentId) : nullptr, pick, newAd);
    stack = show(browser);
    return browser;
  }
  // The top of the stack as a browser level, or null when another screen such as results or a host
  // is on top.
  CategoriesViewController* top() const { return dynamic_cast<CategoriesViewController*>(stack->topViewController()); }
  // The row of the named category in the level's list (section 1 at the root, else the only one).
  ui::IndexPath rowNamed(CategoriesViewController& level, const std::string& name, int section = -1) {
    // Only the root has top categories, so a non-empty top list marks the root. At the root,
    // section 0 is the top list and section 1 the full list, so rowNamed(level, "Mieten", 0) looks
    // among the top categories.
    const bool root = !level.topCategories().empty();
    if (section < 0) section = root ? 1 : 0;
    const auto& list = root && section == 0 ? level.topCategories() : level.categories();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] && list[i]->name() == name) return {section, static_cast<int>(i)};
    // An unknown name fails the test but still returns row 0 of the section, so the caller's tap
    // or read goes on and fails visibly.
    ADD_FAILURE() << "no row " << name;
    return {section, 0};
  }
  // The ASSERTs here return from this helper only, not from the calling test.
  void tapNamed(const std::string& name) {
    auto* level = top();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(driver().tapRow(*level->tableView(), rowNamed(*level, name)));
    driver().advance(1);  // a push finishes
    settle();
  }
  // Scrolls the row into view first, since the table only keeps cells for visible rows. "<no
  // cell>" means the row still had no cell; nullopt means the cell shows no counter.
  std::optional<std::string> shownCounter(CategoriesViewController& level, ui::IndexPath path) {
    level.tableView()->scrollToRow(path, ui::TableViewScrollPosition::None, false);
    driver().runUntilIdle();
    auto* cell = dynamic_cast<app::CategorySelectionCell*>(level.tableView()->cellForRow(path));
    if (!cell) return "<no cell>";
    return cell->categorySelectionView().categoryCounter();
  }

  std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(CategoryBrowser, TheRootListsTopCategoriesAndAllRootsByNameWithMiscellaneousLast) {
  testsupport::HeldReply counts;  // answered once the browser was seen without them
  // Every count request gets this held reply. It lists 4 and 16 as roots and 410, a child of 16.
  standin().script("POST", "searchcounts", counts.reply(R"({"4":10,"16":20,"410":7})"));
  auto browser = open();
  // The top list is sorted by name. The root list is also by name, except Diverses, which comes
  // last.
  EXPECT_THAT(namesOf(browser->topCategories()), ElementsAre("Jobs", "Kaufen", "Mieten", "Personenwagen"));
  EXPECT_THAT(namesOf(browser->categories()),
              ElementsAre("Autos", "Erotik", "Immobilien", "Jobs", "Motorräder", "Diverses"));
  EXPECT_EQ(browser->title(), text("apps.categories"));
  // No counter before the reply.
  ASSERT_EQ(browser->searchCounts()->numberOfCategories(), 0);
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Autos")), std::nullopt);
  // Releasing the reply answers the root's request and the requests for the top categories'
  // parents.
  counts.release();
  // The top categories below a root are counted by their parents' replies.
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& top : browser->topCategories())
      if (!browser->counterFor(top, false)) return false;
    return true;
  }));
  settle();
  std::vector<std::string> bodies;
  for (const auto& request : requestsTo("POST", "searchcounts")) bodies.push_back(request.body);
  // One request is for the root (0); the others name parents of top categories, here 16 and 4.
  EXPECT_THAT(bodies, ::testing::UnorderedElementsAre(R"({"CategoryId":0})", R"({"CategoryId":16})", R"({"CategoryId":4})"));
  // Autos (4) reads 10 from the root reply. Mieten in section 0 reads 7 from its parent's reply
  // (16), one level deeper than the root reply reaches.
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Autos")), app::Helper::formattedInt(10));
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Mieten", 0)), app::Helper::formattedInt(7));
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Jobs")), "0") << "a category the reply leaves out";
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Personenwagen", 0)), "0") << "its parent's reply leaves it out";
  // Erotik, the blocked category, shows no counter even though all replies are in.
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Erotik")), std::nullopt);
  // Scrolls back to the first row so the snapshot starts there.
  browser->tableView()->scrollToRow({0, 0}, ui::TableViewScrollPosition::Top, false);
  driver().snapshot("browser-phone-root");
}

TEST_F(CategoryBrowser, ASubLevelListsAllThenTheChildrenAndCountsEveryAppearance) {
  // A plain scripted reply answers every count request at once, with no release step.
  standin::ScriptedReply counts;
  counts.body = R"({"410":7,"438":5})";
  standin().script("POST", "searchcounts", counts);
  auto browser = open(16);
  settle();
  EXPECT_THAT(namesOf(browser->categories()), ElementsAre("<all>", "Mieten", "Kaufen"));
  EXPECT_EQ(browser->title(), text("apps.subcategories"));
  // The All row (row 0) sums the children: 7 for 410 plus 5 for 438 gives 12.
  EXPECT_EQ(shownCounter(*browser, {0, 0}), app::Helper::formattedInt(12));
  EXPECT_EQ(shownCounter(*browser, {0, 1}), app::Helper::formattedInt(7));
  driver().snapshot("browser-phone-sublevel");
  // Covering the level and popping back makes it appear again, which sends a second request for
  // the same parent; both bodies name 16.
  stack->pushViewController(make<OpenedScreen>("Other"), false);
  settle();
  stack->popViewController(false);
  settle();
  auto requests = requestsTo("POST", "searchcounts");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, R"({"CategoryId":16})");
  EXPECT_EQ(requests[1].body, R"({"CategoryId":16})");
  // A leaf level shows nothing, not even the All row.
  auto leaf = open(4101);
  EXPECT_TRUE(leaf->categories().empty());
  EXPECT_EQ(leaf->tableView()->numberOfRows(0), 0);
}

TEST_F(CategoryBrowser, BrowsingDownToALeafSearchesItThroughTheResultsList) {
  open();
  settle();
  tapNamed("Immobilien");
  ASSERT_NE(top(), nullptr);
  // Each tap on a category with children pushes a level for it: 16, then 410.
  EXPECT_EQ(top()->category->id(), 16);
  tapNamed("Mieten");
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->category->id(), 410);
  // Only the events added by the leaf tap are compared below.
  const auto eventsBefore = events().size();
  // Wohnungen (4101) has no rows of its own, so the tap searches instead of pushing. Results
  // become the fourth controller, after the root and two levels.
  tapNamed("Wohnungen");
  auto* results = dynamic_cast<OpenedScreen*>(stack->topViewController());
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->identifier, "AdvertSearchResultsViewController");
  // The value 4 marks results opened from the browser; the home tests see 2 for a keyword and 1
  // for the job notification.
  EXPECT_EQ(results->listIsOpenedFromScreen, 4);
  EXPECT_EQ(stack->viewControllers().size(), 4u);
  auto search = context().client()->advertDetailList()->searchParameters();
  // The leaf id is in both the client's live search parameters and the stored parameters with id
  // 1.
  EXPECT_EQ(search->categoryId(), 4101);
  EXPECT_EQ(velmo::VLSearchParameters::getById(1)->categoryId(), 4101);
  const auto all = events();
  EXPECT_THAT(std::vector<std::string>(all.begin() + static_cast<long>(eventsBefore), all.end()),
              ElementsAre("app_Search_KPI-Browse_Category"));
  ASSERT_EQ(attributionCalls().size(), 1u) << "a leaf's search is attributed";
  EXPECT_EQ(attributionCalls()[0].token, "k7wpzu");
}

TEST_F(CategoryBrowser, TheAllRowSearchesTheParentWithoutAttribution) {
  open(16);
  settle();
  // Row 0 of a sub-level is the All row. It searches the parent 16 itself with the same screen
  // value 4 but, unlike a leaf search, makes no attribution call.
  ASSERT_TRUE(driver().tapRow(*top()->tableView(), {0, 0}));
  settle();
  auto* results = dynamic_cast<OpenedScreen*>(stack->topViewController());
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->listIsOpenedFromScreen, 4);
  EXPECT_EQ(context().client()->advertDetailList()->searchParameters()->categoryId(), 16);
  EXPECT_TRUE(attributionCalls().empty());
}

TEST_F(CategoryBrowser, PickModeReportsTheCategoryOrTheAllRowAndGoesBack) {
  // A host screen sits below the browser so that going back has somewhere to land.
  auto host = make<OpenedScreen>("SearchViewController");
  stack = show(host);
  auto delegate = std::make_shared<RecordingCategoriesDelegate>();
  auto root = make<CategoriesViewController>();
  // The root is opened in pick mode (second argument true) and not for a new ad.
  root->setCategory(nullptr, true, false);
  root->delegate = delegate;
  stack->pushViewController(root, false);
  settle();
  tapNamed("Autos");  // has children: picked at once
  EXPECT_THAT(delegate->calls, ElementsAre("selected 4"));
  // After reporting, the level takes itself off the stack back to the host.
  EXPECT_EQ(stack->topViewController(), host.get());

  auto sub = make<CategoriesViewController>();
  sub->setCategory(velmo::VLCategory::getById(16), true, false);
  sub->delegate = delegate;
  stack->pushViewController(sub, false);
  settle();
  // In pick mode the All row of a sub-level reports removeChildren with the parent instead of
  // selected.
  ASSERT_TRUE(driver().tapRow(*sub->tableView(), {0, 0}));
  settle();
  EXPECT_THAT(delegate->calls, ElementsAre("selected 4", "removeChildren 16"));
  EXPECT_EQ(stack->topViewController(), host.get());
  // Neither pick makes an attribution call.
  EXPECT_TRUE(attributionCalls().empty());
}

TEST_F(CategoryBrowser, TheInsertionFormsBrowserHasNoCounts) {
  // newAd true: the browser sends no count request, and even a root category such as Autos shows
  // no counter.
  auto browser = open(0, true, true);
  settle();
  EXPECT_TRUE(requestsTo("POST", "searchcounts").empty());
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Autos")), std::nullopt);
}

// The rows draw their name and count themselves; a script reads both as a person does.
TEST_F(CategoryBrowser, TheRowsNamesAndCountsAreReadByTheDumpAndScripts) {
  standin::ScriptedReply counts;
  counts.body = R"({"410":54,"438":5})";
  // The second count, 5, belongs to 438 (Kaufen), which the script below expects after Mieten's
  // 54.
  standin().script("POST", "searchcounts", counts);
  auto browser = open(16);
  settle();
  ASSERT_EQ(shownCounter(*browser, rowNamed(*browser, "Mieten")), app::Helper::formattedInt(54));
  // The window's view-tree dump must hold the row's name and its formatted count as quoted
  // strings, so the text drawn by the cell is exposed.
  const std::string dump = ui::testing::ViewTree::dump(window());
  EXPECT_THAT(dump, ::testing::HasSubstr("\"Mieten\""));
  EXPECT_THAT(dump, ::testing::HasSubstr("\"" + app::Helper::formattedInt(54) + "\""));
  std::string error;
  // The script expects Mieten, waits for its count, then expects Kaufen's count. The numbers are
  // formatted with the same helper the cells' counters were compared against.
  auto steps = ui::testing::ScriptRunner::parse("expect Mieten\nwait-for " + app::Helper::formattedInt(54) +
                                                    " 2\nexpect " + app::Helper::formattedInt(5) + "\n",
                                                error);
  // parse yields nothing and fills error for a script it cannot read.
  ASSERT_TRUE(steps) << error;
  ui::testing::ScriptRunner runner(window(), {});
  EXPECT_TRUE(runner.run(*steps)) << runner.failure();
}

// One run of the blocked-category test. name is the test suffix, pad selects the tablet device and
// pick opens the root in pick mode.
struct BlockedCase {
  const char* name;
  bool pad;
  bool pick;
};

class BlockedCategory : public CategoryBrowser, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedCategory, ATapOnCategory15OnlyOffersTheWebSite) {
  const auto& c = GetParam();
  if (c.pad) {
    useDevice(ui::Device::pad());
  }
  auto delegate = std::make_shared<RecordingCategoriesDelegate>();
  auto browser = open(0, c.pick);
  browser->delegate = delegate;
  settle();
  // Tapping Erotik (15) neither pushes, picks nor searches. It shows an alert with no title,
  // cancel at index 0 and open-web at index 1.
  tapNamed("Erotik");
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->message(), text("apps.message.noerotic"));
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.cancel"));
  EXPECT_EQ(alert->buttonTitleAtIndex(1), text("apps.action.openweb"));
  driver().snapshot(std::string("browser-blocked-alert-") + (c.pad ? "pad" : "phone"));
  EXPECT_EQ(stack->viewControllers().size(), 1u);
  EXPECT_TRUE(delegate->calls.empty());
  // The tapped row is not left selected.
  EXPECT_FALSE(browser->tableView()->indexPathForSelectedRow());
  // Open-web opens the home link for the current device, tablet or phone. Together with the alert,
  // it tracks exactly two events.
  ASSERT_TRUE(driver().tapAlertButton(1));
  settle();
  const std::string link = text(c.pad ? "apps.links.home.tablet" : "apps.links.home.phone");
  ASSERT_FALSE(openedUrls().empty());
  EXPECT_EQ(openedUrls().back(), app::Helper::urlForTesting(link));
  EXPECT_THAT(events(), ElementsAre("app_Interaction_PI-Search-View_EroticMessage",
                                    "app_Interaction_PI-Search-Open_EroticWeb"));
  EXPECT_TRUE(requestsTo("POST", "search").empty());
}

// Covers phone and tablet in browse mode, plus the phone in pick mode; each case's name becomes
// the test suffix.
INSTANTIATE_TEST_SUITE_P(Devices, BlockedCategory,
                         ::testing::Values(BlockedCase{"PhoneBrowse", false, false}, BlockedCase{"PadBrowse", true, false},
                                           BlockedCase{"PhonePick", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A level below the blocked category (opened by a search that names one) blocks its rows and its All row.
TEST_F(CategoryBrowser, TheBlockedCategorysChildrenAreBlockedToo) {
  standin::ScriptedReply counts;
  // The reply counts 1501, yet no row of level 15 shows a counter.
  counts.body = R"({"1501":3})";
  standin().script("POST", "searchcounts", counts);
  auto delegate = std::make_shared<RecordingCategoriesDelegate>();
  auto browser = open(15);
  browser->delegate = delegate;
  settle();
  EXPECT_EQ(shownCounter(*browser, rowNamed(*browser, "Kontakte")), std::nullopt);
  EXPECT_EQ(shownCounter(*browser, {0, 0}), std::nullopt) << "nor on the All row";
  // Both a child row and the All row alert. Button 0 cancels and closes the alert, so the next tap
  // shows a fresh one.
  for (const auto& row : {rowNamed(*browser, "Kontakte"), ui::IndexPath{0, 0}}) {
    ASSERT_TRUE(driver().tapRow(*browser->tableView(), row));
    settle();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), text("apps.message.noerotic"));
    ASSERT_TRUE(driver().tapAlertButton(0));
    settle();
  }
  // Nothing was pushed, picked or searched through either row.
  EXPECT_EQ(stack->viewControllers().size(), 1u);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_TRUE(requestsTo("POST", "search").empty());
}

// On the tablet, where a tap beside a popup reaches the screens.
TEST_F(CategoryBrowser, ALevelThatLeftTheStackHearsNoPopupDismissal) {
  useDevice(ui::Device::pad());
  auto root = open();
  settle();
  tapNamed("Immobilien");
  auto level = std::dynamic_pointer_cast<CategoriesViewController>(stack->viewControllers().back());
  ASSERT_NE(level, nullptr);
  // The new level listens; the root stopped once the tap covered it.
  EXPECT_TRUE(level->isListeningForPopupDismiss());
  EXPECT_FALSE(root->isListeningForPopupDismiss()) << "the tap ended the root's registration";
  stack->popViewController(false);
  settle();
  // After the pop, the level ends its registration. Once the test drops its pointer the level is
  // freed, so nothing else holds it.
  EXPECT_FALSE(level->isListeningForPopupDismiss());
  std::weak_ptr<CategoriesViewController> gone = level;
  level.reset();
  EXPECT_TRUE(gone.expired());
  // Reaches only the root, which registered again when it reappeared.
  EXPECT_TRUE(root->isListeningForPopupDismiss());
  auto& popups = env()->navigator().popups();
  // With notification dismissal on, a tap beside the popup reaches the root, which ends its
  // registration after hearing it.
  popups.useNotificationForBackgroundDismiss(true);
  auto other = std::make_shared<ui::ViewController>();
  other->view()->setFrame({0, 0, 400, 300});
  popups.presentPopupViewController(*root, other, app::PopupSlideUpThrough, true);
  driver().advance(1);
  ASSERT_TRUE(tapBesideThePopup());
  driver().runUntilIdle();
  EXPECT_FALSE(root->isListeningForPopupDismiss());
}

}  // namespace
