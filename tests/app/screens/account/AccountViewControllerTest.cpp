/*
 * Tests the account screen reached from the member menu: its rows and counts, the link rows that
 * fetch a fresh login token and open a page with it, the handling of bad token replies, logging
 * out, and the refresh on each appearance. openAccount scripts the member, logs in, shows the menu
 * and lets it push the account screen before every test. Opened links are captured in links, and
 * requests and tag pushes are read back from the fixture.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/screens/Screens.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "velmo/models/member/VLAutoLoginToken.h"

namespace {

using accounttest::AccountScreenTest;
using accounttest::NotificationCounter;
using app::AccountViewController;
using app::MyKivanoViewController;

class AccountScreen : public AccountScreenTest {
 protected:
  // max logged in with `adverts` active adverts; the menu pushes the account screen as the router does.
  AccountViewController& openAccount(int adverts) {
    // Only the active advert count varies between tests; favorites are three and search jobs zero.
    scriptMaxCounts(adverts, 3, 0);
    logIn();
    menu = make<MyKivanoViewController>();
    stack = show(menu);
    settle();
    menu->showAccountOrLogIn();
    settle();
    // After the menu's action settles, the driver's clock moves one step and settles again before
    // the top screen is read.
    driver().advance(1);
    settle();
    // The cast checks that the screen on top is really the account screen, not the menu or another
    // screen.
    auto* account = dynamic_cast<AccountViewController*>(stack->topViewController());
    EXPECT_NE(account, nullptr);
    return *account;
  }

  screentest::OpenedLinks links;
  std::shared_ptr<MyKivanoViewController> menu;
  std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(AccountScreen, ShowsTheLinksWithTheCountAndTheMembersNameAndAddress) {
  auto& account = openAccount(4);
  auto& table = account.tableView();
  ASSERT_EQ(table.numberOfSections(), 4);
  auto* listings = table.cellForRow({0, 0});
  ASSERT_NE(listings, nullptr);
  // The advert count scripted in openAccount is shown in brackets after the row title, here 4
  // giving " (4)".
  EXPECT_EQ(listings->textLabel()->text(), text("apps.action.viewlistings") + " (4)");
  EXPECT_EQ(table.cellForRow({1, 0})->textLabel()->text(), text("apps.action.createlisting"));
  EXPECT_EQ(table.cellForRow({2, 0})->textLabel()->text(), text("apps.action.viewaccountsettings"));
  ASSERT_EQ(account.memberRows().size(), 2u);
  EXPECT_EQ(account.memberRows()[0].title, text("apps.username"));
  EXPECT_EQ(account.memberRows()[0].value, "max");
  EXPECT_EQ(account.memberRows()[1].value, "max@example.invalid");
  EXPECT_EQ(account.links()[0].keyLink, "apps.links.viewlistings.phone");
  EXPECT_EQ(account.btnLogout().currentTitle(), text("apps.action.logout"));
  EXPECT_EQ(events("app_Interaction_PI-Account-View_MyAccount").size(), 1u);
  // The member rows do nothing.
  ASSERT_TRUE(driver().tapRow(table, {3, 0}));
  settle();
  EXPECT_TRUE(links.opened.empty());
  EXPECT_TRUE(requestsTo("POST", "members").empty());
}

TEST_F(AccountScreen, TheTabletUsesTheTabletPages) {
  useDevice(ui::Device::pad());
  auto& account = openAccount(0);
  // On a tablet every link key switches to its ".tablet" variant.
  for (const auto& link : account.links()) EXPECT_THAT(link.keyLink, ::testing::EndsWith(".tablet"));
  driver().snapshot("account-account-pad-alone");
}

// A link row: its event, a fresh token, the page with the token in place.
struct LinkCase {
  int section;
  const char* linkKey;
  const char* event;
  // Whether the event must carry the advert count as numberOfListings.
  bool numberOfListings;
};

class AccountLinks : public AccountScreen, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(AccountLinks, ALinkOpensItsPageLoggedInThroughAFreshToken) {
  const auto& c = GetParam();
  auto& account = openAccount(4);
  platform::LogCapture log;
  ASSERT_TRUE(driver().tapRow(account.tableView(), {c.section, 0}));
  settle();
  // Each tap asks for exactly one fresh token.
  ASSERT_EQ(requestsTo("POST", "members").size(), 1u);
  const auto token = account.autoLoginToken()->token();
  ASSERT_TRUE(token.has_value());
  ASSERT_EQ(links.opened.size(), 1u);
  const std::string link = text(c.linkKey);
  ASSERT_NE(link.find("%@"), std::string::npos) << "every account link holds a place for the token";
  std::string expected = link;
  // The "%@" place receives the url-encoded token; for example, a space becomes "+" in the encoded
  // form.
  expected.replace(expected.find("%@"), 2, app::StringExtended::urlencode(*token));
  EXPECT_EQ(links.opened[0], app::Helper::urlForTesting(expected));
  // The log has the page, never the token.
  EXPECT_TRUE(log.contains("Redirect URL: " + link.substr(0, link.find("%@")) + "<redacted>"));
  EXPECT_FALSE(log.contains(*token));
  EXPECT_FALSE(log.contains(app::StringExtended::urlencode(*token)));
  EXPECT_FALSE(window().statusOverlay().isVisible());
  const auto sent = events(c.event);
  ASSERT_EQ(sent.size(), 1u);
  // The count is sent as the string "4", not as a number.
  if (c.numberOfListings) EXPECT_EQ(sent[0].value("numberOfListings", ""), "4");
  else EXPECT_FALSE(sent[0].contains("numberOfListings"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AccountLinks,
    ::testing::Values(LinkCase{0, "apps.links.viewlistings.phone", "app_Interaction_PI-MyListings-Open_MyListings", true},
                      LinkCase{1, "apps.links.createlisting.phone", "app_Interaction_PI-MyListings-Insertion", true},
                      LinkCase{2, "apps.links.viewaccountsettings.phone", "app_Interaction_PI-Account-Edit_MyAccount",
                               false}),
    [](const auto& info) { return "Section" + std::to_string(info.param.section); });

// The token comes from a reply: whatever it holds stays inside the link's one parameter, so the page opened
// is the one the link text names, on its host.
TEST_F(AccountScreen, ATokenThatLooksLikeALinkStaysInsideItsParameter) {
  auto& account = openAccount(4);
  const std::string hostile = "x/../../evil?next=file:///etc/passwd#&a=b c";
  standin().script("POST", "members", {.body = R"({"token":"x/../../evil?next=file:///etc/passwd#&a=b c"})"});
  ASSERT_TRUE(driver().tapRow(account.tableView(), {0, 0}));
  settle();
  ASSERT_EQ(links.opened.size(), 1u);
  std::string expected = text("apps.links.viewlistings.phone");
  // The token's slashes, question mark, hash, ampersand, equals sign and space are all percent- or
  // plus-encoded, so they cannot start a new path, query or fragment.
  expected.replace(expected.find("%@"), 2, "x%2F..%2F..%2Fevil%3Fnext%3Dfile%3A%2F%2F%2Fetc%2Fpasswd%23%26a%3Db+c");
  EXPECT_EQ(links.opened[0], app::Helper::urlForTesting(expected));
  // The raw token must not appear anywhere in the opened link.
  EXPECT_EQ(links.opened[0].find(hostile), std::string::npos);
}

// Token replies that carry no token, or no reply: the error shows and nothing opens.
struct TokenFailureCase {
  const char* name;
  int status;
  const char* body;
  const char* messageKey;
};

class AccountTokenFailures : public AccountScreen, public ::testing::WithParamInterface<TokenFailureCase> {};

TEST_P(AccountTokenFailures, NothingOpensAndTheErrorShows) {
  const auto& c = GetParam();
  auto& account = openAccount(4);
  standin().script("POST", "members", {.status = c.status, .body = c.body});
  ASSERT_TRUE(driver().tapRow(account.tableView(), {0, 0}));
  settle();
  EXPECT_TRUE(links.opened.empty());
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  // A 200 reply without a usable token maps to the general failure message, while 401 and 500 get
  // their own messages.
  EXPECT_EQ(window().statusOverlay().status(), text(c.messageKey));
}

INSTANTIATE_TEST_SUITE_P(Replies, AccountTokenFailures,
                         ::testing::Values(TokenFailureCase{"EmptyObject", 200, "{}", "apps.message.otherfail"},
                                           TokenFailureCase{"EmptyToken", 200, R"({"token":""})", "apps.message.otherfail"},
                                           TokenFailureCase{"Refused", 401, "{}", "apps.message.failedauthetication"},
                                           TokenFailureCase{"ServerDown", 500, "{}", "apps.message.servernotavailable"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountScreen, LogOutPopsBackToTheMenuWhoseLastRowReadsLogIn) {
  auto& account = openAccount(4);
  // Counting starts after log-in, so only the log-out is counted.
  NotificationCounter notifications(*env());
  account.btnLogout().sendActionsForControlEvents(ui::TouchUpInside);
  settle();
  driver().advance(1);
  settle();
  EXPECT_FALSE(member()->isLoggedIn());
  // Logging out pops the account screen and leaves the menu on top.
  EXPECT_EQ(stack->topViewController(), menu.get());
  EXPECT_EQ(notifications.count(), 1);
  EXPECT_EQ(events("app_Interaction_PI-Account-Logout").size(), 1u);
  // The menu's last row, at index 3 of section 0, now offers log-in instead of the account.
  auto* last = menu->tableView().cellForRow({0, 3});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->textLabel()->text(), text("apps.login"));
}

TEST_F(AccountScreen, EachAppearanceRefreshesTheMember) {
  auto& account = openAccount(4);
  const auto before = requestsTo("GET", "members").size();
  // The next member reply reports seven adverts, so the refreshed row must read " (7)".
  scriptMaxCounts(7, 3, 0);
  // Pushing a screen over the account screen and popping it makes the account screen appear again.
  stack->pushViewController(make<accounttest::AskingScreen>(), false);
  settle();
  stack->popViewController(false);
  settle();
  EXPECT_EQ(requestsTo("GET", "members").size(), before + 1);
  EXPECT_EQ(account.tableView().cellForRow({0, 0})->textLabel()->text(), text("apps.action.viewlistings") + " (7)");
}

}  // namespace
