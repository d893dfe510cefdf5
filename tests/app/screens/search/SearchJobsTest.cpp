// The search jobs: the member's list, the save-search form, the detail with its switch, delete and run,
// and the criteria view, end to end against the stand-in (max, member 42, has "Golf Diesel" and
// "Wohnung Zürich"; anna's "Velo" must never show).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/routes/Routes.h"
#include "tests/app/screens/insertion/FullDisk.h"
#include "app/screens/Screens.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/search/AdvertSearchResultsViewController.h"
#include "app/screens/search/CriteriasView.h"
#include "app/screens/search/HomeViewController.h"
#include "app/screens/search/ListSearchJobCell.h"
#include "app/screens/search/ListSearchJobViewController.h"
#include "app/screens/search/SearchJobDetailViewController.h"
#include "app/screens/search/SearchJobViewController.h"
#include "app/screens/search/AttributeEntriesViewController.h"
#include "app/screens/search/AttributeInputViewController.h"
#include "app/screens/search/SearchViewController.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/Navigator.h"
#include "app/shell/NoteView.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ViewTree.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/app/screens/search/ResultsListTest.h"
#include "tests/support/screen/LayoutWork.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/models/searchjobs/VLSearchJob.h"
#include "velmo/models/searchjobs/VLSearchJobList.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using accounttest::AccountScreenTest;
using accounttest::AskingScreen;
using app::ListSearchJobCell;
using app::ListSearchJobViewController;
using app::MyKivanoViewController;
using app::SearchJobDetailViewController;
using app::SearchJobViewController;
using Json = nlohmann::json;

constexpr int kSearchJobsRow = 2;
constexpr const char* kGolfQuery = "aidl=3104,3202&alng=de&cid=113&ps=1000&so=b";

// The results list's part: it closes the form when told.
class FormOpener : public AskingScreen, public app::SearchJobViewDelegate {
 public:
  using AskingScreen::AskingScreen;
  void searchJobControllerCloseSearchJobView(SearchJobViewController& form) override {
    ++closes;
    form.dismissView();
  }
  int closes = 0;
};

class SearchJobs : public AccountScreenTest {
 protected:
  // Resets the popup controller to not notify on background dismiss before the base teardown, so
  // no test leaves that setting on for the next one.
  void TearDown() override {
    env()->navigator().popups().useNotificationForBackgroundDismiss(false);
    AccountScreenTest::TearDown();
  }

  // The app's three tabs, the member-area menu on the third (selected); the home screen on the first
  // when asked.
  std::shared_ptr<ui::TabBarController> tabs(bool withHome = false) {
    // A new menu is made on every call, so a second call replaces menu_, and stack() and the open
    // helpers follow the new menu. home_ keeps its earlier screen when withHome is false.
    menu_ = make<MyKivanoViewController>();
    if (withHome) home_ = make<app::HomeViewController>();
    auto bar = showTabs({.search = home_, .memberArea = menu_});
    // initAllData runs only when a home screen exists. SampleJobs calls tabs(true) once per job,
    // so each pass gets a fresh home.
    if (home_) home_->initAllData();
    // Index 2 is the third tab, which holds the member-area menu. Running until idle lets the
    // selection and its appearance finish before callers reach menu_->navigationController().
    bar->setSelectedIndex(2);
    driver().runUntilIdle();
    bar_ = bar;
    return bar;
  }
  // Dereferences menu_, so tabs() must have run first.
  ui::NavigationController& stack() { return *menu_->navigationController(); }
  // Returns nullptr for an empty stack, so the dynamic_pointer_cast calls built on it give a null
  // screen instead of reading past the end.
  static std::shared_ptr<ui::ViewController> topOf(ui::NavigationController& nav) {
    const auto& all = nav.viewControllers();
    return all.empty() ? nullptr : all.back();
  }
  // Taps the menu's search-job row; the list has appeared, its refresh not waited for.
  std::shared_ptr<ListSearchJobViewController> openListNow() {
    // Taps section 0 at kSearchJobsRow, then advances the clock one second so the timed push
    // completes. There is no settleAll, so a held reply is still pending and tests can look at the
    // list before its answer arrives.
    driver().tapRow(menu_->tableView(), {0, kSearchJobsRow});
    driver().advance(1);
    driver().runUntilIdle();
    // The cast yields null when something other than the list is on top, which the tests'
    // ASSERT_TRUE catches.
    return std::dynamic_pointer_cast<ListSearchJobViewController>(topOf(stack()));
  }
  std::shared_ptr<ListSearchJobViewController> openList() {
    auto list = openListNow();
    settleAll();
    return list;
  }
  // Reads the controller's model, not its cells. The result is empty when searchjobs() holds no
  // value (logged out or never fetched), and an unnamed job counts as "".
  static std::vector<std::string> names(const ListSearchJobViewController& list) {
    std::vector<std::string> out;
    if (list.searchjobs()) {
      for (const auto& job : *list.searchjobs()) out.push_back(job->name().value_or(""));
    }
    return out;
  }
  // Reads the rendered cells row by row. A "?" marks a row whose cell is not a ListSearchJobCell,
  // so a wrong cell type shows up in the failure message.
  std::vector<std::string> cellTitles(ListSearchJobViewController& list) {
    std::vector<std::string> out;
    auto& table = list.tableView();
    for (int row = 0; row < table.numberOfRows(0); ++row) {
      auto* cell = dynamic_cast<ListSearchJobCell*>(table.cellForRow({0, row}));
      out.push_back(cell ? cell->textLabel()->text() : "?");
    }
    return out;
  }
  std::shared_ptr<velmo::VLSearchJobList> jobList() { return context()->searchJobList(); }
  // max's jobs as the server has them, stored on the device.
  std::vector<velmo::VLSearchJob::Ptr> fetchMaxJobs() {
    // Asks the shared job list to refresh from the back-end and settles, so the device store holds
    // the server's jobs. It returns them sorted newest first.
    jobList()->asyncUpdateSearchJobs();
    settle();
    return jobList()->searchJobsSortedByDateCreatedDesc();
  }
  velmo::VLSearchJob::Ptr storedJob(const std::string& name) {
    // A linear scan of the stored jobs that returns the first exact name match, or nullptr. The
    // delete test relies on the nullptr to prove the record is gone.
    for (auto& job : jobList()->searchJobsSortedByDateCreatedDesc()) {
      if (job->name() == name) return job;
    }
    return nullptr;
  }
  // The list, then the detail of the named job pushed from it.
  std::shared_ptr<SearchJobDetailViewController> openDetail(const std::string& name) {
    auto list = openList();
    // Gives nullptr when the list did not open, holds no value, or has no job of that name.
    if (!list || !list->searchjobs()) return nullptr;
    const auto& rows = *list->searchjobs();
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row]->name() != name) continue;
      // Taps the row at the job's position in searchjobs(), which assumes the table shows the rows
      // in the model's order.
      driver().tapRow(list->tableView(), {0, static_cast<int>(row)});
      settleAll();
      return std::dynamic_pointer_cast<SearchJobDetailViewController>(topOf(stack()));
    }
    return nullptr;
  }
  // The detail of a job that the list does not hold, through the route the list opens it by.
  std::shared_ptr<SearchJobDetailViewController> pushDetail(velmo::VLSearchJob::Ptr job) {
    // Goes through the route with the menu as source, so the detail lands on the member-area stack
    // without any list row.
    env()->routes().showSearchJob(*menu_, {.job = std::move(job)});
    settleAll();
    return std::dynamic_pointer_cast<SearchJobDetailViewController>(topOf(stack()));
  }
  std::shared_ptr<velmo::VLSearchParameters> defaultSearch() {
    // The shared search of the advert list. Tests change it in place, and running a job overwrites
    // it.
    return context()->advertDetailList()->searchParameters();
  }
  // Builds a reply in the server's field names. Every entry belongs to member 42, is disabled and
  // shares one query. The day falls by one per entry from 10, so the first pair is the newest:
  // {{1,"A"},{2,"B"}} gives days 10 and 9, and a newest-first list shows A before B.
  static std::string jobsReply(const std::vector<std::pair<int, std::string>>& jobs) {
    Json out = Json::array();
    int day = 10;
    for (const auto& [id, name] : jobs) {
      out.push_back({{"Id", id},
                     {"UserId", 42},
                     {"EMail", "max@example.invalid"},
                     {"Name", name},
                     {"SearchParameters", "alng=de&cid=410"},
                     {"Created", "2015-03-" + std::to_string(day--) + "T10:00:00"},
                     {"IsEnabled", false}});
    }
    return out.dump();
  }

  // Set by tabs(). home_ stays null unless tabs(true) was called.
  std::shared_ptr<MyKivanoViewController> menu_;
  std::shared_ptr<app::HomeViewController> home_;
  std::shared_ptr<ui::TabBarController> bar_;
};

// ---- the list ----

TEST_F(SearchJobs, LoggedOutTheFirstAppearanceAsksForTheLogInOnceAndShowsTheNoteAfterItCloses) {
  // No logIn(), so the list's first appearance has to ask for the log-in.
  tabs();
  auto list = openList();
  ASSERT_TRUE(list) << "the menu pushes the list through the registry";
  // The log-in is presented from the tab bar inside its own navigation controller, and the log-in
  // screen is that controller's root.
  auto* login = dynamic_cast<ui::NavigationController*>(bar_->presentedViewController());
  ASSERT_TRUE(login);
  auto* loginScreen = dynamic_cast<app::LoginViewController*>(login->viewControllers().front().get());
  ASSERT_TRUE(loginScreen);
  EXPECT_EQ(loginScreen->fromScreen(), app::AccountOpenedFromSearchJobs);
  // While logged out nothing is fetched: searchjobs() stays without a value, the table is empty
  // and no GET was sent.
  EXPECT_FALSE(list->searchjobs().has_value());
  EXPECT_EQ(list->tableView().numberOfRows(0), 0);
  EXPECT_TRUE(requestsTo("GET", "searchjobs").empty());

  // Calls the list's close callback directly instead of going through the log-in screen's buttons.
  list->loginViewDidClose();
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  ASSERT_NE(list->noteView(), nullptr);
  EXPECT_EQ(list->tableView().tableHeaderView(), list->noteContainer());
  EXPECT_EQ(list->noteView()->lblTitle->text(), text("apps.nosearchjobs"));
  EXPECT_FALSE(list->isFooterVisible());

  // A later appearance does not ask again.
  stack().pushViewController(make<AskingScreen>(), false);
  // Pushing and popping a screen over the list makes the list appear again. The checks that follow
  // prove that this second appearance neither asks for the log-in nor fetches.
  settleAll();
  stack().popViewController(false);
  settleAll();
  EXPECT_EQ(bar_->presentedViewController(), nullptr);
  EXPECT_TRUE(requestsTo("GET", "searchjobs").empty());
}

TEST_F(SearchJobs, TheServersJobsOfTheMemberShowNewestFirstAndAreCounted) {
  logIn();
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  // Exactly one GET, so opening the list fetches once.
  ASSERT_EQ(requestsTo("GET", "searchjobs").size(), 1u);
  EXPECT_NE(requestsTo("GET", "searchjobs").front().query.find("language=de"), std::string::npos);
  // Checks the model and the cells separately, since the cells could lag behind a reload.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich", "Golf Diesel"}));
  EXPECT_EQ(cellTitles(*list), (std::vector<std::string>{"Wohnung Zürich", "Golf Diesel"}));
  EXPECT_EQ(list->tableView().tableHeaderView(), list->headerView());
  EXPECT_TRUE(list->isFooterVisible());
  // The view event fires once per appearance and carries the row count as a string, "2" for the
  // two default jobs.
  const auto viewed = events("app_Interaction_PI-SearchJobs-View_Searchjobs");
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(viewed[0].value("numberOfSearchjobs", ""), "2");
  auto* cell = dynamic_cast<ListSearchJobCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  // Row 0 is the default "Wohnung Zürich", which is enabled. Compare the deactivated row from
  // jobsReply, whose IsEnabled is false.
  EXPECT_EQ(cell->detailTextLabel()->text(), text("apps.searchjobstatus") + ": " + text("apps.activated"));
  driver().snapshot("searchjobs-list-phone");
}

// A name holding a line break or a tab shows on its one line with a blank there, whichever way the line
// break is written.
TEST_F(SearchJobs, ALineBreakOrATabInANameIsABlankOnItsRow) {
  logIn();
  // Each of the four names uses a different separator: CR, CR LF, LF and tab. Every one must
  // render as the single line "Velo blau".
  standin().script("GET", "searchjobs",
                   {.body = jobsReply({{1, "Velo\rblau"}, {2, "Velo\r\nblau"}, {3, "Velo\nblau"}, {4, "Velo\tblau"}})});
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  auto& table = list->tableView();
  ASSERT_EQ(table.numberOfRows(0), 4);
  for (int row = 0; row < 4; ++row) {
    auto* cell = dynamic_cast<ListSearchJobCell*>(table.cellForRow({0, row}));
    ASSERT_TRUE(cell);
    // Puts the raw label text into any failure, so it is clear which separator broke.
    SCOPED_TRACE(cell->textLabel()->text());
    EXPECT_EQ(cell->textLabel()->displayedLines(), std::vector<std::string>{"Velo blau"});
  }
  driver().snapshot("searchjobs-list-line-breaks-phone");
}

// French sets its narrow no-break space before the colon that joins the status and its value.
TEST_F(SearchJobs, AFrenchRowSetsANarrowNoBreakSpaceBeforeTheColon) {
  logIn();
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  // The language changes only after the rows are loaded. The reloadData then re-renders the cells
  // with the French texts.
  auto& localization = context()->localization();
  localization.setCurrentLanguage(kit::Language::French);
  list->tableView().reloadData();
  driver().runUntilIdle();
  auto* cell = dynamic_cast<ListSearchJobCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->detailTextLabel()->text(), "Notification par e-mail\u202F: Activ\u00E9e");
  driver().snapshot("searchjobs-list-phone-french");
  // Switches back to German, the language the other expectations here assume, including the
  // language=de queries.
  localization.setCurrentLanguage(kit::Language::German);
}

TEST_F(SearchJobs, StoredRowsShowAtOnceAndGiveWayToTheServersAnswer) {
  logIn();
  // Two stored jobs on the device before the list ever opens.
  ASSERT_EQ(fetchMaxJobs().size(), 2u);
  // Meanwhile "Golf Diesel" was deleted on another device.
  testsupport::HeldReply jobs;  // answered once the list was seen before it
  // The back-end now answers with only id 2. The held reply keeps it back until release().
  standin().script("GET", "searchjobs", jobs.reply(jobsReply({{2, "Wohnung Zürich"}})));
  tabs();
  // Does not settle, so the stored rows can be checked while the reply is still held.
  auto list = openListNow();
  ASSERT_TRUE(list);
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich", "Golf Diesel"})) << "before the reply";
  EXPECT_NE(list->tableView().tableHeaderView(), list->loadingView()) << "no loading header over rows";
  jobs.release();
  settleAll();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich"}));
  auto* cell = dynamic_cast<ListSearchJobCell*>(list->tableView().cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  // The replacement row comes from jobsReply with IsEnabled false, so "deactivated" proves the row
  // was taken from the reply and not from the store.
  EXPECT_EQ(cell->detailTextLabel()->text(), text("apps.searchjobstatus") + ": " + text("apps.deactivated"));
}

TEST_F(SearchJobs, WithoutJobsTheLoadingHeaderGivesWayToTheNoteWhoseButtonPopsToTheRoot) {
  logIn();
  testsupport::HeldReply jobs;  // answered once the loading header was seen
  standin().script("GET", "searchjobs", jobs.reply("[]"));
  tabs();
  auto list = openListNow();
  ASSERT_TRUE(list);
  // With no stored rows and the reply held, the loading view is the header. Once stored rows
  // exist, as in the test above, it is not.
  EXPECT_EQ(list->tableView().tableHeaderView(), list->loadingView()) << "while the first reply is awaited";
  EXPECT_FALSE(list->isFooterVisible());
  driver().snapshot("searchjobs-loading-phone");
  jobs.release();
  settleAll();
  // An empty reply leaves searchjobs() holding an empty list. A logged-out list holds no value at
  // all.
  ASSERT_TRUE(list->searchjobs());
  EXPECT_TRUE(list->searchjobs()->empty());
  ASSERT_NE(list->noteView(), nullptr);
  EXPECT_EQ(list->tableView().tableHeaderView(), list->noteContainer());
  EXPECT_FALSE(list->isFooterVisible());
  driver().snapshot("searchjobs-empty-phone");
  ASSERT_NE(list->noteButton(), nullptr);
  driver().tap(*list->noteButton());
  settleAll();
  // The note's button pops to the root, leaving only the menu on the stack.
  EXPECT_EQ(stack().viewControllers().size(), 1u);
  EXPECT_EQ(topOf(stack()), menu_);
}

TEST_F(SearchJobs, AJobArrivingAfterTheNoteShowsItsRowWithoutTheNoteAndALogOutClearsTheRows) {
  logIn();
  standin().script("GET", "searchjobs", {.body = "[]"});
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  ASSERT_NE(list->noteView(), nullptr);
  // The next GET returns one job. The session log-in is what makes the open list fetch again.
  standin().script("GET", "searchjobs", {.body = jobsReply({{9, "Neue Suche"}})});
  logInThroughSession();
  settleAll();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Neue Suche"}));
  EXPECT_EQ(list->tableView().tableHeaderView(), list->headerView()) << "the plain header, no note above the row";
  // The header has no subviews, so the note was removed and not just hidden.
  EXPECT_TRUE(list->headerView()->subviews().empty());
  EXPECT_TRUE(list->isFooterVisible());

  // Logging out drops the list's value entirely, not just its rows.
  logOutThroughSession();
  settleAll();
  EXPECT_FALSE(list->searchjobs().has_value());
  EXPECT_EQ(list->tableView().numberOfRows(0), 0);
}

// On the tablet, where a tap beside a popup reaches the list: the log-in closed with the note showing,
// a log-in elsewhere, then a tap beside some other popup.
TEST_F(SearchJobs, ALogInWhileTheListShowsFetchesTheRows) {
  useDevice(ui::Device::pad());
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  // Nobody is logged in, so the log-in popup shows. Tapping beside it closes it, and the note must
  // appear afterwards.
  ASSERT_TRUE(tapBesideThePopup()) << "the log-in popup shows";
  settleAll();
  ASSERT_NE(list->noteView(), nullptr);
  logInThroughSession();
  settleAll();
  // One GET in total: the log-in triggers the only fetch, since the logged-out appearance fetched
  // nothing.
  EXPECT_EQ(requestsTo("GET", "searchjobs").size(), 1u);
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich", "Golf Diesel"}));
  EXPECT_EQ(list->tableView().tableHeaderView(), list->headerView());

  // A background tap beside some other popup does not put the note over the rows.
  auto other = std::make_shared<ui::ViewController>();
  // A 400 by 300 view leaves room on the pad's screen to tap outside the popup.
  other->view()->setFrame({0, 0, 400, 300});
  // Presented from the list itself, so the background tap reaches the list's popup handling.
  env()->navigator().popups().presentPopupViewController(*list, other, app::PopupSlideUpThrough, true);
  settleAll();
  ASSERT_TRUE(tapBesideThePopup());
  settleAll();
  EXPECT_EQ(list->tableView().tableHeaderView(), list->headerView());
}

TEST_F(SearchJobs, OnThePadATapBesideTheLogInPopupClosesItAndShowsTheNote) {
  useDevice(ui::Device::pad());
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  // Matches the username field only while it is showing, so once the popup closes it returns
  // nullptr even if the view lingers in the tree.
  auto loginField = [&] {
    return ui::testing::Driver::find<ui::TextField>(window().rootView(), [](ui::TextField& field) {
      return field.accessibilityIdentifier() == "login.username" && ui::testing::Driver::isShowing(field);
    });
  };
  ASSERT_NE(loginField(), nullptr) << "the log-in popup shows";
  ASSERT_TRUE(tapBesideThePopup());
  settleAll();
  EXPECT_EQ(loginField(), nullptr);
  ASSERT_NE(list->noteView(), nullptr);
  EXPECT_EQ(list->tableView().tableHeaderView(), list->noteContainer());
}

TEST_F(SearchJobs, TheListOnThePad) {
  useDevice(ui::Device::pad());
  logIn();
  tabs();
  auto list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich", "Golf Diesel"}));
  driver().snapshot("searchjobs-list-pad");
  // An empty reply to the next fetch, which the session log-in triggers, turns the loaded list
  // into the note.
  standin().script("GET", "searchjobs", {.body = "[]"});
  logInThroughSession();
  settleAll();
  ASSERT_NE(list->noteView(), nullptr);
  driver().snapshot("searchjobs-empty-pad");
}

// ---- the form ----

class SearchJobForm : public SearchJobs {
 protected:
  // The form through its route, as the results list opens it: in "/SearchJob", a popup of heightOfView on
  // the pad.
  std::shared_ptr<SearchJobViewController> openForm() {
    // The opener is shown first so the route has a screen to present from. It also acts as the
    // delegate whose close count the tests check.
    opener_ = make<FormOpener>();
    show(opener_);
    // The route keeps the opened form in form_. The tests take the form from there through
    // screen.lock(), which is null if the form did not stay alive.
    env()->routes().showSearchJobForm(*opener_, {.delegate = opener_, .kept = &form_});
    settleAll();
    return form_.screen.lock();
  }
  std::shared_ptr<FormOpener> opener_;
  // Its address goes to the route, so it must live as long as the fixture.
  app::KeptModal<SearchJobViewController> form_;
};

struct PrefillCase {
  const char* label;
  // No value means no search text. A blank string still counts as text given, and the cases show
  // how the form treats it.
  std::optional<std::string> searchText;
  // 0 gives no category name, as the "neither" case expects "".
  int categoryId;
  const char* expected;
};

// The cases trace the rule. A non-blank text wins even with category 410. Without text, or with
// only blanks, category 410 gives "Mieten". With neither, the name is empty.
TEST_F(SearchJobForm, TheNameIsProposedFromTheSearchTextElseTheCategory) {
  const std::vector<PrefillCase> cases = {
      {"text", "Velo", 0, "Velo"},
      {"text over category", "Velo", 410, "Velo"},
      {"category without text", std::nullopt, 410, "Mieten"},
      {"blank text, category", "  ", 410, "Mieten"},
      {"neither", std::nullopt, 0, ""},
  };
  auto form = openForm();
  ASSERT_TRUE(form);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto search = defaultSearch();
    search->setSearchText(c.searchText);
    search->setCategoryId(c.categoryId);
    // Filled again on every appearance.
    form->viewWillAppear(false);
    EXPECT_EQ(form->txtName().text(), c.expected);
    // The clear button is hidden exactly when the proposed name is empty.
    EXPECT_EQ(form->btnClear().isHidden(), std::string(c.expected).empty());
  }
}

TEST_F(SearchJobForm, ABlankNameIsRefusedAndNothingIsSent) {
  logIn();
  auto form = openForm();
  ASSERT_TRUE(form);
  // Empty, blanks only, and blanks with a newline and a tab: all of them count as blank.
  for (const char* name : {"", "   ", " \n\t "}) {
    SCOPED_TRACE(std::string("name '") + name + "'");
    form->txtName().setText(name);
    driver().tap(form->btnSave());
    driver().runUntilIdle();
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), text("apps.missingsearchjobname"));
    // Button 0 dismisses the alert, so the next case starts with no alert on screen.
    driver().tapAlertButton(0);
    settle();
  }
  // After all three refusals, nothing was posted and the form never asked to close.
  EXPECT_TRUE(requestsTo("POST", "searchjobs").empty());
  EXPECT_EQ(opener_->closes, 0);
}

TEST_F(SearchJobForm, SavingPostsTheTrimmedNameWithTheSearchThenReportsAndCloses) {
  logIn();
  auto search = defaultSearch();
  // Category 410 with no text, saved so the form prefills "Mieten" from the stored search.
  search->setCategoryId(410);
  search->setSearchText(std::nullopt);
  context()->advertDetailList()->save();
  auto form = openForm();
  ASSERT_TRUE(form);
  driver().snapshot("searchjob-form-phone");
  EXPECT_EQ(form->txtName().text(), "Mieten");
  // Clearing empties the field, and the clear button hides with it.
  form->clearText();
  EXPECT_TRUE(form->btnClear().isHidden());
  // Typed with blanks on both ends, which the body must not contain.
  driver().type(form->txtName(), "  Meine Suche ");
  driver().tap(form->btnSave());
  settle();
  const auto posts = requestsTo("POST", "searchjobs");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].query, "language=de");
  const auto body = Json::parse(posts[0].body, nullptr, false);
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.value("Name", ""), "Meine Suche");
  // A new job is posted enabled and under member 42, with the exact string form of the current
  // search.
  EXPECT_EQ(body.value("IsEnabled", false), true);
  EXPECT_EQ(body.value("UserId", 0), 42);
  EXPECT_EQ(body.value("SearchParameters", ""), search->toString());
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Success);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.savesearchsuccess"));
  const auto created = events("app_Interaction_PI-List-Create_SearchJob");
  ASSERT_EQ(created.size(), 1u);
  // The create event must carry a numberOfHits key; its value is not checked.
  EXPECT_TRUE(created[0].contains("numberOfHits"));
  EXPECT_EQ(opener_->closes, 1);
  ASSERT_TRUE(form->tmpNewSearchJob());
  // The form keeps the job built from the reply, and the id it gets must be positive.
  EXPECT_GT(form->tmpNewSearchJob()->id(), 0) << "the reply's id";
  // After the save, the shared list knows this query, which is what later marks a search as saved.
  EXPECT_TRUE(jobList()->contains(search->toString()));
}

TEST_F(SearchJobForm, AFailedSaveShowsTheErrorAndLeavesTheFormOpen) {
  logIn();
  // A 500 reply makes the post fail.
  standin().script("POST", "searchjobs", {.status = 500, .body = "{}"});
  auto form = openForm();
  ASSERT_TRUE(form);
  form->txtName().setText("Meine Suche");
  driver().tap(form->btnSave());
  settle();
  EXPECT_EQ(requestsTo("POST", "searchjobs").size(), 1u);
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(opener_->closes, 0);
  // The typed name survives, so a retry does not need retyping.
  EXPECT_EQ(form->txtName().text(), "Meine Suche");
  EXPECT_TRUE(events("app_Interaction_PI-List-Create_SearchJob").empty());
}

// A save the back-end stored but the device could not: said as such, and the form closes, so that a
// second tap cannot make a second job.
class SearchJobFormFullDisk : public SearchJobForm {
 protected:
  void SetUp() override {
    // The full-disk hook is installed and cleared before the base SetUp, so the fixture's own
    // setup can still write.
    insertiontest::FullDisk::install();
    insertiontest::FullDisk::setFull(false);
    SearchJobForm::SetUp();
  }
  void TearDown() override {
    // Cleared again so a full disk never carries into the next test.
    insertiontest::FullDisk::setFull(false);
    SearchJobForm::TearDown();
  }
};

TEST_F(SearchJobFormFullDisk, ASaveTheDeviceCannotStoreIsSavedOnTheServerOnlyAndTheFormCloses) {
  logIn();
  // Counts member 42's jobs named "Audijob" in the back-end's own store, independently of the
  // device.
  auto audijobs = [&] {
    int n = 0;
    for (const auto& job : standin().store().searchJobsJson(42)) n += job.value("Name", "") == "Audijob" ? 1 : 0;
    return n;
  };
  auto form = openForm();
  ASSERT_TRUE(form);
  form->txtName().setText("Audijob");
  // The disk fills only now, after the form opened and the name was set, so only storing the reply
  // on the device fails.
  insertiontest::FullDisk::setFull(true);
  driver().tap(form->btnSave());
  settle();
  EXPECT_EQ(requestsTo("POST", "searchjobs").size(), 1u);
  EXPECT_EQ(audijobs(), 1) << "the back-end has it";
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.savesearchnotstored"));
  driver().snapshot("searchjob-form-full-disk");
  settleAll();
  EXPECT_EQ(opener_->closes, 1) << "nothing left to tap a second time";

  // Room again: the back-end still holds the one job.
  insertiontest::FullDisk::setFull(false);
  // With room again and everything settled, the count stays at one, so nothing re-posted the job.
  settleAll();
  EXPECT_EQ(audijobs(), 1);
}

TEST_F(SearchJobForm, ACancelledSaveShowsTheOtherFailureText) {
  logIn();
  // Keeps the POST pending, so it can be cancelled before its reply comes.
  testsupport::HeldReply save;  // still on its way when it is cancelled
  standin().script("POST", "searchjobs", save.reply("{}"));
  auto form = openForm();
  ASSERT_TRUE(form);
  form->txtName().setText("Meine Suche");
  driver().tap(form->btnSave());
  driver().runUntilIdle();
  // Cancels while the reply is held. The release afterwards delivers a reply for an operation that
  // is already cancelled.
  jobList()->cancelAllOperations();
  save.release();
  // Waits for the error overlay instead of settling, since the failure is reported asynchronously.
  driver().runUntil([&] { return window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error; });
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.otherfail"));
  EXPECT_EQ(opener_->closes, 0);
  settle();
}

TEST_F(SearchJobForm, ThePadPopupWithItsKeyboard) {
  useDevice(ui::Device::pad());
  defaultSearch()->setSearchText("Velo");
  auto form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->txtName().text(), "Velo");
  // Advances the clock a tenth of a second past the form's focus delay before checking the focus.
  driver().advance(SearchJobViewController::kFocusDelay + 0.1);
  driver().runUntilIdle();
  EXPECT_TRUE(form->txtName().isFirstResponder()) << "the field takes the focus after a moment";
  driver().snapshot("searchjob-form-pad");
}

// ---- the detail ----

class SearchJobSwitch : public SearchJobs {
 protected:
  // Switches max's enabled "Golf Diesel" off; the stand-in answers the PUT with `status`.
  void switchOff(int status, bool switchAfter, const char* event) {
    // Repeated by both switch tests: log in, store the jobs, then open the enabled "Golf Diesel"
    // from the list.
    logIn();
    fetchMaxJobs();
    tabs();
    auto detail = openDetail("Golf Diesel");
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->btnSwitch().isOn());
    // A 200 needs no script, since the default back-end accepts the PUT.
    if (status != 200) standin().script("PUT", "searchjobs", {.status = status, .body = "{}"});
    driver().tap(detail->btnSwitch());
    settle();
    const auto puts = requestsTo("PUT", "searchjobs");
    ASSERT_EQ(puts.size(), 1u);
    // The body carries the flipped value. The body is parsed without exceptions, and the default
    // of true makes a missing field fail the check.
    EXPECT_EQ(Json::parse(puts.back().body, nullptr, false).value("IsEnabled", true), false);
    EXPECT_EQ(puts.back().query, "language=de");
    // The switch and the stored record must agree with switchAfter: off when accepted, back on
    // when refused.
    EXPECT_EQ(detail->btnSwitch().isOn(), switchAfter);
    auto stored = storedJob("Golf Diesel");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->isEnabled(), switchAfter);
    // A null event selects the failure checks: an error overlay and no deactivate event.
    if (event) {
      EXPECT_EQ(events(event).size(), 1u);
    } else {
      EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
      EXPECT_TRUE(events("app_Interaction_PI-SearchJobs-Deactivate_Mail").empty());
    }
  }
};

TEST_F(SearchJobSwitch, AnAcceptedChangeKeepsTheInvertedFlagAndIsTracked) {
  switchOff(200, false, "app_Interaction_PI-SearchJobs-Deactivate_Mail");
}

TEST_F(SearchJobSwitch, ARefusedChangeRestoresTheSwitchAndTheSharedRecord) { switchOff(500, true, nullptr); }

TEST_F(SearchJobSwitch, ACancelledChangeRestoresTheSwitchSilently) {
  logIn();
  fetchMaxJobs();
  tabs();
  auto detail = openDetail("Golf Diesel");
  ASSERT_TRUE(detail);
  // Holds the PUT so the switch can be seen in its changed state before any answer.
  testsupport::HeldReply change;  // still on its way when it is cancelled
  standin().script("PUT", "searchjobs", change.reply("{}"));
  driver().tap(detail->btnSwitch());
  driver().runUntilIdle();
  // The switch flips at once, before the reply arrives.
  EXPECT_FALSE(detail->btnSwitch().isOn()) << "the change shows at once";
  // A second tap while the first change is on its way changes nothing.
  driver().tap(detail->btnSwitch());
  driver().runUntilIdle();
  EXPECT_FALSE(detail->btnSwitch().isOn());
  // Cancels the pending change, then releases the held reply, which then arrives for the cancelled
  // request.
  jobList()->cancelAllOperations();
  change.release();
  // Waits until the switch is back on, since the restore happens asynchronously.
  driver().runUntil([&] { return detail->btnSwitch().isOn(); });
  EXPECT_TRUE(detail->btnSwitch().isOn());
  // The stored record is restored along with the switch.
  EXPECT_TRUE(storedJob("Golf Diesel")->isEnabled());
  EXPECT_NE(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  settle();
  // The bound is one, not two, so a PUT sent by the second tap would fail it.
  EXPECT_LE(requestsTo("PUT", "searchjobs").size(), 1u) << "the second tap sent nothing";
}

TEST_F(SearchJobs, DeletingAsksFirstThenDeletesAndPops) {
  logIn();
  fetchMaxJobs();
  tabs();
  auto detail = openDetail("Golf Diesel");
  ASSERT_TRUE(detail);
  // The id is read before deleting, since the DELETE path is built from it.
  const auto id = detail->searchJob()->id();
  driver().snapshot("searchjob-detail-phone");

  driver().tap(detail->btnDelete());
  driver().runUntilIdle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.deletesearchjob"));
  driver().snapshot("searchjob-delete-alert-phone");
  driver().tapAlertButton(0);  // "apps.action.no"
  settleAll();
  // After "no", no DELETE for this id was sent and the detail is still on top.
  EXPECT_TRUE(requestsTo("DELETE", "searchjobs/" + std::to_string(id)).empty());
  EXPECT_EQ(topOf(stack()), detail);

  driver().tap(detail->btnDelete());
  driver().runUntilIdle();
  ASSERT_TRUE(driver().tapAlertButton(1));  // "apps.action.yes"
  settleAll();
  const auto deletes = requestsTo("DELETE", "searchjobs/" + std::to_string(id));
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].query, "language=de");
  // The stored record is gone after the delete.
  EXPECT_EQ(storedJob("Golf Diesel"), nullptr);
  EXPECT_NE(topOf(stack()), detail) << "popped back to the list";
  auto list = std::dynamic_pointer_cast<ListSearchJobViewController>(topOf(stack()));
  ASSERT_TRUE(list);
  // The list it pops back to shows only the remaining job.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Wohnung Zürich"}));
}

TEST_F(SearchJobs, RunningAJobReplacesTheSearchAndShowsItsResultsOnTheHomeTab) {
  logIn();
  fetchMaxJobs();
  // A search from before whose criteria must not survive.
  auto search = defaultSearch();
  // Text, location and distance from an earlier search, saved so they sit in the stored search
  // that the run must replace.
  search->setSearchText("Velo");
  search->setSearchLocation("Bern");
  search->setSearchDistance(20);
  context()->advertDetailList()->save();
  // With the home tab, because the run shows its results there.
  tabs(true);
  auto detail = openDetail("Golf Diesel");
  ASSERT_TRUE(detail);
  // Counts earlier search posts so that only the run's post is checked afterwards.
  const auto searchesBefore = requestsTo("POST", "search").size();
  driver().tap(detail->btnSearch());
  settleAll();

  EXPECT_EQ(bar_->selectedIndex(), 0u);
  auto* homeStack = home_->navigationController();
  ASSERT_TRUE(homeStack);
  // Home at the root with the results pushed on top of it, two screens in all.
  ASSERT_EQ(homeStack->viewControllers().size(), 2u);
  EXPECT_EQ(homeStack->viewControllers()[0], home_);
  auto* results = dynamic_cast<app::AdvertSearchResultsViewController*>(homeStack->viewControllers()[1].get());
  ASSERT_TRUE(results);
  EXPECT_EQ(results->listIsOpenedFromScreen, app::ListOpenedFromSearchJob);

  auto after = defaultSearch();
  // Category 113 comes from the job's query. Text, location and distance from the earlier search
  // are cleared, and the distance is back to 0.
  EXPECT_EQ(after->categoryId(), 113);
  EXPECT_FALSE(after->searchText().has_value());
  EXPECT_FALSE(after->searchLocation().has_value());
  EXPECT_EQ(after->searchDistance(), 0);
  const auto query = after->toString();
  EXPECT_NE(query.find("aidl=3104,3202"), std::string::npos) << query;
  // No fts= parameter, so the earlier text is not in the query.
  EXPECT_EQ(query.find("fts="), std::string::npos) << query;
  const auto searches = requestsTo("POST", "search");
  ASSERT_GT(searches.size(), searchesBefore);
  // The last search post carries the job's category.
  EXPECT_NE(searches.back().body.find("\"CategoryId\":113"), std::string::npos) << searches.back().body;
  ASSERT_FALSE(attributionCalls().empty());
  // The run reports an attribution call with this token.
  EXPECT_EQ(attributionCalls().back().token, "k7wpzu");
  // The detail stays on the member-area stack, so the member can return to it.
  EXPECT_EQ(topOf(stack()), detail) << "the detail stays on the member-area stack";
}

// "Golf Diesel" has no sort: running it adds the default sort, and the search is still that job.
TEST_F(SearchJobs, ARunJobIsRecognisedAsSavedAndSavingItAgainOnlyAlerts) {
  logIn();
  fetchMaxJobs();
  auto job = storedJob("Golf Diesel");
  ASSERT_TRUE(job);
  // Precondition: the stored query has no sf=, so any sort seen afterwards was added by the run.
  ASSERT_EQ(job->searchParameters().value_or("").find("sf="), std::string::npos) << "a job without a sort";
  tabs(true);
  auto detail = openDetail("Golf Diesel");
  ASSERT_TRUE(detail);
  driver().tap(detail->btnSearch());
  settleAll();
  auto* homeStack = home_->navigationController();
  ASSERT_TRUE(homeStack);
  auto* results = dynamic_cast<app::AdvertSearchResultsViewController*>(homeStack->viewControllers().back().get());
  ASSERT_TRUE(results);
  // The run added the default sort, yet the next checks still treat this search as the saved job.
  ASSERT_TRUE(defaultSearch()->sortField().has_value()) << "the run added the default sort";

  ASSERT_NE(results->headerSearchResultView(), nullptr);
  // The results header marks the search as saved even though its query gained a sort.
  EXPECT_TRUE(results->headerSearchResultView()->btnSavedSearch().isSelected()) << "shown as saved";
  const auto posts = requestsTo("POST", "searchjobs").size();
  driver().tap(results->headerSearchResultView()->btnSavedSearch());
  settleAll();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.searchjobexists"));
  // A duplicate gets an alert, not the form, and nothing is posted.
  EXPECT_EQ(results->presentedViewController(), nullptr) << "no form for a duplicate";
  EXPECT_EQ(requestsTo("POST", "searchjobs").size(), posts);
}

TEST_F(SearchJobs, AJobInABlockedCategoryOnlyOffersTheWebSite) {
  logIn();
  auto max = standin().store().member(42);
  ASSERT_TRUE(max);
  // Adds a job of category 1501 for member 42 directly to the back-end's store. A status of 200 is
  // required before going on.
  ASSERT_EQ(standin().store().addSearchJob(*max, Json{{"Name", "Kontakte"}, {"SearchParameters", "alng=de&cid=1501"}}).status,
            200);
  fetchMaxJobs();
  auto search = defaultSearch();
  // An earlier search whose text must survive the refused run.
  search->setSearchText("Velo");
  context()->advertDetailList()->save();
  tabs(true);
  auto detail = openDetail("Kontakte");
  ASSERT_TRUE(detail);
  const auto searchesBefore = requestsTo("POST", "search").size();
  driver().tap(detail->btnSearch());
  settleAll();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.noerotic"));
  // Still on the member-area tab, with no search posted and the search left as it was.
  EXPECT_EQ(bar_->selectedIndex(), 2u) << "the home tab does not run it";
  EXPECT_EQ(requestsTo("POST", "search").size(), searchesBefore);
  EXPECT_EQ(defaultSearch()->searchText(), std::optional<std::string>("Velo")) << "the search stays as it was";
  EXPECT_EQ(topOf(stack()), detail);
}

struct RunCase {
  const char* label;
  std::string query;
};

TEST_F(SearchJobs, AJobsQueryIsTakenAsItIsAndAMalformedOneDoesNoHarm) {
  const std::vector<RunCase> cases = {
      {"with its own sort", "alng=de&cid=410&sdc=10&sf=price&so=a&loc=8001"},
      {"malformed", "cid=abc&&=x&aidl=,,zz&fts=%ZZ&sdc=-&aral=1:&"},
      {"empty", ""},
  };
  logIn();
  tabs(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A job built on the device with id 900 is not in the list, so it is opened through
    // pushDetail.
    auto job = velmo::VLSearchJob::searchJobWithName("Test", nullptr, member()->memberId());
    job->readDictionary({{"Id", 900}, {"Name", "Test"}, {"SearchParameters", c.query}, {"IsEnabled", true}}, 0, 42);
    auto detail = pushDetail(job);
    ASSERT_NE(detail, nullptr);
    // Calls the run directly, which skips the button.
    detail->search();
    settleAll();
    // Even the malformed and empty queries run and end on the home tab.
    EXPECT_EQ(bar_->selectedIndex(), 0u);
    if (std::string(c.label) == "with its own sort") {
      auto expected = velmo::VLSearchParameters::create();
      expected->fromString(c.query);
      // Compared with a fresh parse of the same query, equal strings mean the run added nothing
      // and kept nothing from before.
      EXPECT_EQ(defaultSearch()->toString(), expected->toString()) << "nothing added, nothing from before";
      EXPECT_EQ(defaultSearch()->sortField(), std::optional<std::string>("price"));
    }
    // Back to the member-area tab and popped to the root, so the next case's detail is pushed onto
    // the menu's stack.
    bar_->setSelectedIndex(2);
    stack().popToRootViewController(false);
    settleAll();
  }
}

TEST_F(SearchJobs, TheDetailOnThePadWithManyCriteria) {
  useDevice(ui::Device::pad());
  logIn();
  tabs();
  auto search = velmo::VLSearchParameters::create();
  // A query with seven parameters, which the detail shows as six criteria rows.
  search->fromString("aidl=3104,3202&alng=de&aral=31_1000_20000&cid=113&fts=Golf%20GTI&loc=Z%C3%BCrich&sdc=25");
  auto job = velmo::VLSearchJob::searchJobWithName("Golf in Zürich mit vielen Kriterien", search, member()->memberId());
  // A disabled job, so the detail's switch must show off.
  job->setIsEnabled(false);
  auto detail = pushDetail(job);
  ASSERT_NE(detail, nullptr);
  ASSERT_NE(detail->criteriasView(), nullptr);
  EXPECT_EQ(detail->criteriasView()->criteria().size(), 6u);
  EXPECT_FALSE(detail->btnSwitch().isOn());
  driver().snapshot("searchjob-detail-pad");
}

// ---- the stand-in's sample jobs ----

// Each sample job as its member meets it: its detail's criteria rows, as the app reads the job, and its
// run's hit count, equal to that of the same search made where a person makes it (the search form from
// the home screen's row; for a text alone, the home screen's keyword field).
class SampleJobs : public SearchJobs {
 protected:
  // The stand-in's own number, for which its members' jobs were chosen.
  int standinAdvertCount() const override { return standin::StandinOptions().advertCount; }
  ui::NavigationController& homeStack() { return *home_->navigationController(); }
  void backToHome() {
    // Tab 0 with its stack popped to the home screen, the start point of every search made by
    // hand.
    bar_->setSelectedIndex(0);
    homeStack().popToRootViewController(false);
    settleAll();
  }
  // Until the results list on top of the home tab has its outcome; the number of hits then.
  std::int32_t hitsShown() {
    settleAll();
    // Waits until neither advert operation of the list is running, the ids fetch or the details
    // fetch. Only then is the total count final.
    pumpUntil([&] {
      auto list = context()->advertDetailList();
      return !list->getAdvertDetailsIdsOperation() && !list->getAdvertDetailsOperation();
    });
    settleAll();
    // Adds a failure if the results list is not on top, but still returns the count.
    EXPECT_NE(dynamic_cast<app::AdvertSearchResultsViewController*>(homeStack().topViewController()), nullptr);
    return defaultSearch()->totalCount();
  }
  // The search form the home screen's row for `category` pushes.
  app::SearchViewController* formFor(std::int32_t category) {
    backToHome();
    // Section 0 of the home layout, searched for the row whose menuType equals the category id.
    const auto& rows = home_->layout().at(0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row]->menuType != category) continue;
      EXPECT_TRUE(driver().tapRow(*home_->tableView(), {0, static_cast<int>(row)}));
      settleAll();
      return dynamic_cast<app::SearchViewController*>(homeStack().topViewController());
    }
    // Logs a failure and returns nullptr when no row has that category, and the callers give up.
    ADD_FAILURE() << "no home row for " << category;
    return nullptr;
  }
  // Taps the filter row (an attribute by its id, a general row by its identifier): the screen it pushed.
  ui::ViewController* openRow(app::SearchViewController& form, const std::string& name) {
    // The filter rows; their index is the row number in section 1 of the form's table.
    const auto& rows = form.populateAttributes();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      const std::string rowName =
          row->isGeneralAttribute() ? row->identifier().value_or("") : std::to_string(row->attributeId());
      if (rowName != name) continue;
      const ui::IndexPath path{1, static_cast<int>(i)};
      // Scrolls the row to the middle before tapping it, so its cell exists to be tapped.
      form.tableView().scrollToRow(path, ui::TableViewScrollPosition::Middle, false);
      settle();
      EXPECT_TRUE(driver().tapRow(form.tableView(), path)) << name;
      settleAll();
      return homeStack().topViewController();
    }
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }
  // Picks the entry titled `title` in the row's list, then comes back to the form.
  void pick(app::SearchViewController& form, const std::string& row, const std::string& title) {
    auto* picker = dynamic_cast<app::AttributeEntriesViewController*>(openRow(form, row));
    ASSERT_NE(picker, nullptr) << row;
    int found = -1;
    // Takes the first row whose title matches, and found stays -1 when none does.
    for (int i = 0; i < picker->rowCount() && found < 0; ++i)
      if (picker->titleForRow(i) == title) found = i;
    ASSERT_GE(found, 0) << title;
    picker->tableView().scrollToRow({0, found}, ui::TableViewScrollPosition::Middle, false);
    settle();
    ASSERT_TRUE(driver().tapRow(picker->tableView(), {0, found}));
    settleAll();  // a single choice closes its list (and the picker with it)
    if (homeStack().topViewController() != &form) {  // a list of several choices stays until left
      homeStack().popViewController(false);
      settleAll();
    }
    // Either way, the form must be on top again before the next pick.
    ASSERT_EQ(homeStack().topViewController(), &form);
  }
  void type(app::SearchViewController& form, const std::string& row, const std::string& value) {
    auto* input = dynamic_cast<app::AttributeInputViewController*>(openRow(form, row));
    ASSERT_NE(input, nullptr) << row;
    driver().type(input->txtAttributeValue(), value);
    // Done takes the typed value back to the form.
    driver().tap(*input->btnDone());
    settleAll();
    ASSERT_EQ(homeStack().topViewController(), &form);
  }
  std::int32_t searchFrom(app::SearchViewController& form) {
    driver().tap(form.searchButton());
    return hitsShown();
  }
  std::string categoryPath(std::int32_t id) {
    std::string path;
    // Walks up through the parents and puts each name in front. For a leaf B whose parent is A,
    // the path is "B" first and then "A > B".
    for (auto category = velmo::VLCategory::getById(id); category; category = category->parent())
      path = category->name().value_or("") + (path.empty() ? "" : " > " + path);
    return path;
  }
};

TEST_F(SampleJobs, EachSearchesWhatItsNameAndCriteriaSay) {
  struct Job {
    const char* name;
    const char* snapshot;
    standin::StandinMemberLogin owner;
    std::map<std::string, std::string> rows;
    // Returns -2 when the form cannot be opened, which can never equal the positive hit count of
    // the run.
    std::function<std::int32_t()> sameSearch;  // the hits of the same search made by hand
  };
  const std::vector<Job> jobs = {
      {"Golf Diesel", "searchjob-sample-golf-diesel", standin::kMemberMax,
       {{text("apps.category"), categoryPath(113)}, {"Modell", "Golf"}, {"Treibstoff", "Diesel"}},
       [&]() -> std::int32_t {
         auto* form = formFor(113);
         if (!form) return -2;
         pick(*form, "30", "VW");
         pick(*form, "31", "Golf");
         pick(*form, "32", "Diesel");
         return searchFrom(*form);
       }},
      {"Wohnung Zürich", "searchjob-sample-flat-zurich", standin::kMemberMax,
       {{text("apps.category"), categoryPath(410)}, {text("apps.location"), "8001 (10 km)"}},
       [&]() -> std::int32_t {
         auto* form = formFor(410);
         if (!form) return -2;
         type(*form, "searchLocation", "8001");
         pick(*form, "searchDistance", "10 km");
         return searchFrom(*form);
       }},
      {"Velo", "searchjob-sample-velo", standin::kMemberAnna,
       {{text("apps.category"), text("apps.inallcategories")}, {text("apps.search.term"), "Velo"}},
       [&]() -> std::int32_t {
         backToHome();
         driver().type(*home_->txtKeyword(), "Velo");
         driver().tap(*home_->btnSearch());
         return hitsShown();
       }},
  };
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.name);
    // Logs in as the job's owner, so each member sees only their own job, anna's "Velo" included.
    logIn(job.owner.username, job.owner.password);
    fetchMaxJobs();
    tabs(true);
    auto detail = openDetail(job.name);
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->criteriasView(), nullptr);
    // The detail's criteria rows must equal the expected map exactly, category path included.
    EXPECT_EQ(detail->criteriasView()->criteria(), job.rows);
    driver().snapshot(job.snapshot);

    driver().tap(detail->btnSearch());
    // The run's hit count is read before sameSearch goes back to the home screen and searches
    // again.
    const std::int32_t run = hitsShown();
    const std::int32_t byHand = job.sameSearch();
    EXPECT_GT(run, 0);
    EXPECT_EQ(run, byHand);
    // Logs out so the next job's owner logs in from scratch.
    member()->logout();
    settleAll();
  }
}

// ---- the criteria view ----

TEST_F(SearchJobs, TheCriteriaViewsHeightFollowsItsRule) {
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  auto& theme = env()->theme();
  const double b = theme.bigPadding(), p = theme.padding(), s = theme.smallPadding();
  const double width = 320;  // name 300 wide: 42 characters a line; columns 140: 20 characters a line
  const std::map<std::string, std::string> two = {
      {"Kategorie", "abcdefghijklmnopqrstuvwxyz0123"},  // the value takes two lines
      {"Ort", "Bern (10 km)"},
  };
  // The height is b plus the name's 17 plus p, then each row's height plus s/2, minus one s/2,
  // plus b: b + 17 + p + 34 + 17 + s/2 + b.
  EXPECT_DOUBLE_EQ(app::CriteriasView::heightOfView("Golf Diesel", two, width, theme, &measurer),
                   b + 17 + p + (34 + s / 2) + (17 + s / 2) - s / 2 + b);
  // With no rows the subtraction of s/2 still applies, so the height is b + 17 + p - s/2 + b.
  EXPECT_DOUBLE_EQ(app::CriteriasView::heightOfView("Golf Diesel", {}, width, theme, &measurer), b + 17 + p - s / 2 + b);
  // A long label weighs like a long value.
  const std::map<std::string, std::string> longLabel = {{"abcdefghijklmnopqrstuvwxyz0123456789abcdefgh", "x"}};
  // The 44-character label needs three lines of 20, giving 51, although the value "x" needs one.
  EXPECT_DOUBLE_EQ(app::CriteriasView::heightOfView("N", longLabel, width, theme, &measurer),
                   b + 17 + p + (51 + s / 2) - s / 2 + b);
  // A name or value of any length shows ten lines at most.
  const std::string hundredLines(100 * 20, 'x');
  // The 2000 characters would take 48 name lines at 42 and 100 value lines at 20. Both stop at ten
  // lines, giving 170 each.
  EXPECT_DOUBLE_EQ(app::CriteriasView::heightOfView(hundredLines, {{"Suchbegriff", hundredLines}}, width, theme, &measurer),
                   b + 170 + p + (170 + s / 2) - s / 2 + b);
}

// A back-end's reply may put a text of any length into a search job: a megabyte of search text or of
// name, without a break (which Qt broke into lines in minutes: it looked through the rest of the word
// again for every line), costs the list and the detail what the same megabyte in words costs, in layout
// work linear in the text, also when a person scrolls it or a script reads it; the list's row shows one
// line of the name, the detail ten lines of it and of the search text, over the job's buttons.
TEST_F(SearchJobs, AMegabyteOfSearchTextOrNameInAJobCostsWhatItDoesInWords) {
  // 1048576 characters.
  constexpr std::size_t kLength = 1 << 20;
  std::string unbroken;  // letters and numbers, no two lines alike
  // "x0x1x2…" with no blank, cut to exactly kLength.
  for (std::size_t i = 0; unbroken.size() < kLength; ++i) unbroken += "x" + std::to_string(i);
  unbroken.resize(kLength);
  std::string words;  // ending with a blank, which the criteria's height leaves out and its drawing keeps
  for (std::size_t i = 0; words.size() < kLength; ++i) words += "Wort" + std::to_string(i % 1000) + " ";
  // Cut one short and a blank appended, so the text is kLength long and ends on that blank.
  words.resize(kLength - 1);
  words += " ";
  // Letters, digits and blanks as a query writes them.
  auto encoded = [](const std::string& text) {
    std::string out;
    // Only blanks are escaped, since the other characters are letters and digits.
    for (char c : text) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  };
  auto& theme = env()->theme();
  struct Work {
    std::size_t list = 0, detail = 0;
  };
  // Opens max's "Golf Diesel" from the member area's list, the back-end giving its name or its search
  // text replaced by `long_`; the layout work of the list and of the detail.
  auto open = [&](const std::string& what, const std::string& long_, const std::string& label) {
    SCOPED_TRACE(label);
    // Drops the cached layouts so each open measures its text from scratch and the work counted is
    // its own.
    ui::detail::clearStandardTextLayouts();
    const std::string name = what == "name" ? long_ : "Golf Diesel";
    // Rewrites only the "Golf Diesel" entry of each GET reply. A body that is not an array passes
    // unchanged.
    standin().rewriteReplies("GET", "searchjobs", [what, long_, encoded](const std::string& body) {
      Json jobs = Json::parse(body, nullptr, false);
      if (!jobs.is_array()) return body;
      for (auto& job : jobs) {
        if (job.value("Name", "") != "Golf Diesel") continue;
        if (what == "name") job["Name"] = long_;
        else job["SearchParameters"] = "alng=de&fts=" + encoded(long_);
      }
      return jobs.dump();
    });
    Work work;
    // Counts the layout work from here, which covers opening and settling the list.
    screentest::LayoutWork start;
    auto list = openList();
    EXPECT_EQ(names(*list).size(), 2u);
    work.list = start.since();
    driver().snapshot("searchjobs-list-long-" + label + "-phone");
    // A second counter for everything from finding the row through the detail, the reads and the
    // scrolling.
    screentest::LayoutWork tap;
    const auto& rows = *list->searchjobs();
    std::size_t row = 0;
    while (row < rows.size() && rows[row]->name() != name) ++row;
    EXPECT_LT(row, rows.size());
    auto* cell = dynamic_cast<ListSearchJobCell*>(list->tableView().cellForRow({0, static_cast<int>(row)}));
    EXPECT_NE(cell, nullptr);
    if (cell) {
      const auto shown = cell->textLabel()->displayedLines();
      EXPECT_EQ(shown.size(), 1u);
      if (what == "name" && !shown.empty()) {
        EXPECT_TRUE(shown[0].ends_with("\xE2\x80\xA6")) << shown[0].substr(0, 60);
      }
    }
    driver().tapRow(list->tableView(), {0, static_cast<int>(row)});
    settleAll();
    auto detail = std::dynamic_pointer_cast<SearchJobDetailViewController>(topOf(stack()));
    EXPECT_TRUE(detail);
    if (detail) {
      auto* criterias = detail->criteriasView();
      // The criteria view's frame must match heightOfView for this job at the view's own width.
      EXPECT_EQ(criterias->frame().height(), app::CriteriasView::heightOfView(detail->searchJob().get(), criterias->frame().width(), theme));
      // Ten lines of the name and of each value at most: the job's buttons stay within a screen's reach.
      const double line = std::max(theme.boldFont14().lineHeight(), theme.lightFont14().lineHeight());
      // Four big paddings, plus ten lines and one point for the name and for each criterion. With
      // one criterion and 17-point lines, that is 4b + 2 × 171.
      EXPECT_LE(criterias->frame().height(), 4 * theme.bigPadding() + (10 * line + 1) * (1 + criterias->criteria().size()))
          << "the long text shows ten lines";
      if (what == "text") {
        bool held = false;
        for (const auto& [key, value] : criterias->criteria()) held = held || value == long_;
        EXPECT_TRUE(held) << "the search text as the reply gives it";
      }
      driver().snapshot("searchjob-detail-long-" + label + "-phone");
      // The script driver reads what shows, as a script's steps do, a few times.
      for (int look = 0; look < 3; ++look) {
        bool firstLine = false;
        for (const auto& entry : ui::testing::ViewTree::showing(window()))
          firstLine = firstLine || (!entry.text.empty() && long_.rfind(entry.text, 0) == 0 && entry.text.size() > 8);
        EXPECT_TRUE(firstLine) << "the start of the long text shows";
      }
      // A person scrolls down a few screens: each paint lays out no more than it shows.
      for (int step = 0; step < 3; ++step) {
        // Wheels 400 points down at the point (160, 300).
        driver().wheel({160, 300}, 0, 400);
        driver().runUntilIdle();
        driver().snapshot("searchjob-detail-long-" + label + "-scrolled-phone");
      }
    }
    // Taken before the pop, so leaving the detail is not counted.
    work.detail = tap.since();
    stack().popToRootViewController(false);
    settleAll();
    return work;
  };
  logIn();
  tabs();
  // For both fields, the text in words first and then the unbroken text, each opened fresh.
  for (const std::string what : {"text", "name"}) {
    const Work inWords = open(what, words, what + "-words");
    const Work withoutBreak = open(what, unbroken, what + "-unbroken");
    SCOPED_TRACE(what);
    // If the words cost 2M units, the unbroken text must cost under 2 × 2M + 1M = 5M.
    EXPECT_LT(withoutBreak.detail, 2 * inWords.detail + kLength) << "units shaped and looked through";
    // Both stay under 6 × 1048576 = 6291456 units.
    EXPECT_LT(withoutBreak.detail, 6 * kLength);
    EXPECT_LT(inWords.detail, 6 * kLength);
    if (what == "name") {
      // The list's row shows one line of the name: a few thousand characters of it are looked at.
      EXPECT_LT(withoutBreak.list, 64u * 1024);
      EXPECT_LT(inWords.list, 64u * 1024);
    }
  }
}

}  // namespace

// ---- the form opened by the results list ----

namespace {

// Reuses the results-list fixture, which provides the search and the results screen.
class SaveFromResults : public resultstest::ResultsListTest {};

TEST_F(SaveFromResults, TheResultsListsSaveButtonOpensTheFormWhichSavesAndCloses) {
  logIn();
  search()->setCategoryId(410);
  // Scripts five result ids, so the results screen has hits to show.
  scriptIds(standinIds(5), 5);
  auto screen = open();
  // Calls the save action directly instead of tapping its button.
  screen->saveAsSearchJob();
  settle();
  auto* stack = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
  ASSERT_NE(stack, nullptr) << "the form shows";
  auto* form = dynamic_cast<SearchJobViewController*>(stack->viewControllers().front().get());
  ASSERT_NE(form, nullptr);
  // Category 410 with no text prefills "Mieten", as in the form tests.
  EXPECT_EQ(form->txtName().text(), "Mieten");
  driver().tap(form->btnSave());
  settle();
  // One more second on the clock lets the form's delayed close happen before the check.
  driver().advance(1);
  settle();
  ASSERT_EQ(requestsTo("POST", "searchjobs").size(), 1u);
  EXPECT_EQ(screen->presentedViewController(), nullptr) << "the form closed after the save";
  // The client's job list now holds the saved query.
  EXPECT_TRUE(context().client()->searchJobList()->contains(search()->toString()));
}

}  // namespace
