/*
 * Drives the log-in form through the test driver and checks what it shows, what it records and
 * what it tells its delegate. The LoginScreen fixture opens the form with a new AskingScreen as
 * delegate, types credentials and reads the header note. Parametrised suites then cover three
 * areas: the outcome of a log-in against the scripted backend, the referral label and header for
 * each opening code, and the register and forgot-password links on phone and tablet. Delegate
 * calls are checked by moving the driver's clock with advance, because a successful log-in reports
 * to the delegate only after LoginViewController::kDelegateDelay.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "app/screens/account/LoginViewController.h"
#include "app/shell/NoteView.h"
#include "app/toolbox/Helper.h"
#include "kit/security/DVKeyChainUtils.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/account/AccountTestSupport.h"

namespace {

using accounttest::AccountScreenTest;
using accounttest::AskingScreen;
using accounttest::NotificationCounter;
using app::LoginViewController;

class LoginScreen : public AccountScreenTest {
 protected:
  // The form as the router leaves it: asked for by `asking`, on top of a stack of its own.
  std::shared_ptr<LoginViewController> open(int fromScreen = app::AccountOpenedFromMyArea) {
    // A new AskingScreen is made on every open, so each test reads the counters of the delegate
    // that this form received in its LogInRequest.
    asking_ = make<AskingScreen>();
    auto login = make<LoginViewController>(
        app::LogInRequest{.openedFrom = app::AccountOpenedFromScreen(fromScreen), .delegate = asking_});
    show(login);
    // The short advance and the settle let the form finish appearing before a test reads its
    // fields; the view event that LoginReferral checks has been recorded by then.
    driver().advance(0.1);
    settle();
    return login;
  }
  void typeCredentials(LoginViewController& login, const std::string& user, const std::string& password) {
    driver().type(login.txtUsername(), user);
    driver().type(login.txtPassword(), password);
  }
  std::string noteMessage(LoginViewController& login) {
    auto* note = login.headerNote();
    // Gives "<no note>" when there is no note or no description label, so a missing note fails the
    // comparison with a readable value instead of dereferencing null.
    return note && note->lblDescription ? note->lblDescription->text() : "<no note>";
  }

  std::shared_ptr<AskingScreen> asking_;
};

TEST_F(LoginScreen, TheFieldsStartEmptyAndTheLogInControlsFollowEveryEdit) {
  auto login = open();
  EXPECT_EQ(login->txtUsername().text(), "");
  EXPECT_EQ(login->txtPassword().text(), "");
  EXPECT_TRUE(login->txtPassword().isSecureTextEntry());
  auto item = login->navigationItem().rightBarButtonItem();
  ASSERT_NE(item, nullptr);
  // Each call also checks that the button and the bar's right item agree, so every step below
  // tests both controls at once.
  auto enabled = [&] {
    EXPECT_EQ(login->btnLogin().isEnabled(), item->isEnabled());
    return login->btnLogin().isEnabled();
  };
  // Trace: both fields empty gives off; a user name alone gives off; a user name and a password
  // give on; the password deleted to empty gives off; a password of two blanks gives off.
  EXPECT_FALSE(enabled());
  driver().type(login->txtUsername(), "max");
  EXPECT_FALSE(enabled());
  driver().type(login->txtPassword(), "x");
  EXPECT_TRUE(enabled());
  driver().pressBackspace(login->txtPassword());
  EXPECT_FALSE(enabled()) << "a cleared field turns the controls off again";
  driver().type(login->txtPassword(), "  ");
  EXPECT_FALSE(enabled()) << "blanks are no password";
}

// One log-in against the stand-in.
struct LoginCase {
  // Becomes the suffix of the test name and of the error snapshot's name, so it must be unique and
  // may hold only letters, digits and underscores.
  const char* name;
  const char* password;
  bool offline;             // the stand-in is stopped and the network reads unreachable
  const char* noteKey;      // the error note, or null for a success
};

class LoginOutcomes : public LoginScreen, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginOutcomes, TheFormReportsTheOutcome) {
  const auto& c = GetParam();
  auto login = open();
  // Made after open, so it counts only the notifications caused by this log-in.
  NotificationCounter notifications(*env());
  typeCredentials(*login, "max", c.password);
  // Both steps happen before the tap, so the request can neither reach nor be answered by the
  // backend.
  if (c.offline) {
    setNoInternet(true);
    standin().stop();
  }
  driver().tap(login->btnLogin());
  settle();
  // Read after settle, when the outcome is final. A success expects one Login event; a failure
  // expects one Login_Failed event and no Login event.
  const auto loginEvents = events("app_Interaction_PI-Account-Login");
  const auto failedEvents = events("app_Interaction_PI-Account-Login_Failed");
  if (!c.noteKey) {
    EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Success);
    EXPECT_EQ(window().statusOverlay().status(), text("apps.message.loginsuccess"));
    EXPECT_EQ(notifications.count(), 1);
    // A success stores true under kLoginBeforeKey; the cancel test checks that the key stays null
    // when nobody logs in.
    EXPECT_EQ(app::Helper::objectForKey(LoginViewController::kLoginBeforeKey), nlohmann::json(true));
    ASSERT_EQ(loginEvents.size(), 1u);
    EXPECT_EQ(loginEvents[0].value("loginPasswordType", ""), "Password: hidden");
    EXPECT_TRUE(member()->isLoggedIn());
    EXPECT_EQ(asking_->didLogin, 0) << "the delegate hears of it only after 1.2 s";
    // With the delay d: at d - 0.1 nothing has been told; at d + 0.1 didLogin is 1; five seconds
    // later it is still 1, so the call fires once.
    driver().advance(LoginViewController::kDelegateDelay - 0.1);
    EXPECT_EQ(asking_->didLogin, 0);
    driver().advance(0.2);
    EXPECT_EQ(asking_->didLogin, 1);
    driver().advance(5);
    EXPECT_EQ(asking_->didLogin, 1);
    // After the delayed call the form no longer holds a delegate, which the cancel that follows
    // depends on.
    EXPECT_FALSE(login->hasDelegate());
    login->navigationItem().leftBarButtonItem()->trigger();
    EXPECT_EQ(asking_->didClose, 0) << "a later cancel reaches nobody";
    return;
  }
  // Failure branch: the note shows the text for the case's key, and no success overlay appears.
  EXPECT_EQ(noteMessage(*login), text(c.noteKey));
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Hidden);
  EXPECT_EQ(notifications.count(), 0);
  ASSERT_EQ(failedEvents.size(), 1u);
  EXPECT_EQ(failedEvents[0].value("loginPasswordType", ""), "Password: hidden");
  EXPECT_TRUE(loginEvents.empty());
  EXPECT_FALSE(member()->isLoggedIn());
  // Looked up under the typed user and the service name the test passes; nullopt means nothing was
  // stored for that pair.
  EXPECT_EQ(kit::DVKeyChainUtils::getPasswordForUsername(std::string("max"), std::string("Velmo")), std::nullopt)
      << "a refused password never reaches the keychain";
  EXPECT_EQ(login->txtPassword().text(), c.password) << "the fields keep what was typed";
  EXPECT_TRUE(login->btnLogin().isEnabled());
  // For example, the refused password is saved as account-login-error-WrongPassword.
  driver().snapshot(std::string("account-login-error-") + c.name);
  // Five seconds is well past the delegate delay, so a failed log-in must never reach didLogin.
  driver().advance(5);
  EXPECT_EQ(asking_->didLogin, 0);
  // Typing again brings the normal header back.
  driver().tap(login->txtUsername());
  EXPECT_EQ(login->headerNote(), nullptr);
}

// Accepted and NoInternet type the same password and differ only in being offline, so the note
// alone tells them apart; WrongPassword is refused by the backend.
INSTANTIATE_TEST_SUITE_P(Standin, LoginOutcomes,
                         ::testing::Values(LoginCase{"Accepted", "max-secret", false, nullptr},
                                           LoginCase{"WrongPassword", "wrong-secret", false, "apps.message.loginfail"},
                                           LoginCase{"NoInternet", "max-secret", true, "apps.message.nointernet"}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a success, the form is taken out of the window and its last reference here is dropped
// before the delay. The pending delegate call must not own the form, and no didLogin may arrive.
TEST_F(LoginScreen, TheFormGoneBeforeTheDelayTellsNobody) {
  auto login = open();
  typeCredentials(*login, "max", "max-secret");
  driver().tap(login->btnLogin());
  settle();
  ASSERT_TRUE(member()->isLoggedIn());
  // A weak_ptr watches the form without owning it, so expired() reports whether anything else
  // still keeps it alive.
  std::weak_ptr<LoginViewController> gone = login;
  window().setRootViewController(nullptr);
  login.reset();
  // Runs the queued work, so that releases caused by removing the root controller take effect
  // before the expiry check.
  driver().runUntilIdle();
  EXPECT_TRUE(gone.expired()) << "the delayed call must not keep the form";
  driver().advance(2);
  EXPECT_EQ(asking_->didLogin, 0);
}

// The test releases asking_ before the delay runs out; once the delay has passed, the form must be
// left without a delegate.
TEST_F(LoginScreen, ADelegateGoneBeforeTheDelayIsNotCalled) {
  auto login = open();
  typeCredentials(*login, "max", "max-secret");
  driver().tap(login->btnLogin());
  settle();
  asking_.reset();
  driver().advance(2);
  EXPECT_FALSE(login->hasDelegate());
}

// Cancelling before any log-in reaches only didClose. It sends no members request, leaves the
// log-in key unset and keeps the typed user name.
TEST_F(LoginScreen, CancelTellsTheDelegateOnlyAndLeavesTheFormOpen) {
  auto login = open();
  NotificationCounter notifications(*env());
  typeCredentials(*login, "max", "max-secret");
  login->navigationItem().leftBarButtonItem()->trigger();
  settle();
  EXPECT_EQ(asking_->didClose, 1);
  EXPECT_EQ(asking_->didLogin, 0);
  EXPECT_EQ(notifications.count(), 0);
  EXPECT_TRUE(requestsTo("GET", "members").empty());
  EXPECT_TRUE(app::Helper::objectForKey(LoginViewController::kLoginBeforeKey).is_null());
  EXPECT_EQ(login->txtUsername().text(), "max");
}

// The referral label and the header by the asking screen's code.
struct ReferralCase {
  int fromScreen;
  const char* referral;
  // Whether the header carries the needs-login note; without the note, the header is exactly 8
  // high.
  bool note;
};

class LoginReferral : public LoginScreen, public ::testing::WithParamInterface<ReferralCase> {};

TEST_P(LoginReferral, TheViewEventAndTheHeaderFollowTheCode) {
  const auto& c = GetParam();
  auto login = open(c.fromScreen);
  const auto viewEvents = events("app_Interaction_PI-Account-View_Login");
  ASSERT_EQ(viewEvents.size(), 1u);
  EXPECT_EQ(viewEvents[0].value("referralType", "<none>"), c.referral);
  auto header = login->tableView().tableHeaderView();
  ASSERT_NE(header, nullptr);
  if (c.note) {
    ASSERT_NE(login->headerNote(), nullptr);
    EXPECT_EQ(login->headerNote()->lblTitle->text(), text("apps.needlogin.title"));
    EXPECT_EQ(noteMessage(*login), text("apps.needlogin"));
    // A header with the note must be taller than the bare 8-high header of the no-note cases.
    EXPECT_GT(header->frame().height(), 8);
  } else {
    EXPECT_EQ(login->headerNote(), nullptr);
    EXPECT_EQ(header->frame().height(), 8);
  }
  // The static referralLabel must give the same label that the view event carries.
  EXPECT_EQ(LoginViewController::referralLabel(c.fromScreen), c.referral);
}

// Only AccountOpenedFromMyArea opens without the note. Test names are "Code" followed by the
// numeric value of the opening code.
INSTANTIATE_TEST_SUITE_P(Codes, LoginReferral,
                         ::testing::Values(ReferralCase{app::AccountOpenedFromMyArea, "From_Menu", false},
                                           ReferralCase{app::AccountOpenedFromFavourites, "From_Favourites", true},
                                           ReferralCase{app::AccountOpenedFromSearchJobs, "From_Searchjobs", true},
                                           ReferralCase{app::AccountOpenedFromDetail, "From_Detail", true},
                                           ReferralCase{app::AccountOpenedFromList, "From_List", true},
                                           ReferralCase{app::AccountOpenedFromMyAdverts, "", true}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.fromScreen); });

// The two links open their pages (the password page is the same on both devices).
struct LinkCase {
  const char* name;
  bool pad;
  // True taps the register button; false taps the forgot-password button.
  bool reg;
  // The text of this key, passed through Helper::urlForTesting, is the URL the tap must open.
  const char* linkKey;
  const char* action;
};

class LoginLinks : public LoginScreen, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LoginLinks, ALinkSendsItsEventAndOpensItsPage) {
  const auto& c = GetParam();
  // The device is switched before open, so the form is built for it.
  if (c.pad) useDevice(ui::Device::pad());
  // Created before the form and the tap, so it collects the URLs opened during this test.
  screentest::OpenedLinks links;
  auto login = open();
  driver().tap(c.reg ? login->btnRegister() : login->btnForgotPassword());
  ASSERT_EQ(links.opened.size(), 1u);
  EXPECT_EQ(links.opened[0], app::Helper::urlForTesting(text(c.linkKey)));
  EXPECT_EQ(events(std::string("app_Interaction_PI-Account-") + c.action).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LoginLinks,
    ::testing::Values(LinkCase{"RegisterPhone", false, true, "apps.links.createaccount.phone", "Register"},
                      LinkCase{"RegisterPad", true, true, "apps.links.createaccount.tablet", "Register"},
                      LinkCase{"PasswordPhone", false, false, "apps.links.retrievepassword.tablet", "Forgot_Password"},
                      LinkCase{"PasswordPad", true, false, "apps.links.retrievepassword.tablet", "Forgot_Password"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
