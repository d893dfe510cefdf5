/*
 * Checks the member-area menu, the router that opens either the account screen or the log-in form,
 * and the whole path from log-in to log-out on phone and tablet. The MemberArea fixture reads the
 * menu's rows as title and value pairs, asks for the account the way a screen on the first tab
 * would, and places the menu in the third of the app's tabs. AccountScreenTest supplies the
 * backend and the member: scriptMaxCounts sets the counts that the member's refresh returns, and
 * logIn logs the test user in before a screen appears. A second anonymous namespace checks the
 * log-in form's bar and its wrong-password text in three languages.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoCell.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/Screens.h"
#include "app/screens/search/ListSearchJobViewController.h"
#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/Navigator.h"
#include "app/shell/NoteView.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"

namespace {

using accounttest::AccountScreenTest;
using accounttest::AskingScreen;
using accounttest::NotificationCounter;
using app::AccountViewController;
using app::LoginViewController;
using app::MyKivanoViewController;

class MemberArea : public AccountScreenTest {
 protected:
  // One table row as drawn: the text of the cell's main label and of its detail label.
  struct Row {
    std::string title, value;
  };
  // Walks section 0 through cellForRow. A cell that is not a MyKivanoCell is recorded as "<no
  // cell>", so the result keeps the table's row count and a wrong cell type shows up in the
  // failure.
  static std::vector<Row> rowsOf(MyKivanoViewController& menu) {
    std::vector<Row> rows;
    auto& table = menu.tableView();
    for (int r = 0; r < table.numberOfRows(0); ++r) {
      auto* cell = dynamic_cast<app::MyKivanoCell*>(table.cellForRow({0, r}));
      if (!cell) {
        rows.push_back({"<no cell>", ""});
        continue;
      }
      rows.push_back({cell->textLabel()->text(), cell->detailTextLabel()->text()});
    }
    return rows;
  }

  // As a screen of another tab asks for the account, from the favourites.
  void askForAccount(AskingScreen& asking) {
    // Goes through the app's routes, with the asking screen and its loginDelegate, so the router
    // chooses between the account screen and the log-in form as it would in the app.
    env()->routes().showAccount(asking, {.openedFrom = app::AccountOpenedFromFavourites, .delegate = asking.loginDelegate()});
  }

  // The app's three tabs with the menu in the third; the first is selected and holds the asking screen.
  std::shared_ptr<ui::TabBarController> tabs(const std::shared_ptr<ui::ViewController>& first,
                                             const std::shared_ptr<MyKivanoViewController>& menu) {
    // Only the search and member-area slots are filled; the tests reach the menu's tab by index 2.
    return showTabs({.search = first, .memberArea = menu});
  }
};

TEST_F(MemberArea, LoggedOutTheMenuHasFourRowsEndingInTheLogInRow) {
  auto menu = make<MyKivanoViewController>();
  show(menu);
  settle();
  const auto rows = rowsOf(*menu);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].title, env()->text("#Meine Inserate"));
  EXPECT_EQ(rows[1].title, text("apps.favorites"));
  EXPECT_EQ(rows[2].title, text("apps.searchjobs"));
  EXPECT_EQ(rows[3].title, text("apps.login"));
  // Logged out, no row shows a count.
  for (const auto& row : rows) EXPECT_EQ(row.value, "") << row.title;
  EXPECT_TRUE(requestsTo("GET", "members").empty()) << "nobody to refresh";
  driver().snapshot("account-menu-logged-out-phone");
}

TEST_F(MemberArea, LoggedInTheMenuShowsTheCountsAndRefreshesTheMemberAtEachAppearance) {
  // Counts of 12, 3 and 0 come back for the first three rows; the 0 must show as an empty value.
  scriptMaxCounts(12, 3, 0);
  logIn();
  NotificationCounter notifications(*env());
  auto menu = make<MyKivanoViewController>();
  auto stack = show(menu);
  settle();
  const auto rows = rowsOf(*menu);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].value, "12");
  EXPECT_EQ(rows[1].value, "3");
  EXPECT_EQ(rows[2].value, "") << "a count of 0 shows nothing";
  EXPECT_EQ(rows[3].title, text("apps.account"));
  EXPECT_EQ(rows[3].value, "");
  // The notification counter was made after logIn, so it counts only the refresh from the menu's
  // appearance.
  EXPECT_EQ(requestsTo("GET", "members").size(), 2u) << "the log-in, then the menu's refresh";
  EXPECT_EQ(notifications.count(), 1);
  driver().snapshot("account-menu-logged-in-phone");

  // Another appearance refreshes again.
  stack->pushViewController(make<AskingScreen>(), false);
  settle();
  stack->popViewController(false);
  settle();
  EXPECT_EQ(requestsTo("GET", "members").size(), 3u);
  EXPECT_EQ(notifications.count(), 2);
}

TEST_F(MemberArea, AFailedRefreshShowsItsErrorAndKeepsTheRows) {
  scriptMaxCounts(12, 3, 0);
  logIn();
  // Scripted after logIn, so only the menu's refresh gets the 500. Row 0 keeps the 12 it already
  // had.
  standin().script("GET", "members", {.status = 500, .body = "{}"});
  auto menu = make<MyKivanoViewController>();
  show(menu);
  settle();
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.servernotavailable"));
  EXPECT_EQ(rowsOf(*menu)[0].value, "12");
}

TEST_F(MemberArea, TheSavedSearchesRowPushesTheSearchJobList) {
  auto menu = make<MyKivanoViewController>();
  auto stack = show(menu);
  // Row 2 is the saved-searches row, as in the logged-out layout above.
  ASSERT_TRUE(driver().tapRow(menu->tableView(), {0, 2}));
  settle();
  EXPECT_NE(dynamic_cast<app::ListSearchJobViewController*>(stack->topViewController()), nullptr);
}

TEST_F(MemberArea, TheOwnAdvertsFlagPushesTheirListAtTheNextAppearance) {
  auto menu = make<MyKivanoViewController>();
  // Set before the menu appears. The appearance pushes MyAdvertsViewController and clears the
  // flag, so the list is pushed only once.
  env()->state().setOpenMyAds(true);
  auto stack = show(menu);
  settle();
  EXPECT_NE(dynamic_cast<app::MyAdvertsViewController*>(stack->topViewController()), nullptr);
  EXPECT_FALSE(env()->state().openMyAds());
}

TEST_F(MemberArea, TheTabBarMayLoadTheMenuBeforeTheDataInitialisation) {
  // Builds an environment with only a theme, a window, a no-internet check that answers false and
  // the sharing client, then calls view() and viewWillAppear directly. The menu must still lay out
  // four items and report a badge of 0 for MenuTypeMyAdverts.
  app::ScreenEnvironment::Parts parts;
  parts.theme = env()->sharedTheme();
  parts.window = env()->window();
  parts.noInternet = [] { return false; };
  parts.sharing = env()->sharingClient();
  auto early = std::make_shared<app::ScreenEnvironment>(std::move(parts));
  auto menu = std::make_shared<MyKivanoViewController>(early);
  menu->view();
  menu->viewWillAppear(false);
  ASSERT_EQ(menu->layout().size(), 4u);
  EXPECT_EQ(menu->getLatestBadgeAtIndex(app::MenuTypeMyAdverts), 0);
}

// On the tablet the log-in popup comes up at the height of its form, not window-high until it has
// appeared.
TEST_F(MemberArea, OnTheTabletTheLogInPopupComesUpAtTheHeightOfItsForm) {
  useDevice(ui::Device::pad());
  auto menu = make<MyKivanoViewController>();
  auto bar = tabs(make<AskingScreen>(), menu);
  bar->setSelectedIndex(2);
  settle();
  // Row 3 is the log-in row while logged out. runUntilIdle moves no time forward, so the popup is
  // caught at its first frame.
  ASSERT_TRUE(driver().tapRow(menu->tableView(), {0, 3}));
  driver().runUntilIdle();
  ASSERT_EQ(window().popupPresenter().count(), 1u);
  const auto* popup = window().popupPresenter().top();
  // Measured before any time passes and again after one second. Equal heights below 400 mean the
  // popup is never window-high.
  const double first = popup->view->frame().height();
  driver().snapshot("account-login-coming-up-pad");
  driver().advance(1);
  settle();
  ASSERT_EQ(window().popupPresenter().count(), 1u);
  const double settled = window().popupPresenter().top()->view->frame().height();
  EXPECT_LT(settled, 400) << "the form, not the window";
  EXPECT_EQ(first, settled);
}

// Asked for by another screen, the tablet's log-in popup writes its notice for the popup's width from
// its first frame on, not on one line cut at the popup's edge until the keyboard comes up.
TEST_F(MemberArea, OnTheTabletTheLogInNoticeFitsThePopupFromItsFirstFrame) {
  useDevice(ui::Device::pad());
  auto asking = make<AskingScreen>();
  auto bar = tabs(asking, make<MyKivanoViewController>());
  // A request from the favourites gives the form its needs-login note. The note's frame is read on
  // the first idle pass and must already span the popup's width.
  askForAccount(*asking);
  driver().runUntilIdle();
  ASSERT_EQ(window().popupPresenter().count(), 1u);
  const auto* popup = window().popupPresenter().top();
  auto* stack = dynamic_cast<ui::NavigationController*>(popup->controller.get());
  ASSERT_NE(stack, nullptr);
  auto* login = dynamic_cast<LoginViewController*>(stack->topViewController());
  ASSERT_NE(login, nullptr);
  ASSERT_NE(login->headerNote(), nullptr);
  const auto first = login->headerNote()->frame();
  driver().snapshot("account-login-notice-coming-up-pad");
  EXPECT_EQ(first.width(), popup->view->frame().width());
  driver().advance(1);
  settle();
  ASSERT_NE(login->headerNote(), nullptr);
  EXPECT_EQ(login->headerNote()->frame(), first) << "the keyboard's rebuild changes nothing";
}

// The router: who is logged in, on which device.
struct RouterCase {
  const char* name;
  bool loggedIn;
  bool pad;
};

class Router : public MemberArea, public ::testing::WithParamInterface<RouterCase> {};

TEST_P(Router, AnotherTabAsksForTheAccount) {
  const auto& c = GetParam();
  if (c.pad) useDevice(ui::Device::pad());
  if (c.loggedIn) logIn();
  auto asking = make<AskingScreen>();
  auto menu = make<MyKivanoViewController>();
  auto bar = tabs(asking, menu);
  askForAccount(*asking);
  settle();
  // Settling, advancing and settling again lets the router's delayed steps run, then settles
  // whatever those steps start.
  driver().advance(0.5);
  settle();
  EXPECT_EQ(bar->selectedIndex(), 0u) << "the selected tab stays";
  // Tab 2 holds the menu inside a navigation controller, and that is where the account screen is
  // pushed.
  auto* menuStack = dynamic_cast<ui::NavigationController*>(bar->viewControllers()[2].get());
  ASSERT_NE(menuStack, nullptr);
  if (c.loggedIn) {
    EXPECT_NE(dynamic_cast<AccountViewController*>(menuStack->topViewController()), nullptr);
    EXPECT_EQ(events("app_Interaction_PI-Account-View_MyAccount").size(), 1u);
    EXPECT_EQ(window().popupPresenter().count(), 0u);
    // Asked again while it shows: still one account screen, so that its log-out returns to the menu.
    askForAccount(*asking);
    settle();
    driver().advance(0.5);
    settle();
    // Two controllers: the menu at the bottom and a single account screen, not a second one pushed
    // on top.
    EXPECT_EQ(menuStack->viewControllers().size(), 2u);
    EXPECT_EQ(menuStack->viewControllers().front().get(), menu.get());
    return;
  }
  EXPECT_EQ(menuStack->topViewController(), menu.get());
  app::BaseNavigationController* presented = nullptr;
  // On the tablet the form sits in a popup 320 wide, at y 20 and at most 680 high, and the
  // BaseNavigationController among the popups is the one checked. On the phone it is presented
  // from the tab bar.
  if (c.pad) {
    ASSERT_EQ(window().popupPresenter().count(), 1u);
    const auto* popup = window().popupPresenter().top();
    const auto frame = popup->view->frame();
    EXPECT_EQ(frame.width(), 320);
    EXPECT_EQ(frame.y(), 20);
    EXPECT_LE(frame.height(), 680);
    for (const auto& p : window().popupPresenter().popups())
      if (auto nav = std::dynamic_pointer_cast<app::BaseNavigationController>(p.controller)) presented = nav.get();
    driver().snapshot("account-login-from-favourites-pad");
  } else {
    presented = dynamic_cast<app::BaseNavigationController*>(bar->presentedViewController());
    driver().snapshot("account-login-from-favourites-phone");
  }
  ASSERT_NE(presented, nullptr);
  EXPECT_EQ(presented->identifier, "AccountNavigationController");
  EXPECT_EQ(presented->stackName, "/Account");
  auto* login = dynamic_cast<LoginViewController*>(presented->topViewController());
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->fromScreen(), app::AccountOpenedFromFavourites);
  // True exactly when the form is shown on the tablet.
  EXPECT_EQ(login->isInPopup, c.pad);
  EXPECT_NE(login->headerNote(), nullptr);
  // Cancel reaches the asking screen.
  login->navigationItem().leftBarButtonItem()->trigger();
  EXPECT_EQ(asking->didClose, 1);
}

INSTANTIATE_TEST_SUITE_P(Account, Router,
                         ::testing::Values(RouterCase{"LoggedInPhone", true, false}, RouterCase{"LoggedInPad", true, true},
                                           RouterCase{"LoggedOutPhone", false, false},
                                           RouterCase{"LoggedOutPad", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// From the menu's log-in row to the account and back, as a person would go.
class MemberAreaFlow : public MemberArea, public ::testing::WithParamInterface<bool> {};

TEST_P(MemberAreaFlow, LogInFromTheMenuSeeTheAccountLogOut) {
  const bool pad = GetParam();
  const std::string device = pad ? "pad" : "phone";
  if (pad) useDevice(ui::Device::pad());
  auto menu = make<MyKivanoViewController>();
  auto bar = tabs(make<AskingScreen>(), menu);
  bar->setSelectedIndex(2);
  settle();
  // Taken before the log-in, so it can still be checked after the popup or the presented
  // controller is gone.
  auto* stack = menu->navigationController();
  ASSERT_TRUE(driver().tapRow(menu->tableView(), {0, 3}));
  settle();
  driver().advance(0.5);
  settle();
  LoginViewController* login = nullptr;
  if (pad) {
    ASSERT_EQ(window().popupPresenter().count(), 1u);
    for (const auto& p : window().popupPresenter().popups())
      if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(p.controller))
        login = dynamic_cast<LoginViewController*>(nav->topViewController());
  } else if (auto* nav = dynamic_cast<ui::NavigationController*>(bar->presentedViewController())) {
    login = dynamic_cast<LoginViewController*>(nav->topViewController());
  }
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->headerNote(), nullptr) << "no note when the menu asks";
  EXPECT_FALSE(login->btnLogin().isEnabled());
  driver().snapshot("account-login-from-menu-" + device);

  driver().type(login->txtUsername(), "max");
  driver().type(login->txtPassword(), "max-secret");
  EXPECT_TRUE(login->btnLogin().isEnabled());
  driver().tap(login->btnLogin());
  settle();
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.loginsuccess"));
  // After kDelegateDelay the form has told the menu, but the menu waits kAccountAfterLoginDelay
  // before pushing the account, so the menu is still on top at this point.
  driver().advance(LoginViewController::kDelegateDelay);
  settle();
  EXPECT_EQ(stack->topViewController(), menu.get()) << "the account follows a moment later";
  driver().advance(MyKivanoViewController::kAccountAfterLoginDelay);
  settle();
  // The extra second lets the form's dismissal finish before the test checks that no popup and no
  // presented controller remain.
  driver().advance(1);
  settle();
  EXPECT_EQ(window().popupPresenter().count(), 0u);
  EXPECT_EQ(bar->presentedViewController(), nullptr);
  auto* account = dynamic_cast<AccountViewController*>(stack->topViewController());
  ASSERT_NE(account, nullptr);
  // The rows hold the user name and then the e-mail. The find checks that the e-mail is also drawn
  // in a label, not only held in the data.
  ASSERT_EQ(account->memberRows().size(), 2u);
  EXPECT_EQ(account->memberRows()[0].value, "max");
  EXPECT_EQ(account->memberRows()[1].value, "max@example.invalid");
  EXPECT_NE(driver().find<ui::Label>(*account->view(), [](ui::Label& l) { return l.text() == "max@example.invalid"; }),
            nullptr);
  driver().snapshot("account-account-" + device);

  auto& table = account->tableView();
  // Scrolls to the last point of the table's content, so the log-out button is on screen before
  // the tap.
  table.scrollRectToVisible({0, table.contentSize().height - 1, 1, 1}, false);
  driver().runUntilIdle();
  driver().tap(account->btnLogout());
  settle();
  driver().advance(1);
  settle();
  EXPECT_EQ(stack->topViewController(), menu.get());
  // After log-out the menu is back on top, and its fourth row reads log-in again.
  EXPECT_EQ(rowsOf(*menu)[3].title, text("apps.login"));
  EXPECT_FALSE(member()->isLoggedIn());
  driver().snapshot("account-menu-after-logout-" + device);
}

INSTANTIATE_TEST_SUITE_P(Devices, MemberAreaFlow, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Pad" : "Phone"); });

}  // namespace

namespace {

// The log-in form the menu's log-in row opens, in each of the app's languages: its title never repeats
// the log-in button beside it, and a refused password says that the user name or password is wrong,
// never that a session expired.
class LogInForm : public MemberArea, public ::testing::WithParamInterface<int> {};

TEST_P(LogInForm, ItsBarNamesItOnceAndAWrongPasswordSaysSo) {
  const int language = GetParam();
  // The name generator below maps codes 1, 3 and 4 to de, fr and it. The ISO code read back names
  // the snapshots, with "?" when there is none.
  context()->localization().setCurrentLanguage(language);
  const std::string code = context()->localization().appLanguageIsoString().value_or("?");
  auto menu = make<MyKivanoViewController>();
  auto bar = tabs(make<AskingScreen>(), menu);
  bar->setSelectedIndex(2);
  settle();
  ASSERT_TRUE(driver().tapRow(menu->tableView(), {0, 3}));
  settleAll();
  // On the default device the form is presented from the tab bar, not shown in a popup.
  auto* nav = dynamic_cast<ui::NavigationController*>(bar->presentedViewController());
  ASSERT_NE(nav, nullptr);
  auto* login = dynamic_cast<LoginViewController*>(nav->topViewController());
  ASSERT_NE(login, nullptr);
  // The bar: cancel, the title, the log-in button; the title never repeats the button's word.
  const auto& items = login->navigationItem();
  ASSERT_NE(items.rightBarButtonItem(), nullptr);
  EXPECT_FALSE(items.title().empty());
  // The title and the button text must differ, and neither may contain the other; a title "Log in"
  // beside a button "Log in" fails all three checks.
  EXPECT_NE(items.title(), items.rightBarButtonItem()->title());
  EXPECT_EQ(items.title().find(items.rightBarButtonItem()->title()), std::string::npos);
  EXPECT_EQ(items.rightBarButtonItem()->title().find(items.title()), std::string::npos);
  driver().snapshot("account-login-bar-" + code);
  driver().type(login->txtUsername(), "max");
  driver().type(login->txtPassword(), "not-max-secret");
  driver().tap(login->btnLogin());
  settle();
  EXPECT_FALSE(member()->isLoggedIn());
  auto* note = login->headerNote();
  ASSERT_NE(note, nullptr);
  const std::string shown = note->lblDescription->text();
  EXPECT_EQ(shown, text("apps.message.loginfail"));
  EXPECT_NE(shown, text("apps.message.failedauthetication")) << "the session-expired text keeps its own meaning";
  // Comparing with the bare key catches a language in which the key is shown as itself.
  EXPECT_NE(shown, "apps.message.loginfail") << "a text in " << code;
  driver().snapshot("account-login-wrong-password-" + code);
}

INSTANTIATE_TEST_SUITE_P(Languages, LogInForm, ::testing::Values(1, 3, 4),
                         [](const auto& info) { return std::string(info.param == 1 ? "de" : info.param == 3 ? "fr" : "it"); });

}  // namespace
