/*
 * Tests the feedback form: the address check that switches send on and off, the JSON body posted
 * to "feedback", what follows a successful sending (store offer, thanks, reset, closing the
 * popup), failed sendings, a reply arriving after the form is gone, the rating floor, the header
 * height and star spacing, the tablet popup size, keyboard scrolling and snapshots. The
 * FeedbackForm fixture's open() presents the form wrapped in its navigation controller from the
 * host, sized as a 320-point popup on the tablet. Its helpers tap a star, send, read the posted
 * bodies and report alerts and popups. Parameterised suites drive each test from a small case
 * struct.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/screens/feedback/FeedBackViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/StarRating.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/app/screens/feedback/FeedbackTestSupport.h"
#include "tests/support/backend/HeldReply.h"

namespace {

using app::FeedBackViewController;

// The interaction event tracked once for every tap on send, whether or not the address passes.
constexpr const char* kSubmitEvent = "app_Interaction_PI-Static-Feedback_Submit";

class FeedbackForm : public feedbacktest::FeedbackScreenTest {
 protected:
  void useDeviceAndConfigure(const ui::Device& device) {
    useDevice(device);
    configure();
  }

  // Opens the form as the home screen does: wrapped in its stack, a popup of the
  // header's height plus 286 points on the tablet, a modal screen on the phone.
  std::shared_ptr<FeedBackViewController> open() {
    host_ = showHost();
    auto form = make<FeedBackViewController>();
    // Both fields are set before the form is wrapped and presented, so it lays out for the right
    // mode from its first load.
    form->isInPopup = env()->isPad();
    form->rootViewController = host_;
    wrapper_ = host_->navigationController(form, "FeedBackNavigationController", "/Feedback");
    if (env()->isPad()) {
      auto frame = wrapper_->view()->frame();
      // Height is the header's computed height plus kPopupBodyHeight, which the tablet popup test
      // expects to be 286.
      frame.size = {320, form->heightOfTableHeaderView() + FeedBackViewController::kPopupBodyHeight};
      wrapper_->view()->setFrame(frame);
    }
    host_->presentViewController(wrapper_);
    driver().advance(1);
    settle();
    return form;
  }

  void tapStar(FeedBackViewController& form, int index) {
    auto& stars = form.rateView();
    // starRect() is in the rating view's own coordinates. The star's centre is converted out of
    // the view before the driver taps it there.
    const auto rect = stars.starRect(index);
    driver().tapAt(stars.convertPoint({rect.midX(), rect.midY()}, nullptr));
  }

  void send(FeedBackViewController& form) {
    driver().tap(form.btnSend());
    settle();
  }

  bool sendEnabled(FeedBackViewController& form) {
    // Every send-state check also asserts that the button and the bar item agree.
    EXPECT_EQ(form.btnSend().isEnabled(), form.sendItem().isEnabled()) << "button and bar item go together";
    return form.btnSend().isEnabled();
  }

  std::vector<nlohmann::json> feedbackBodies() {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : requestsTo("POST", "feedback")) {
      // Every feedback POST must carry its data in the body and have an empty query string.
      EXPECT_EQ(request.query, "") << "the feedback carries no query string";
      // With exceptions off, a body that is not JSON yields a discarded value here instead of
      // throwing, and the later field checks fail on it.
      bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
    }
    return bodies;
  }

  std::string alertTitle() {
    auto* alert = driver().visibleAlert();
    // "<no alert>" lets an equality check on the title fail with a readable value.
    return alert ? alert->title() : "<no alert>";
  }

  bool popupShows() { return window().popupPresenter().count() > 0; }

  std::shared_ptr<feedbacktest::HostScreen> host_;
  std::shared_ptr<app::BaseNavigationController> wrapper_;
};

// ---- the e-mail check ----

struct EmailCase {
  const char* name;
  const char* email;
  // Whether the form accepts the address and posts.
  bool valid;
};

class EmailCheck : public FeedbackForm, public ::testing::WithParamInterface<EmailCase> {};

// The address as the form is opened with it (empty, or a member's own): typing a refused one turns send
// off before it can be tapped.
TEST_P(EmailCheck, ARefusedAddressSendsNothingAndKeepsSendOffUntilTheAddressChanges) {
  const auto& c = GetParam();
  auto form = open();
  ASSERT_TRUE(form);
  form->txtEmail().setText(c.email);
  send(*form);
  EXPECT_EQ(events(kSubmitEvent).size(), 1u) << "the tap is tracked whatever the address";
  // A valid address ends the case after exactly one POST.
  if (c.valid) {
    EXPECT_EQ(feedbackBodies().size(), 1u);
    return;
  }
  auto* alert = driver().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), text("apps.message.invalidemail"));
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), text("apps.action.ok"));
  EXPECT_TRUE(requestsTo("POST", "feedback").empty());
  // A refused address leaves send off, both before and after the alert is closed.
  EXPECT_FALSE(sendEnabled(*form));
  ASSERT_TRUE(driver().tapAlertButton(0));
  settle();
  EXPECT_FALSE(sendEnabled(*form)) << "closing the alert changes nothing";

  // Clearing and typing a valid address is an edit, which switches send back on. The next tap
  // posts once with that address.
  form->txtEmail().clear();
  driver().type(form->txtEmail(), "a@b.ch");
  EXPECT_TRUE(sendEnabled(*form)) << "an edit to a valid address turns send on again";
  send(*form);
  EXPECT_EQ(events(kSubmitEvent).size(), 2u);
  ASSERT_EQ(feedbackBodies().size(), 1u);
  EXPECT_EQ(feedbackBodies()[0].value("EMail", ""), "a@b.ch");
}

INSTANTIATE_TEST_SUITE_P(Addresses, EmailCheck,
                         ::testing::Values(EmailCase{"Empty", "", false}, EmailCase{"NoDomainDot", "a@b", false},
                                           EmailCase{"OwnDomain", "max@kivano.test", false},
                                           EmailCase{"OwnDomainInOtherCase", "MAX@Kivano.Test", false},
                                           EmailCase{"Outside", "a@b.ch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackForm, EveryEditOfTheAddressDecidesSendAnew) {
  auto form = open();
  ASSERT_TRUE(form);
  // "a@b" switches send off and ".ch" switches it on. Three backspaces remove ".ch", leaving
  // "a@b", so send goes off again.
  EXPECT_TRUE(sendEnabled(*form)) << "send starts on; the check comes with the tap";
  driver().type(form->txtEmail(), "a@b");
  EXPECT_FALSE(sendEnabled(*form));
  driver().type(form->txtEmail(), ".ch");
  EXPECT_TRUE(sendEnabled(*form));
  driver().pressBackspace(form->txtEmail());
  driver().pressBackspace(form->txtEmail());
  driver().pressBackspace(form->txtEmail());
  EXPECT_FALSE(sendEnabled(*form));
}

// ---- a valid sending against the stand-in ----

struct SendCase {
  const char* name;
  bool pad;
  double scale;
  bool loggedIn;
  // Expected "Channel" value in the body: 2 for both phone cases, 5 for both tablet cases.
  int channel;
  // Expected end of the UserAgent, carrying the scale with two decimals.
  const char* scaleEnding;
};

class ValidSend : public FeedbackForm, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ValidSend, OnePostCarriesTheFormAndTheDevice) {
  const auto& c = GetParam();
  useDeviceAndConfigure(c.pad ? ui::Device::pad() : ui::Device::phone());
  // The app's scale comes from its command line; the window's metrics stay.
  ui::Device::setCurrent(c.pad ? ui::Device::pad(c.scale) : ui::Device::phone(c.scale));
  if (c.loggedIn) {
    scriptMaxCounts(0, 0, 0);
    logIn();
  }
  auto form = open();
  ASSERT_TRUE(form);
  if (c.loggedIn) {
    EXPECT_EQ(form->txtEmail().text(), "max@example.invalid") << "a member's address is filled in";
  } else {
    EXPECT_EQ(form->txtEmail().text(), "");
    driver().type(form->txtEmail(), "a@b.ch");
  }
  // Index 3 is the fourth star, so the rating becomes 4.
  tapStar(*form, 3);
  EXPECT_EQ(form->rateView().rate(), 4);
  driver().type(form->txtMessage(), "Sehr gut");
  send(*form);

  const auto bodies = feedbackBodies();
  ASSERT_EQ(bodies.size(), 1u);
  const auto& body = bodies[0];
  EXPECT_EQ(body.value("Channel", -1), c.channel);
  EXPECT_EQ(body.value("Rating", -1), 4);
  // A member posts user id 42, a visitor 0.
  EXPECT_EQ(body.value("UserId", -1), c.loggedIn ? 42 : 0);
  EXPECT_EQ(body.value("Message", ""), "Sehr gut");
  EXPECT_EQ(body.value("EMail", ""), c.loggedIn ? "max@example.invalid" : "a@b.ch");
  EXPECT_EQ(body.value("ApiVersion", ""), "1.0");
  EXPECT_EQ(body.value("Language", ""), "de");
  EXPECT_FALSE(body.value("DeviceId", "").empty());
  const std::string agent = body.value("UserAgent", "");
  EXPECT_THAT(agent, ::testing::StartsWith("ch.kivano.Kivano/"));
  EXPECT_THAT(agent, ::testing::HasSubstr(c.pad ? "(iPad, iOS 7.1, " : "(iPhone, iOS 7.1, "));
  EXPECT_THAT(agent, ::testing::EndsWith(c.scaleEnding));
  // Created must be a day name, two-digit day, month name, four-digit year, a time and "GMT".
  EXPECT_THAT(body.value("Created", ""), ::testing::MatchesRegex("[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                                                                 "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT"));
}

// The four cases cover both devices, both scales, and visitors and members.
INSTANTIATE_TEST_SUITE_P(
    Devices, ValidSend,
    ::testing::Values(SendCase{"PhoneVisitor", false, 1, false, 2, ", Scale 1.00)"},
                      SendCase{"PhoneMemberAtScale2", false, 2, true, 2, ", Scale 2.00)"},
                      SendCase{"TabletMember", true, 1, true, 5, ", Scale 1.00)"},
                      SendCase{"TabletVisitorAtScale2", true, 2, false, 5, ", Scale 2.00)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- after a successful sending ----

struct AfterCase {
  const char* name;
  bool pad;
  int star;           // 0-based index of the star tapped
  int storeAnswer;    // button of the store offer: 1 yes, 0 no, -1 no offer expected
  // Whether the store link must be the only link opened.
  bool storeOpened;
  // Whether the thanks alert must appear.
  bool thanked;
};

class AfterSuccess : public FeedbackForm, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(AfterSuccess, TheOfferTheThanksAndTheReset) {
  const auto& c = GetParam();
  useDeviceAndConfigure(c.pad ? ui::Device::pad() : ui::Device::phone());
  auto form = open();
  ASSERT_TRUE(form);
  driver().type(form->txtEmail(), "a@b.ch");
  tapStar(*form, c.star);
  driver().type(form->txtMessage(), "Nachricht");
  send(*form);
  ASSERT_EQ(requestsTo("POST", "feedback").size(), 1u);
  // After a success, the status overlay is not left showing.
  EXPECT_FALSE(window().statusOverlay().isVisible());

  // A store offer has "no" as button 0 and "yes" as button 1, so storeAnswer is the index tapped.
  if (c.storeAnswer >= 0) {
    ASSERT_EQ(alertTitle(), text("apps.feedbackitunesstore"));
    EXPECT_EQ(driver().visibleAlert()->message(), text("apps.feedbackitunesstore.description"));
    EXPECT_EQ(driver().visibleAlert()->buttonTitleAtIndex(0), text("apps.action.no"));
    EXPECT_EQ(driver().visibleAlert()->buttonTitleAtIndex(1), text("apps.action.yes"));
    ASSERT_TRUE(driver().tapAlertButton(c.storeAnswer));
    settle();
  }
  if (c.storeOpened) {
    EXPECT_EQ(links.opened, std::vector<std::string>{text("apps.links.iosapp")}) << "the store link as it is";
  } else {
    EXPECT_TRUE(links.opened.empty());
  }
  if (c.thanked) {
    ASSERT_EQ(alertTitle(), text("apps.feedbackthanks"));
    EXPECT_EQ(driver().visibleAlert()->message(), text("apps.feedbackthanks.description"));
    if (c.star == 2) driver().snapshot(std::string("feedback-thanks-") + (c.pad ? "pad" : "phone"));
    // The message is still there while the thanks show. The reset happens only after the alert is
    // closed.
    EXPECT_EQ(form->txtMessage().text(), "Nachricht") << "the form resets once the thanks are read";
    ASSERT_TRUE(driver().tapAlertButton(0));
    driver().advance(1);
    settle();
  }
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  // After the sequence, the rating is back to its default 3 and the message is empty, but the
  // address stays and send is on.
  EXPECT_EQ(form->rateView().rate(), 3);
  EXPECT_EQ(form->txtMessage().text(), "");
  EXPECT_EQ(form->txtEmail().text(), "a@b.ch") << "the address stays";
  EXPECT_TRUE(sendEnabled(*form));
  // On the tablet, the popup closes only in the cases that end with the thanks. The phone form
  // stays presented in every case.
  if (c.pad && c.thanked) {
    EXPECT_FALSE(popupShows()) << "the tablet popup closes after the thanks";
  } else if (c.pad) {
    EXPECT_TRUE(popupShows());
  } else {
    EXPECT_NE(wrapper_->presentingViewController(), nullptr) << "the phone form stays";
  }
}

// Five stars (index 4) with "yes" opens the store and shows no thanks. Four stars with "no" ends
// in thanks. Three stars skips the offer and thanks at once. The tablet cases repeat this and
// check whether the popup closes.
INSTANTIATE_TEST_SUITE_P(Ratings, AfterSuccess,
                         ::testing::Values(AfterCase{"FiveYes", false, 4, 1, true, false},
                                           AfterCase{"FourNo", false, 3, 0, false, true},
                                           AfterCase{"ThreeThanksAtOnce", false, 2, -1, false, true},
                                           AfterCase{"TabletThreeCloses", true, 2, -1, false, true},
                                           AfterCase{"TabletFourNoCloses", true, 3, 0, false, true},
                                           AfterCase{"TabletFiveYesStays", true, 4, 1, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a failed sending ----

struct FailureCase {
  const char* name;
  bool offline;
  const char* messageKey;
};

class SendFailure : public FeedbackForm, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SendFailure, ShowsTheSendingErrorAndKeepsTheInput) {
  const auto& c = GetParam();
  auto form = open();
  ASSERT_TRUE(form);
  driver().type(form->txtEmail(), "a@b.ch");
  tapStar(*form, 4);
  driver().type(form->txtMessage(), "Bitte nicht verlieren");
  // Offline means the no-internet flag is set and the backend is stopped. Otherwise it answers the
  // feedback POST with status 500.
  if (c.offline) {
    setNoInternet(true);
    standin().stop();
  } else {
    standin().script("POST", "feedback", {.status = 500, .body = R"({"Message":"down"})"});
  }
  send(*form);
  // Both failures show the error overlay with the case's own message rather than an alert.
  EXPECT_EQ(window().statusOverlay().kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(window().statusOverlay().status(), text(c.messageKey));
  EXPECT_EQ(driver().visibleAlert(), nullptr) << "no offer, no thanks";
  EXPECT_EQ(form->txtMessage().text(), "Bitte nicht verlieren");
  // Index 4 was tapped, so the kept rating is 5: the failure resets nothing.
  EXPECT_EQ(form->rateView().rate(), 5);
  EXPECT_TRUE(sendEnabled(*form));
}

INSTANTIATE_TEST_SUITE_P(Failures, SendFailure,
                         ::testing::Values(FailureCase{"ServerError", false, "apps.message.sendfail"},
                                           FailureCase{"NoInternet", true, "apps.message.nointernet"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackForm, AReplyAfterTheFormWentReachesNobody) {
  auto form = open();
  ASSERT_TRUE(form);
  driver().type(form->txtEmail(), "a@b.ch");
  // HeldReply keeps the scripted reply back until release() is called.
  testsupport::HeldReply late;  // answered only once the form is gone
  standin().script("POST", "feedback", late.reply("{}"));
  driver().tap(form->btnSend());
  std::weak_ptr<FeedBackViewController> weak = form;
  host_->dismissViewController(true);
  driver().advance(1);
  // Dropping the test's references to both the form and its wrapper, after dismissing, must leave
  // nothing holding the form while the request is still pending.
  form.reset();
  wrapper_.reset();
  late.release();
  settle();
  // Once the reply is released, the form must be gone and no alert may appear.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(driver().visibleAlert(), nullptr);
  EXPECT_EQ(requestsTo("POST", "feedback").size(), 1u);
}

// ---- stars, header and layout ----

TEST_F(FeedbackForm, TheRatingNeverFallsBelowOneStar) {
  auto form = open();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->rateView().rate(), 3);
  // Each pair is a rating set and the rating kept. 0, −2 and 0.5 are raised to 1, while 2 and 5
  // stay. The change callback is called as the view would call it.
  for (const auto& [set, kept] : std::vector<std::pair<double, double>>{{0, 1}, {-2, 1}, {0.5, 1}, {2, 2}, {5, 5}}) {
    form->rateView().setRating(set);
    form->rateViewChangedToNewRate(set);
    EXPECT_EQ(form->rateView().rate(), kept) << set;
  }
}

TEST_F(FeedbackForm, TheHeaderFollowsItsFormulaAndTheStarsSpreadOverTheWidth) {
  auto form = make<FeedBackViewController>();
  const ui::FixedAdvanceTextMeasurer measurer(7, 17);
  // Before the view loads, at the phone's 320 points: 290 points of text, 41 characters a line. "Bewertung"
  // and "Wie zufrieden sind Sie mit der App?" take one line, the 63 characters of the third text two.
  EXPECT_EQ(form->heightOfTableHeaderView(&measurer), 17 + 17 + 34 + 5 * 15 + 21);
  // Both values fit (320 − 2·15 − 5·star width) / 4, rounded down: 210/4 gives 52 and 185/4 gives
  // 46.
  EXPECT_EQ(FeedBackViewController::starPadding(320, 16, 15), 52);
  EXPECT_EQ(FeedBackViewController::starPadding(320, 21, 15), 46);

  form = open();
  ASSERT_TRUE(form);
  const auto header = form->tableView().tableHeaderView();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->frame().height(), form->heightOfTableHeaderView());
  const auto stars = form->rateView().frame();
  const auto star = env()->theme().ratingImageForState(0)->size();
  EXPECT_EQ(stars.x(), 15);
  EXPECT_EQ(stars.maxY(), header->frame().height() - 15) << "the stars sit a big padding above the bottom";
  // The padding shown must match starPadding for the theme's actual star image width.
  EXPECT_EQ(form->rateView().padding(), FeedBackViewController::starPadding(320, star.width, 15));
  // The fifth star must end within the rating view's width.
  EXPECT_LE(form->rateView().starRect(4).maxX(), stars.width());
}

TEST_F(FeedbackForm, OnTheTabletAPopupAsHighAsTheHeaderAndTheRows) {
  useDeviceAndConfigure(ui::Device::pad());
  auto form = open();
  ASSERT_TRUE(form);
  ASSERT_TRUE(popupShows());
  EXPECT_EQ(form->layoutWidth(), 320);
  const auto frame = wrapper_->view()->frame();
  EXPECT_EQ(frame.width(), 320);
  // 286 equals the kPopupBodyHeight that open() adds on the tablet.
  EXPECT_EQ(frame.height(), form->heightOfTableHeaderView() + 286);
  EXPECT_NE(form->navigationItem().leftBarButtonItem(), nullptr) << "the popup has its Cancel item";
  driver().snapshot("feedback-popup-pad");
}

struct KeyboardCase {
  const char* name;
  bool pad;
  // How far above the section top the table scrolls for each field.
  double emailAbove, messageAbove;
};

class KeyboardScroll : public FeedbackForm, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardScroll, TheFieldInUseComesUpAndTheTableGoesBackWhenTheKeyboardGoes) {
  const auto& c = GetParam();
  useDeviceAndConfigure(c.pad ? ui::Device::pad() : ui::Device::phone());
  auto form = open();
  ASSERT_TRUE(form);
  auto& table = form->tableView();
  // Rounded up, since the expected offsets are computed from a whole-point section top.
  const double sectionTop = std::ceil(table.rectForSection(0).y());
  driver().tap(form->txtEmail());
  driver().advance(1);
  // On the phone, focusing the address scrolls to 64 points above the section top, and the message
  // to 20. When the keyboard goes, the offset returns to 0.
  EXPECT_EQ(table.contentOffset().y, sectionTop - c.emailAbove);
  driver().tap(form->txtMessage());
  driver().advance(1);
  EXPECT_EQ(table.contentOffset().y, sectionTop - c.messageAbove);
  form->txtMessage().resignFirstResponder();
  driver().advance(1);
  EXPECT_EQ(table.contentOffset().y, 0);
}

// The tablet scrolls less: 44 points for the address and 0 for the message.
INSTANTIATE_TEST_SUITE_P(Devices, KeyboardScroll,
                         ::testing::Values(KeyboardCase{"Phone", false, 64, 20}, KeyboardCase{"Tablet", true, 44, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pictures for a person ----

TEST_F(FeedbackForm, SnapshotsOfTheEmptyFormAndTheRefusedAddress) {
  for (const bool pad : {false, true}) {
    useDeviceAndConfigure(pad ? ui::Device::pad() : ui::Device::phone());
    auto form = open();
    ASSERT_TRUE(form);
    const std::string device = pad ? "pad" : "phone";
    driver().snapshot("feedback-empty-" + device);
    // The form opens with an empty address, so this tap shows the refusal alert that the next
    // snapshot records.
    send(*form);
    ASSERT_NE(driver().visibleAlert(), nullptr);
    driver().snapshot("feedback-invalid-email-" + device);
    ASSERT_TRUE(driver().tapAlertButton(0));
    settle();
    // Clearing the root and dismissing any popups leaves the window empty for the next device's
    // run.
    window().setRootViewController(nullptr);
    while (window().popupPresenter().count() > 0) window().popupPresenter().dismissTop(ui::PopupAnimation::Fade);
    driver().advance(1);
  }
}

// The address is required (an empty one is refused): its placeholder never calls it optional, in any
// language the app speaks.
TEST_F(FeedbackForm, ThePlaceholderAsksForTheAddressThatIsRequired) {
  // Each language is run in turn. open() picks up the language set before the form is made.
  for (const auto language : {kit::Language::German, kit::Language::French, kit::Language::Italian}) {
    env()->context()->localization().setCurrentLanguage(language);
    // "?" names the trace when the language has no ISO code.
    const std::string code = env()->context()->localization().appLanguageIsoString().value_or("?");
    SCOPED_TRACE(code);
    auto form = open();
    ASSERT_TRUE(form);
    const std::string placeholder = form->txtEmail().placeholder();
    EXPECT_EQ(placeholder, text("apps.feedback.email"));
    // The placeholder must be a translated text, not its key shown raw.
    EXPECT_NE(placeholder, "apps.feedback.email") << "a text of the database";
    // Neither a parenthesis nor the word for optional in German, French, Italian or English may
    // appear in the placeholder.
    for (const char* optional : {"(", "freiwillig", "facultati", "facoltativ", "optional"})
      EXPECT_EQ(placeholder.find(optional), std::string::npos) << placeholder;
    driver().snapshot("feedback-empty-" + code);
    send(*form);
    auto* alert = driver().visibleAlert();
    ASSERT_NE(alert, nullptr) << "the empty address is refused";
    EXPECT_EQ(alert->message(), text("apps.message.invalidemail"));
    ASSERT_TRUE(driver().tapAlertButton(0));
    settle();
    EXPECT_TRUE(requestsTo("POST", "feedback").empty());
  }
}

}  // namespace
