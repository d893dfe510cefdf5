#include <gmock/gmock.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/screens/detail/DetailContactEmailViewController.h"
#include "app/shell/BaseNavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/detail/DetailActionsTestSupport.h"
#include "velmo/models/mail/VLMail.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using app::DetailContactEmailViewController;
using namespace detailtest;

// Recorded once for each mail the back-end accepts; after a failed send its count stays at zero.
constexpr const char* kContactEvent = "app_Contact_KPI-Contact_Email";

class EmailForm : public DetailActionsTest {
 protected:
  // Adds a token for the email event to the shared test configuration; the member test expects the
  // last attribution call to carry it.
  app::ServiceConfiguration serviceConfiguration() const override {
    auto configuration = servicestest::testConfiguration();
    configuration.attribution.eventTokens["emailToSeller"] = "h5tq0r";
    return configuration;
  }

  // Opens the form as the pager does: in its stack, presented over a screen.
  std::shared_ptr<DetailContactEmailViewController> openForm(std::int32_t advertId = 4001) {
    // Advert 4001 by default; its seller writes French, so the contact event of a German-speaking
    // buyer reads "de-fr".
    return openForm(advertId, false);
  }
  // On the tablet the opener sizes the popup 320 x 500 points.
  std::shared_ptr<DetailContactEmailViewController> openForm(std::int32_t advertId, bool tabletPopup) {
    // One page of results holding only this id; if none is found, the form gets a null advert
    // instead of the test failing here.
    auto adverts = advertsOf({advertId});
    host_ = make<OpenerList>();
    show(host_);
    auto form = make<DetailContactEmailViewController>();
    form->setAdvertDetail(adverts.empty() ? nullptr : adverts.front());
    form->setMailType(velmo::VLMailTypeContactOwner);
    // The stack that wraps the form, not the form itself, is presented, so tests check that it
    // closed through host_->presentedViewController().
    auto stack = host_->navigationController(form, "ContactEmailViewController", "/ContactEmail");
    // Set before the stack is presented, so the form first appears already marked as a popup, with
    // the host as its root.
    if (tabletPopup) {
      form->isInPopup = true;
      form->rootViewController = host_;
      stack->view()->setFrame({0, 0, 320, 500});
    }
    host_->presentViewController(stack);
    // One driver tick lets the presentation finish before the pending work settles.
    driver().advance(1);
    settle();
    return form;
  }
  // Every recorded POST to the contact-owner route; tests count mails sent by its size.
  std::vector<standin::RecordedRequest> mails() const { return requestsTo("POST", "mails/contactowner"); }
  bool sendEnabled(DetailContactEmailViewController& form) const {
    // Runs on each call, so every assertion on sendEnabled also checks that the body button and
    // the bar item agree.
    EXPECT_EQ(form.btnSend().isEnabled(), form.sendItem().isEnabled()) << "both send buttons agree";
    return form.btnSend().isEnabled();
  }
  void fill(DetailContactEmailViewController& form, const std::string& name, const std::string& email,
            const std::string& message) {
    // Typed through the driver as a user would, so the form updates its send buttons on each
    // field.
    driver().type(form.txtName(), name);
    driver().type(form.txtEmail(), email);
    driver().type(form.txtMessage(), message);
    settle();
  }

  std::shared_ptr<OpenerList> host_;
};

// With nothing prefilled, the name field gets the keyboard, and opening the form records one
// interaction event.
TEST_F(EmailForm, AFirstVisitShowsEmptyFieldsDisabledSendingAndTheKeyboardOnTheName) {
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->title(), text("apps.contactform"));
  EXPECT_EQ(form->txtName().text(), "");
  EXPECT_EQ(form->txtEmail().text(), "");
  EXPECT_FALSE(sendEnabled(*form));
  EXPECT_TRUE(form->txtName().isFirstResponder());
  EXPECT_FALSE(form->btnCheck().isSelected());
  EXPECT_EQ(eventCount("app_Interaction_PI-Detail-Open_Email"), 1);
  EXPECT_EQ(form->txtName().accessibilityIdentifier(), "name");
  EXPECT_EQ(form->txtEmail().accessibilityIdentifier(), "email");
  EXPECT_EQ(form->txtMessage().accessibilityIdentifier(), "message");
  driver().snapshot("detail-email-form-empty-phone");
}

struct EnableCase {
  const char* name;
  const char* sender;
  const char* email;
  // True types the address before the name, so the test can first show that an address alone
  // leaves sending off.
  bool emailFirst;
  bool enabled;
};

class EmailFormEnabling : public EmailForm, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EmailFormEnabling, SendIsUsableWithANameAndAnAddressNotOfTheMarketplace) {
  const auto& c = GetParam();
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  if (c.emailFirst) {
    driver().type(form->txtEmail(), c.email);
    settle();
    EXPECT_FALSE(sendEnabled(*form)) << "no name yet";
    driver().type(form->txtName(), c.sender);
  } else {
    driver().type(form->txtName(), c.sender);
    driver().type(form->txtEmail(), c.email);
  }
  settle();
  EXPECT_EQ(sendEnabled(*form), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Input, EmailFormEnabling,
    ::testing::Values(EnableCase{"NameAndAddress", "Max", "max@example.ch", false, true},
                      EnableCase{"NoName", "", "max@example.ch", false, false},
                      EnableCase{"OwnDomainInCapitals", "Max", "x@KIVANO.ch", false, false},
                      EnableCase{"BlankName", "  ", "a@b.ch", false, false},
                      EnableCase{"AddressTypedBeforeTheName", "Max", "max@example.ch", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
  const char* name;
  const char* sender;
  const char* email;
  const char* message;
  const char* alertKey;
};

class EmailFormChecks : public EmailForm, public ::testing::WithParamInterface<CheckCase> {};

// Only the first failing check alerts. In ThenTheMessage the address "nope" is invalid too, yet
// the alert asks for the message, so the message check runs before the address-pattern check.
TEST_P(EmailFormChecks, TheFirstFailingCheckShowsItsAlertAndNothingIsSent) {
  const auto& c = GetParam();
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  // setText skips the typing path, so the send button may stay off; sendMessage is called directly
  // to reach the checks.
  form->txtName().setText(c.sender);
  form->txtEmail().setText(c.email);
  form->txtMessage().setText(c.message);
  form->sendMessage();
  settle();
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text(c.alertKey));
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.ok"));
  EXPECT_TRUE(mails().empty());
  // Closes the alert; it also confirms that index 0 is a tappable button.
  ASSERT_TRUE(driver().tapAlertButton(0));
}

INSTANTIATE_TEST_SUITE_P(
    Order, EmailFormChecks,
    ::testing::Values(CheckCase{"NameFirst", "", "", "", "apps.message.inputname"},
                      CheckCase{"ThenTheAddress", "Max", " ", "", "apps.message.missingemail"},
                      CheckCase{"ThenTheMessage", "Max", "nope", "", "apps.message.missingcomment"},
                      CheckCase{"ABlankMessageIsNone", "Max", "max@example.ch", "   \n ", "apps.message.missingcomment"},
                      CheckCase{"ThenTheAddressPattern", "Max", "max@", "Hallo", "apps.message.invalidemail"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailForm, AMemberSendsOneMailWithTheCopySwitchAndTheFormCloses) {
  logIn();
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->txtName().text(), "max") << "prefilled from the member";
  const auto address = member()->eMail().value_or("");
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(form->txtEmail().text(), address);
  // Name and address are prefilled from the member, so the keyboard goes to the message, the first
  // empty field.
  EXPECT_TRUE(form->txtMessage().isFirstResponder()) << "the first empty field";
  driver().type(form->txtMessage(), "Ist das Auto noch zu haben?");
  settle();
  driver().tap(form->btnCheck());
  EXPECT_TRUE(form->btnCheck().isSelected());
  // The copy flag is stored as soon as the switch is tapped, before anything is sent.
  EXPECT_EQ(app::Helper::objectForKey(DetailContactEmailViewController::kLastStateOfFlagSendCopyKey), true);
  ASSERT_TRUE(sendEnabled(*form));
  driver().snapshot("detail-email-form-filled-phone");

  // The held reply keeps the first mail in flight, so the second tap, the direct sendMessage and
  // the bar item all land while the form is sending. Exactly one POST afterwards shows each was
  // ignored.
  testsupport::HeldReply slow;  // on its way until the taps below were made
  standin().script("POST", "mails/contactowner", slow.reply(""));
  driver().tap(form->btnSend());
  EXPECT_TRUE(form->isSending());
  EXPECT_FALSE(sendEnabled(*form)) << "both buttons are off while the mail is on its way";
  driver().tap(form->btnSend());
  form->sendMessage();
  form->sendItem().trigger();
  slow.release();
  settle();
  const auto sent = mails();
  ASSERT_EQ(sent.size(), 1u) << "one mail";
  const auto body = nlohmann::json::parse(sent[0].body);
  EXPECT_EQ(body["AdvertId"], 4001);
  EXPECT_EQ(body["Language"], "de");
  EXPECT_EQ(body["SelfCopy"], true);
  EXPECT_EQ(body["Sendername"], "max");
  EXPECT_EQ(body["SenderEMail"], address);
  EXPECT_EQ(body["Message"], "Ist das Auto noch zu haben?");
  // A member's mail carries Basic authorization; an anonymous one carries none, as the failed-send
  // test checks.
  ASSERT_TRUE(sent[0].header("Authorization"));
  EXPECT_EQ(sent[0].header("Authorization")->rfind("Basic ", 0), 0u);

  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Success);
  EXPECT_EQ(window().statusOverlay().status(), "Die Nachricht wurde gesendet.");
  EXPECT_EQ(window().statusOverlay().mask(), ui::OverlayMask::None) << "the note does not hold the screen";
  const auto contact = events(kContactEvent);
  ASSERT_EQ(contact.size(), 1u);
  EXPECT_EQ(contact[0].value("buyerlng-sellerlng", ""), "de-fr") << "the seller of 4001 writes French";
  ASSERT_FALSE(attributionCalls().empty());
  EXPECT_EQ(attributionCalls().back().token, "h5tq0r");
  // The form closes one tick after the success note appears.
  driver().advance(1);
  EXPECT_EQ(host_->presentedViewController(), nullptr) << "the form closed";

  // Nothing typed was stored, and the member's name is not kept for the next person.
  EXPECT_FALSE(platform::UserDefaults::standard().hasAppValue(app::Helper::kNameSenderKey));
  EXPECT_FALSE(platform::UserDefaults::standard().hasAppValue(app::Helper::kEmailSenderKey));
}

TEST_F(EmailForm, AfterALogOutTheFormNoLongerShowsTheMembersName) {
  logIn();
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->txtName().text(), "max");
  // Dismissed and given a tick to close before logout, so the next form is built after the member
  // is gone.
  form->dismissView();
  driver().advance(1);
  member()->logout();
  auto next = openForm();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->txtName().text(), "");
  EXPECT_EQ(next->txtEmail().text(), "");
}

TEST_F(EmailForm, AFailedSendKeepsTheInputAndTheButtonsAndTheCopySwitchIsRemembered) {
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->btnCheck().isSelected());
  fill(*form, "Max", "max@example.ch", "Hallo");
  // An empty string means every input check passes.
  EXPECT_EQ(form->firstFailingCheck(), "");
  // A 500 reply makes the send fail while the input stays valid.
  standin::ScriptedReply fail;
  fail.status = 500;
  standin().script("POST", "mails/contactowner", fail);
  driver().tap(form->btnSend());
  settle();
  ASSERT_EQ(mails().size(), 1u);
  // The switch was off at send time, so no copy was asked for.
  EXPECT_FALSE(nlohmann::json::parse(mails()[0].body)["SelfCopy"].get<bool>());
  EXPECT_FALSE(mails()[0].header("Authorization")) << "nobody is logged in";
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text("apps.message.sendfail"));
  EXPECT_TRUE(sendEnabled(*form));
  EXPECT_FALSE(form->isSending());
  EXPECT_EQ(form->txtName().text(), "Max");
  EXPECT_EQ(form->txtEmail().text(), "max@example.ch");
  EXPECT_EQ(form->txtMessage().text(), "Hallo");
  EXPECT_NE(host_->presentedViewController(), nullptr) << "the form stays";
  EXPECT_EQ(eventCount(kContactEvent), 0);

  // The switch's state carries over to the next form.
  driver().advance(6);  // the failure message goes
  // The switch is turned on only after the failure, to show that its state outlives this form.
  driver().tap(form->btnCheck());
  EXPECT_TRUE(form->btnCheck().isSelected());
  form->dismissView();
  driver().advance(6);
  auto next = openForm();
  ASSERT_NE(next, nullptr);
  // The new form opens with the switch as the previous form left it.
  EXPECT_TRUE(next->btnCheck().isSelected());
}

TEST_F(EmailForm, OnTheTabletTheFormIsAPopupThatCancelCloses) {
  // useDevice makes a new environment, so configure must run again before the form is opened.
  useDevice(ui::Device::pad());
  configure();
  auto form = openForm(4001, true);
  ASSERT_NE(form, nullptr);
  driver().type(form->txtName(), "Max");
  driver().type(form->txtEmail(), "max@example.ch");
  settle();
  EXPECT_TRUE(sendEnabled(*form));
  driver().snapshot("detail-email-form-pad");
  // The left bar item is the Cancel button; on the tablet it closes the popup.
  form->navigationItem().leftBarButtonItem()->trigger();
  driver().advance(1);
  EXPECT_FALSE(ui::testing::Driver::isShowing(*form->view())) << "the popup is gone";
}

TEST_F(EmailForm, CancelClosesTheForm) {
  auto form = openForm();
  ASSERT_NE(form, nullptr);
  auto cancel = form->navigationItem().leftBarButtonItem();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->title(), text("apps.action.cancel"));
  cancel->trigger();
  driver().advance(1);
  // Cancel sends nothing and removes the presented stack.
  EXPECT_EQ(host_->presentedViewController(), nullptr);
  EXPECT_TRUE(mails().empty());
}

}  // namespace
