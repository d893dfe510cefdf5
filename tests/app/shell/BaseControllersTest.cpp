/*
 * Exercises the shell's base controllers on a launched test app: the error text chosen from
 * reachability, error code and status, alert dropping, cancel and back captions, modal
 * presentation on the phone versus popups on the tablet, keyboard observers, popup height and
 * row-snapping arithmetic, stack rotation rules and bar colours. The BaseControllers fixture
 * reaches the home screen as the root of the first tab's navigation controller and resets the
 * shared reachability after each test. Most tests present or push something, call settle() to
 * advance the driver one step, and only then check popup counts, frames or the presented
 * controller.
 */
#include <gmock/gmock.h>

#include "app/shell/AppState.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/BaseSelectionViewController.h"
#include "app/shell/BaseTableViewController.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/ErrorMessages.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/Navigator.h"
#include "app/shell/TabBarViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/DVOperationTypes.h"
#include "platform/NotificationCenter.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

using shelltest::ShellTest;
using platform::http::NetworkReachability;
using platform::http::NetworkReachabilityStatus;

// Resolves the key through the shared localization, so expectations compare against the loaded
// strings rather than fixed wording.
std::string text(const char* key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

// A screen with a fixed popup size.
class Screen : public app::BaseViewController {
 public:
  using app::BaseViewController::BaseViewController;
  // Setting the frame after the base load gives every Screen a 320 by 400 view; the tablet popup
  // test derives its centred frame from this size.
  void viewDidLoad() override {
    app::BaseViewController::viewDidLoad();
    view()->setFrame({0, 0, 320, 400});
  }
};

// The table variant gets the same fixed frame, so the popup height tests start from a known height
// of 400, as the phone test checks.
class TableScreen : public app::BaseTableViewController {
 public:
  using app::BaseTableViewController::BaseTableViewController;
  void viewDidLoad() override {
    app::BaseTableViewController::viewDidLoad();
    view()->setFrame({0, 0, 320, 400});
  }
};

class BaseControllers : public ShellTest {
 protected:
  // Reachability is a process-wide singleton. Without putting it back to Unknown, a status set by
  // one test would carry into the next.
  void TearDown() override {
    NetworkReachability::shared().setStatus(NetworkReachabilityStatus::Unknown);
    ShellTest::TearDown();
  }
  // The home screen's controller (the root of the first tab).
  ui::ViewController& home() {
    // The first tab must hold a navigation controller; otherwise the cast yields null and the
    // dereference below fails.
    auto* nav = dynamic_cast<ui::NavigationController*>(delegate_->tabBarViewController()->viewControllers()[0].get());
    return *nav->viewControllers().front();
  }
  ui::PopupPresenter& popups() { return window_->popupPresenter(); }
  // One driver step lets pending presentation and animation work finish, so popup counts and
  // frames show the result.
  void settle() { driver_->advance(1); }
};

// One row of the parametrised table. errorCode is empty when no error object is passed. status is
// the raw status handed to the show call. kind picks which show method runs, and key names the
// localized text expected on the status overlay.
struct ErrorCase {
  const char* name;
  bool offline;
  std::optional<int> errorCode;
  int status;
  app::ErrorMessages::Kind kind;
  const char* key;
};

class ErrorTexts : public BaseControllers, public ::testing::WithParamInterface<ErrorCase> {};

// The overlay must show the localized text for the key, and that text must be non-empty, so a key
// without a translation also fails.
TEST_P(ErrorTexts, TheStatusIsCorrectedAndShownWithItsText) {
  const auto& c = GetParam();
  launch();
  NetworkReachability::shared().setStatus(c.offline ? NetworkReachabilityStatus::NotReachable
                                                    : NetworkReachabilityStatus::Reachable);
  auto screen = std::make_shared<Screen>(env());
  screen->view();
  kit::DVOptionalError error;
  // With no code the error stays an empty optional, so only the status and the reachability decide
  // the message.
  if (c.errorCode) error = kit::DVError::make(*c.errorCode, "failed");
  using Kind = app::ErrorMessages::Kind;
  // Exactly one of these three calls runs for each case, chosen by kind.
  if (c.kind == Kind::General) screen->showError(error, c.status);
  if (c.kind == Kind::Sending) screen->showSendingError(error, c.status);
  if (c.kind == Kind::Login) screen->showLoginError(error, c.status);
  auto& overlay = window_->statusOverlay();
  EXPECT_EQ(overlay.kind(), ui::StatusOverlay::Kind::Error);
  EXPECT_EQ(overlay.status(), text(c.key));
  EXPECT_FALSE(overlay.status().empty());
  overlay.dismiss();
}

using K = app::ErrorMessages::Kind;
// Read the rows against each other. Being offline beats a plain status: OfflineWith500 gets
// no-internet, not server-not-available. An error code beats the status, as in LoginTimeout with
// 401. The PeerUnverified and NotStored codes beat being offline. The -1005 and -1001 codes give a
// sending-specific text under Sending. Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorTexts,
    ::testing::Values(ErrorCase{"OfflineWith500", true, std::nullopt, 500, K::General, "apps.message.nointernet"},
                      ErrorCase{"TimeoutError", false, -1001, 200, K::General, "apps.message.timeout"},
                      ErrorCase{"Status504", false, std::nullopt, 504, K::General, "apps.message.timeout"},
                      ErrorCase{"Status401", false, std::nullopt, 401, K::General, "apps.message.failedauthetication"},
                      ErrorCase{"Status500", false, std::nullopt, 500, K::General, "apps.message.servernotavailable"},
                      ErrorCase{"Refused1000", false, std::nullopt, 1000, K::General, "apps.message.otherfail"},
                      ErrorCase{"SendingWith400", false, std::nullopt, 400, K::Sending, "apps.message.sendfail"},
                      ErrorCase{"SendingOffline", true, std::nullopt, 400, K::Sending, "apps.message.nointernet"},
                      ErrorCase{"LoginWith401", false, std::nullopt, 401, K::Login, "apps.message.loginfail"},
                      ErrorCase{"LoginWith500", false, std::nullopt, 500, K::Login, "apps.message.servernotavailable"},
                      ErrorCase{"LoginRefusedReply", false, std::nullopt, 1000, K::Login, "apps.message.otherfail"},
                      ErrorCase{"LoginTimeout", false, -1001, 401, K::Login, "apps.message.timeout"},
                      // The request went and its reply was lost (also mid-way, after a 200 head): the back-end
                      // may have acted.
                      ErrorCase{"ReplyLost", false, -1005, 0, K::General, "apps.message.replylost"},
                      ErrorCase{"ReplyLostMidway", false, -1005, 200, K::General, "apps.message.replylost"},
                      ErrorCase{"ReplyLostWhileOffline", true, -1005, 0, K::General, "apps.message.nointernet"},
                      ErrorCase{"SendingReplyLost", false, -1005, 0, K::Sending, "apps.message.sendreplylost"},
                      ErrorCase{"SendingTimeout", false, -1001, 0, K::Sending, "apps.message.sendreplylost"},
                      ErrorCase{"SendingNotSent", false, -1004, 0, K::Sending, "apps.message.sendfail"},
                      ErrorCase{"LoginReplyLost", false, -1005, 0, K::Login, "apps.message.replylost"},
                      // A certificate that cannot be verified: refused, and said as such.
                      ErrorCase{"PeerUnverified", true, -1202, 0, K::General, "apps.message.peerunverified"},
                      ErrorCase{"SendingPeerUnverified", true, -1202, 0, K::Sending, "apps.message.peerunverified"},
                      ErrorCase{"LoginPeerUnverified", true, -1202, 0, K::Login, "apps.message.peerunverified"},
                      // The reply came but the device could not store it: whatever the network says now.
                      ErrorCase{"NotStored", false, kit::kDVErrorCodeStorageNotWritten, 1000, K::General,
                                "apps.message.storagefull"},
                      ErrorCase{"NotStoredOffline", true, kit::kDVErrorCodeStorageNotWritten, 1000, K::General,
                                "apps.message.storagefull"},
                      ErrorCase{"SendingNotStored", false, kit::kDVErrorCodeStorageNotWritten, 1000, K::Sending,
                                "apps.message.storagefull"}),
    [](const auto& info) { return std::string(info.param.name); });

// A publication or a change of an own advert whose reply was lost may have saved it: said so, for both.
TEST(AdvertErrorTexts, ALostReplyMayHaveSavedTheAdvert) {
  using app::ErrorMessages;
  // Each row pairs an already-corrected status with whether the advert is published (true) or
  // changed (false). Among these rows, only status 500 gives different keys for the two.
  const struct {
    int corrected;
    bool publication;
    const char* key;
  } cases[] = {
      {ErrorMessages::kReplyLost, true, "apps.message.advertreplylost"},
      {ErrorMessages::kReplyLost, false, "apps.message.advertreplylost"},
      {ErrorMessages::kPeerUnverified, true, "apps.message.peerunverified"},
      {ErrorMessages::kPeerUnverified, false, "apps.message.peerunverified"},
      {ErrorMessages::kNoInternet, true, "apps.message.nointernet"},
      {500, true, "apps.message.advertsendfail"},
      {500, false, "apps.message.servernotavailable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorMessages::advertMessageKey(c.corrected, c.publication), c.key)
        << c.corrected << (c.publication ? " publication" : " change");
  }
  // A 200 status combined with the reply-lost value still comes back as reply-lost, so a reply cut
  // off after a successful head is not reported as success.
  EXPECT_EQ(ErrorMessages::updateStatus(200, false, ErrorMessages::kReplyLost), ErrorMessages::kReplyLost);
}

TEST_F(BaseControllers, NotYetKnownReachabilityCountsAsNoInternet) {
  launch();
  // While reachability is still Unknown, updateStatus turns 500 into -1, the same result as having
  // no internet. Once the status is Reachable, 500 passes through unchanged.
  NetworkReachability::shared().setStatus(NetworkReachabilityStatus::Unknown);
  auto screen = std::make_shared<Screen>(env());
  EXPECT_EQ(screen->updateStatus(500, std::nullopt), -1);
  NetworkReachability::shared().setStatus(NetworkReachabilityStatus::Reachable);
  EXPECT_EQ(screen->updateStatus(500, std::nullopt), 500);
}

// Only one alert shows at a time. A second call while one is visible is discarded, not queued, so
// no alert remains after the first one's button is tapped and the driver runs until idle.
TEST_F(BaseControllers, ASecondAlertWhileOneShowsIsDropped) {
  launch();
  auto screen = std::make_shared<Screen>(env());
  screen->showAlertWithTitle("First", "one", "OK");
  ASSERT_NE(window_->visibleAlertView(), nullptr);
  EXPECT_TRUE(screen->visibleAlertView());
  screen->showAlertWithTitle("Second", "two", "OK");
  EXPECT_EQ(window_->visibleAlertView()->title(), "First");
  ASSERT_TRUE(driver_->tapAlertButton(0));
  driver_->runUntilIdle();
  EXPECT_EQ(window_->visibleAlertView(), nullptr) << "the dropped alert never shows";
}

// A missing type is pushed as "Standard", a missing name and category as empty texts, and kept.
TEST_F(BaseControllers, AScreenWithoutANavigationControllerCountsAsModalAndGetsTheCancelCaption) {
  launch();
  auto screen = std::make_shared<Screen>(env());
  // A screen never placed in a navigation controller reports isModal. Loading its view then
  // retitles this "x" item with the localized cancel caption.
  screen->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>("x"));
  EXPECT_TRUE(screen->isModal());
  screen->view();
  EXPECT_EQ(screen->navigationItem().leftBarButtonItem()->title(), text("apps.action.cancel"));
  // Home sits inside a tab's navigation stack, so it does not count as modal.
  EXPECT_FALSE(dynamic_cast<app::BaseViewController&>(home()).isModal());
}

// EndsWith allows for any prefix the back button puts before the localized back caption.
TEST_F(BaseControllers, APushedScreenShowsTheBackCaption) {
  launch();
  auto* nav = home().navigationController();
  auto screen = std::make_shared<Screen>(env());
  nav->pushViewController(screen, false);
  settle();
  ASSERT_NE(nav->navigationBar().backButton(), nullptr);
  EXPECT_THAT(nav->navigationBar().backButton()->currentTitle(), ::testing::EndsWith(text("apps.action.back")));
  // Back and pushed again: the item under keeps its back item, so the bar showing it is not built again
  // while the next screen loads.
  const auto back = home().navigationItem().backBarButtonItem();
  ASSERT_NE(back, nullptr);
  nav->popViewController(false);
  settle();
  nav->pushViewController(std::make_shared<Screen>(env()), false);
  settle();
  // The back item is compared by pointer: the same object survives a pop and a second push.
  EXPECT_EQ(home().navigationItem().backBarButtonItem(), back);
  ASSERT_NE(nav->navigationBar().backButton(), nullptr);
  EXPECT_THAT(nav->navigationBar().backButton()->currentTitle(), ::testing::EndsWith(text("apps.action.back")));
}

// On the phone, navigationController wraps the screen in a stack that carries the given identifier
// and stack name. Presenting the stack makes it the presented controller and opens no popup.
// Inside the stack the screen counts as modal, and dismissView on the inner screen removes the
// whole stack.
TEST_F(BaseControllers, OnThePhoneScreensArePresentedModallyAndCancelCloses) {
  launch();
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto screen = std::make_shared<Screen>(env());
  auto stack = from.navigationController(screen, "SearchNavigationController", "/Search");
  EXPECT_EQ(stack->identifier, "SearchNavigationController");
  EXPECT_EQ(stack->stackName, "/Search");
  from.presentViewController(stack);
  settle();
  EXPECT_EQ(from.presentedViewController(), stack.get());
  EXPECT_EQ(popups().count(), 0u);
  EXPECT_TRUE(screen->isModal());
  screen->dismissView();
  settle();
  EXPECT_EQ(from.presentedViewController(), nullptr);
}

// On a pad device, presenting a bare screen opens a popup that holds the screen instead of a
// presented controller.
TEST_F(BaseControllers, OnTheTabletScreensOpenAsPopupsThatTheBackgroundCloses) {
  launch(ui::Device::pad());
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto screen = std::make_shared<Screen>(env());
  from.presentViewController(screen);
  settle();
  ASSERT_EQ(popups().count(), 1u);
  const auto* popup = popups().top();
  EXPECT_EQ(popup->controller.get(), screen.get());
  // The pad screen is 1024 wide, so x = (1024 - 320) / 2 = 352.
  EXPECT_EQ(popup->view->frame(), (ui::Rect{352, 20, 320, 400})) << "centred, 20 points below the top";
  EXPECT_EQ(popup->view->tag(), app::PopupViewTag);
  EXPECT_EQ(popup->overlay->tag(), app::PopupOverlayViewTag);
  EXPECT_EQ(popup->background->tag(), app::PopupBackgroundViewTag);
  EXPECT_EQ(popup->dismissButton->tag(), 4);
  driver_->snapshot("shell-popup-pad");
  // A tap at (40, 700) falls outside the popup that spans x 352 to 672 and y 20 to 420. It lands
  // on the background, which closes the popup.
  driver_->tapAt({40, 700});
  settle();
  EXPECT_EQ(popups().count(), 0u);
}

// Cancel in a tablet popup closes the popup (the screen is not presented there).
TEST_F(BaseControllers, CancelInATabletPopupClosesThePopup) {
  launch(ui::Device::pad());
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto screen = std::make_shared<Screen>(env());
  // An empty identifier is accepted. Only the stack name is given here.
  auto stack = from.navigationController(screen, "", "/SearchJob");
  stack->view()->setFrame({0, 0, 320, 500});
  from.presentViewController(stack);
  settle();
  ASSERT_EQ(popups().count(), 1u);
  // Cancel from the inner screen finds the popup holding its stack and removes it.
  screen->dismissView();
  settle();
  EXPECT_EQ(popups().count(), 0u);
}

// A log-in popup over the favourites popup: each dismissal removes its own popup.
TEST_F(BaseControllers, StackedPopupsAreEachDismissedByTheirOwnController) {
  launch(ui::Device::pad());
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto favourites = std::make_shared<Screen>(env());
  auto login = std::make_shared<TableScreen>(env());
  from.presentViewController(favourites);
  settle();
  // Setting rootViewController gives the log-in its opener, which lets dismissViewController on
  // the log-in remove only the log-in popup.
  login->rootViewController = favourites;
  favourites->presentViewController(login);
  settle();
  ASSERT_EQ(popups().count(), 2u);
  // The log-in closes through its opener: the log-in popup goes, the favourites stay.
  login->dismissViewController();
  settle();
  ASSERT_EQ(popups().count(), 1u);
  EXPECT_EQ(popups().top()->controller.get(), favourites.get());
  // The favourites close themselves from inside their popup.
  favourites->presentViewController(login);
  settle();
  // While the log-in is still over it, dismissView from the favourites removes the topmost popup
  // first. A second call is needed to close the favourites themselves.
  favourites->dismissView();
  settle();
  ASSERT_EQ(popups().count(), 1u);
  EXPECT_EQ(popups().top()->controller.get(), favourites.get()) << "its own presented popup went first";
  favourites->dismissView();
  settle();
  EXPECT_EQ(popups().count(), 0u);
}

TEST_F(BaseControllers, ATableScreenWithoutOpenerClosesItsOwnPopup) {
  launch(ui::Device::pad());
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto table = std::make_shared<TableScreen>(env());
  // The table is marked as in a popup but has no rootViewController. With no opener, dismissView
  // removes the table's own popup, and its left item still gets the cancel caption.
  table->isInPopup = true;
  table->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>("x"));
  from.presentViewController(table);
  settle();
  EXPECT_EQ(table->navigationItem().leftBarButtonItem()->title(), text("apps.action.cancel"));
  table->dismissView();
  settle();
  EXPECT_EQ(popups().count(), 0u);
}

TEST_F(BaseControllers, KeyboardObserversHearUntilRemoved) {
  launch();
  auto table = std::make_shared<TableScreen>(env());
  int shown = 0, hidden = 0;
  // Both callbacks are registered with the shared notification center. After removal, the third
  // post reaches neither callback, so each counter stays at 1.
  table->setupKeyboardNotification([&](auto&) { ++shown; }, [&](auto&) { ++hidden; });
  auto& center = platform::NotificationCenter::shared();
  center.post(ui::Keyboard::WillShowNotification{});
  center.post(ui::Keyboard::WillHideNotification{});
  table->removeKeyboardNotification();
  center.post(ui::Keyboard::WillShowNotification{});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
}

// Content height of the table, height of the screen, and the popup height heightOfPopup should
// return.
struct HeightCase {
  double content;
  double screenHeight;
  double expected;
};

TEST(PopupHeight, FollowsTheMinimumAndTheScreen) {
  // The rows fix the order of the checks. The 358 minimum applies first, even on a screen only 300
  // high. Then comes the cap of screen height less 60 (768 - 60 = 708). Otherwise the result is
  // content plus 15, rounded up: 400.2 + 15 = 415.2 gives 416.
  const HeightCase cases[] = {
      {100, 768, 358},   // small content: the minimum
      {5000, 768, 708},  // very tall: the screen height less 60
      {400, 768, 415},   // in between: content plus 15
      {400.2, 768, 416}, // rounded up to a whole point
      {100, 300, 358},   // the minimum is tested first, even above the bound
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::BaseTableViewController::heightOfPopup({c.content, 0, 0, 0}, c.screenHeight), c.expected)
        << c.content << " in " << c.screenHeight;
  // The expected 415 matches 380 + 10 + 5 + 5 + 15, so here the other three values add to the
  // content height.
  EXPECT_EQ(app::BaseTableViewController::heightOfPopup({380, 10, 5, 5}, 768), 415);
}

TEST(RowSnapping, SnapsToWholeRows) {
  // Offsets snap to multiples of 44, rounding halves up. 110 is 2.5 rows and goes to 132, 100 is
  // about 2.27 rows and goes to 88, 21.9 stays at 0 and 22 goes to 44.
  const std::pair<double, double> cases[] = {{100, 88}, {110, 132}, {66, 88}, {88, 88}, {0, 0}, {21.9, 0}, {22, 44}};
  for (const auto& [offset, expected] : cases)
    EXPECT_EQ(app::BaseSelectionViewController::snappedContentOffsetY(offset), expected) << offset;
}

TEST_F(BaseControllers, PopupHeightsChangeOnTheTabletOnly) {
  launch(ui::Device::pad());
  auto table = std::make_shared<TableScreen>(env());
  table->view();
  // On the pad this resizes the table's own frame by the heightOfPopup rule: 100 gives the 358
  // minimum, and 5000 gives the 708 cap.
  table->updatePopupHeightWithTableView({100, 0, 0, 0}, 0);
  EXPECT_EQ(table->view()->frame().height(), 358);
  table->updatePopupHeightWithTableView({5000, 0, 0, 0}, 0);
  EXPECT_EQ(table->view()->frame().height(), 708);
  // After one driver step, updatePopupWithMinHeight brings the frame back to the 358 minimum.
  table->updatePopupWithMinHeight(0.2);
  settle();
  EXPECT_EQ(table->view()->frame().height(), 358);
}

TEST_F(BaseControllers, PopupHeightsDoNothingOnThePhone) {
  launch();
  auto table = std::make_shared<TableScreen>(env());
  table->view();
  // On the phone the table-based call leaves the 400 frame untouched, while updatePopupHeight
  // still sets the height directly to 500.
  table->updatePopupHeightWithTableView({5000, 0, 0, 0}, 0);
  EXPECT_EQ(table->view()->frame().height(), 400);
  table->updatePopupHeight(500);
  EXPECT_EQ(table->view()->frame().height(), 500);
}

// Mixing FullScreenPhotoBrowser into a Screen lets the navigation stack recognise the photo
// browser when it is on top.
class PhotoBrowser : public Screen, public app::FullScreenPhotoBrowser {
 public:
  using Screen::Screen;
};

TEST_F(BaseControllers, AStackTurnsOnlyWithThePhotoBrowserOnTop) {
  auto& delegate = launch();
  auto stack = std::make_shared<app::BaseNavigationController>(std::make_shared<Screen>(env()), *env());
  // The stack turns only while a photo browser is on top. Before that it is portrait-only and
  // refuses to autorotate. After the push it allows all orientations, and the app state's
  // shouldRotate follows. A stack built with no root screen stays portrait.
  EXPECT_FALSE(stack->shouldAutorotate());
  EXPECT_FALSE(delegate.state().shouldRotate());
  EXPECT_EQ(stack->supportedInterfaceOrientations(), app::OrientationMaskPortrait);
  EXPECT_TRUE(stack->shouldAutorotateToInterfaceOrientation(2));
  EXPECT_FALSE(stack->shouldAutorotateToInterfaceOrientation(3));
  stack->pushViewController(std::make_shared<PhotoBrowser>(env()), false);
  EXPECT_TRUE(stack->shouldAutorotate());
  EXPECT_TRUE(delegate.state().shouldRotate());
  EXPECT_EQ(stack->supportedInterfaceOrientations(), app::OrientationMaskAll);
  EXPECT_TRUE(stack->shouldAutorotateToInterfaceOrientation(4));
  EXPECT_EQ(std::make_shared<app::BaseNavigationController>(nullptr, *env())->supportedInterfaceOrientations(),
            app::OrientationMaskPortrait);
}

// A stack a screen makes takes its bar's look from the screen's environment, as the tab stacks do.
class StackBar : public BaseControllers, public ::testing::WithParamInterface<bool> {};

TEST_P(StackBar, HasTheAppsColoursAndIsWhiteOnTheTablet) {
  const bool pad = GetParam();
  launch(pad ? ui::Device::pad() : ui::Device::phone());
  auto& from = dynamic_cast<app::BaseViewController&>(home());
  auto stack = from.navigationController(std::make_shared<Screen>(env()), "SearchNavigationController", "/Search");
  stack->view();
  auto& theme = env()->theme();
  const auto& bar = stack->navigationBar();
  // The bar tint is white on a pad and the theme's navigation bar colour on a phone. In both cases
  // it matches the bar of the first tab's stack.
  EXPECT_EQ(bar.barTintColor(), pad ? ui::Color::white() : theme.navigationBarColor());
  EXPECT_EQ(bar.tintColor(), theme.secondaryBlueColor());
  auto* tab = dynamic_cast<ui::NavigationController*>(delegate_->tabBarViewController()->viewControllers()[0].get());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->navigationBar().barTintColor(), bar.barTintColor()) << "the tab stacks look alike";
}

// The lambda names the two runs Pad and Phone.
INSTANTIATE_TEST_SUITE_P(Devices, StackBar, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pad" : "Phone"; });

// The account shows on the member area's stack whichever tab asks: the launch tells the navigator which.
TEST_F(BaseControllers, TheLaunchTellsTheNavigatorTheMemberAreaStack) {
  auto& delegate = launch();
  auto* memberArea = delegate.screenEnvironment()->navigator().memberArea();
  ASSERT_NE(memberArea, nullptr);
  // The navigator's member-area stack is the very controller at the my-area tab index, compared by
  // pointer.
  EXPECT_EQ(memberArea, delegate.tabBarViewController()->viewControllers()[app::TabBarIndexMyArea].get());
}

}  // namespace
