// The silent log-in again that the member-area menu and the account screen start each time they show a
// logged-in member: when it fails, the status overlay tells what happened to the request. The member typed
// nothing, so no failure reads as a wrong user name or password.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using app::AccountViewController;
using app::MyKivanoViewController;

// Where the failing refresh starts: when the menu appears, or when the account screen is pushed
// from the menu.
enum class Where { Menu, Account };
// Each value maps to exactly one scripted reply in failNextRefresh.
enum class Failure { ServerError, ServiceUnavailable, TimedOut, NoConnection, Refused };

struct RefreshCase {
  const char* name;
  Where where;
  Failure failure;
  const char* key;  // the text the overlay shows
};

class RefreshFailure : public accounttest::AccountScreenTest {
 protected:
  // Each test starts logged in, with the menu placed in the tabs. Its tab is selected only in
  // showFailingScreen, after the Menu case has scripted its failure.
  void SetUp() override {
    AccountScreenTest::SetUp();
    logIn();
    menu = make<MyKivanoViewController>();
    bar = showTabs({.memberArea = menu});
  }
  void TearDown() override {
    // The deadline is set through a static setter, so it is restored here, and any reply still
    // held is released, so that neither carries over into the next test.
    held.release();
    kit::DVJsonRequestOperation::setDeadlineInterval(kit::DVJsonRequestOperation::kDefaultDeadlineSeconds);
    AccountScreenTest::TearDown();
  }

  // The next log-in of the member fails this way.
  void failNextRefresh(Failure failure) {
    switch (failure) {
      case Failure::ServerError: standin().script("GET", "members", {.status = 500, .body = "{}"}); break;
      case Failure::ServiceUnavailable:
        standin().script("GET", "members", {.status = 503, .body = "{}"});
        break;
      case Failure::Refused: standin().script("GET", "members", {.status = 401, .body = "{}"}); break;
      case Failure::NoConnection: {
        // NoConnection both marks the network as unreachable and closes the connection, so the
        // request fails as it would with no network.
        setNoInternet(true);
        standin::ScriptedReply closed;
        closed.fault = standin::Fault::CloseConnection;
        standin().script("GET", "members", closed);
        break;
      }
      case Failure::TimedOut:
        // Short for the test; the reply is held past it.
        kit::DVJsonRequestOperation::setDeadlineInterval(1);
        standin().script("GET", "members", held.reply("{}"));
        break;
    }
  }

  // The member area shown with its menu (refreshed as it appears), then, for the account, its account row.
  void showFailingScreen(Where where, Failure failure) {
    // For Menu, the failure is scripted before the tab is selected, so the menu's own refresh
    // fails. For Account, the menu's refresh must first succeed; the failure is then scripted and
    // the account row, row 3 when logged in, is tapped.
    if (where == Where::Menu) failNextRefresh(failure);
    bar->setSelectedIndex(2);
    settleAll();
    if (where == Where::Account) {
      ASSERT_NE(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error)
          << "the menu's refresh went well";
      failNextRefresh(failure);
      ASSERT_TRUE(driver().tapRow(menu->tableView(), {0, 3}));
      settle();
      account = dynamic_cast<AccountViewController*>(menu->navigationController()->topViewController());
      ASSERT_NE(account, nullptr) << "the account row pushes the account screen";
    }
    // Waits for the error overlay instead of a fixed time, because the TimedOut case fails only
    // once the deadline has passed.
    ASSERT_TRUE(
        driver().runUntil([&] { return window().statusOverlay().kind() == ui::StatusOverlay::Kind::Error; }));
  }

  std::shared_ptr<MyKivanoViewController> menu;
  std::shared_ptr<ui::TabBarController> bar;
  // Does not own the screen; it is set only in the Account case and stays null for Menu.
  AccountViewController* account = nullptr;
  testsupport::HeldReply held;
};

class RefreshFailures : public RefreshFailure, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshFailures, TheOverlayTellsTheRequestsFailureNotAWrongPassword) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(showFailingScreen(c.where, c.failure));
  const std::string shown = window().statusOverlay().status();
  // Every case expects its own failure text and never the wrong-password text.
  EXPECT_EQ(shown, text(c.key));
  EXPECT_NE(shown, text("apps.message.loginfail"));
  EXPECT_TRUE(member()->isLoggedIn()) << "a failed refresh logs nobody out";
}

// The mapping is 500 to server not available, 503 to other failure, the deadline to timeout, the
// closed connection to no internet, and 401 to failed authentication; both screens must show the
// same texts.
INSTANTIATE_TEST_SUITE_P(
    Failures, RefreshFailures,
    ::testing::Values(
        RefreshCase{"MenuServerError", Where::Menu, Failure::ServerError, "apps.message.servernotavailable"},
        RefreshCase{"MenuServiceUnavailable", Where::Menu, Failure::ServiceUnavailable, "apps.message.otherfail"},
        RefreshCase{"MenuTimedOut", Where::Menu, Failure::TimedOut, "apps.message.timeout"},
        RefreshCase{"MenuNoConnection", Where::Menu, Failure::NoConnection, "apps.message.nointernet"},
        RefreshCase{"MenuRefused", Where::Menu, Failure::Refused, "apps.message.failedauthetication"},
        RefreshCase{"AccountServerError", Where::Account, Failure::ServerError, "apps.message.servernotavailable"},
        RefreshCase{"AccountServiceUnavailable", Where::Account, Failure::ServiceUnavailable,
                    "apps.message.otherfail"},
        RefreshCase{"AccountTimedOut", Where::Account, Failure::TimedOut, "apps.message.timeout"},
        RefreshCase{"AccountNoConnection", Where::Account, Failure::NoConnection, "apps.message.nointernet"},
        RefreshCase{"AccountRefused", Where::Account, Failure::Refused, "apps.message.failedauthetication"}),
    [](const auto& info) { return std::string(info.param.name); });

// The account screen with its server error, in each of the app's languages, for a person to look at.
class RefreshFailureLanguages : public RefreshFailure, public ::testing::WithParamInterface<int> {};

TEST_P(RefreshFailureLanguages, TheAccountScreenSaysTheServerIsNotAvailable) {
  context()->localization().setCurrentLanguage(GetParam());
  const std::string code = context()->localization().appLanguageIsoString().value_or("?");
  ASSERT_NO_FATAL_FAILURE(showFailingScreen(Where::Account, Failure::ServerError));
  const std::string shown = window().statusOverlay().status();
  EXPECT_EQ(shown, text("apps.message.servernotavailable"));
  // Comparing with the bare key catches a language in which the key is shown as itself.
  EXPECT_NE(shown, "apps.message.servernotavailable") << "a text in " << code;
  EXPECT_NE(shown, text("apps.message.loginfail"));
  driver().snapshot("account-refresh-server-error-" + code);
}

INSTANTIATE_TEST_SUITE_P(Languages, RefreshFailureLanguages, ::testing::Values(1, 3, 4), [](const auto& info) {
  return std::string(info.param == 1 ? "de" : info.param == 3 ? "fr" : "it");
});

}  // namespace
