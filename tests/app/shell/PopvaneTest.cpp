/*
 * Tests PopvaneViewController, the popup controller that the navigator exposes, on a launched pad
 * app with the split view controller as presenter. Each test presents a plain controller of a
 * given size and advances the driver one step. It then checks frames, dimming alpha and the
 * window's popup stack. The Y position and full-screen settings stay on the shared popvane across
 * presentations, so the test that changes them sets them back before it ends.
 */
#include <gmock/gmock.h>

#include "app/shell/Navigator.h"
#include "app/shell/PopvaneViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/NotificationRecorder.h"

namespace {

using app::PopvaneViewController;

class Popups : public shelltest::ShellTest {
 protected:
  // Launching in SetUp makes every test here run on a pad, with the split view controller as the
  // presenter.
  void SetUp() override {
    ShellTest::SetUp();
    launch(ui::Device::pad());
    presenter_ = delegate_->splitViewController().get();
  }
  // A bare controller of the given size, with a white background so it is visible in snapshots.
  std::shared_ptr<ui::ViewController> popupOfSize(double w, double h) {
    auto c = std::make_shared<ui::ViewController>();
    c->view()->setFrame({0, 0, w, h});
    c->view()->setBackgroundColor(ui::Color::white());
    return c;
  }
  ui::PopupPresenter& popups() { return window_->popupPresenter(); }
  // The popups of the app's screen environment, as its screens reach them.
  PopvaneViewController& popvane() { return env()->navigator().popups(); }
  ui::ViewController* presenter_ = nullptr;
};

TEST_F(Popups, SlidesUpFromBelowToTwentyPointsAndABackgroundTapSlidesItDown) {
  auto popup = popupOfSize(400, 300);
  // The last argument makes the background clickable; the next test passes false, and then taps do
  // nothing.
  popvane().presentPopupViewController(*presenter_, popup, app::PopupSlideUpThrough, true);
  const auto* shown = popups().top();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->background->alpha(), 1) << "slides show the dimming at once";
  driver_->advance(1);
  // The pad screen is 1024 wide, so x = (1024 - 400) / 2 = 312, and the popup sits 20 points from
  // the top.
  EXPECT_EQ(popup->view()->frame(), (ui::Rect{312, 20, 400, 300}));
  EXPECT_EQ(window_->popupLayer().tag(), app::PopupSourceViewTag);
  EXPECT_EQ(popvane().settings().rootViewController.lock(), popup);
  // (100, 700) lies outside the popup, which spans x 312 to 712 and y 20 to 320, so the tap hits
  // the background.
  driver_->tapAt({100, 700});
  driver_->advance(1);
  EXPECT_EQ(popups().count(), 0u);
  EXPECT_EQ(popup->view()->superview(), nullptr);
  // Nothing keeps a dismissed popup: a log-in kept here held its screen environment for good.
  std::weak_ptr<ui::ViewController> gone = popup;
  popup.reset();
  EXPECT_TRUE(gone.expired());
}

TEST_F(Popups, WithoutAClickableBackgroundTapsDoNothing) {
  auto popup = popupOfSize(400, 300);
  popvane().presentPopupViewController(*presenter_, popup, app::PopupSlideUpThrough, false);
  driver_->advance(1);
  driver_->tapAt({100, 700});
  driver_->advance(1);
  EXPECT_EQ(popups().count(), 1u);
}

TEST_F(Popups, NotificationModePostsInsteadOfDismissingAndASlideOutEndsIt) {
  auto popup = popupOfSize(400, 300);
  popvane().presentPopupViewController(*presenter_, popup, app::PopupSlideUpThrough, true);
  // In notification mode a background tap posts a DismissNotification instead of dismissing, so
  // the popup stays. It leaves only on dismissPopupViewController, which with the
  // slide-up-and-back style also turns notification mode off.
  popvane().useNotificationForBackgroundDismiss(true);
  driver_->advance(1);
  testsupport::NotificationRecorder<PopvaneViewController::DismissNotification> dismissals(
      [&](auto callback) { return popvane().observeBackgroundDismiss(std::move(callback)); });
  driver_->tapAt({100, 700});
  driver_->advance(1);
  EXPECT_EQ(dismissals.count(), 1);
  EXPECT_EQ(popups().count(), 1u);
  popvane().dismissPopupViewController(*presenter_, app::PopupSlideUpAndBack);
  driver_->advance(1);
  EXPECT_EQ(popups().count(), 0u);
  EXPECT_FALSE(popups().notifiesOnBackgroundTap());
}

TEST_F(Popups, AFadeBringsTheDimmingToHalfAndFadesOut) {
  auto popup = popupOfSize(400, 300);
  popvane().presentPopupViewController(*presenter_, popup, app::PopupFade, true);
  driver_->advance(1);
  const auto* shown = popups().top();
  ASSERT_NE(shown, nullptr);
  // A fade dims the background to half alpha, whereas a slide sets it to 1 at once.
  EXPECT_EQ(shown->background->alpha(), 0.5);
  EXPECT_EQ(shown->dismissButton->tag(), 6);
  popvane().dismissPopupViewController(*presenter_, app::PopupFade);
  driver_->advance(1);
  EXPECT_EQ(popups().count(), 0u);
}

TEST_F(Popups, PositionAndFullScreenSettingsHoldForLaterPopups) {
  popvane().setYPositionForPopup(147);
  auto popup = popupOfSize(400, 300);
  popvane().presentPopupViewController(*presenter_, popup, app::PopupSlideUpThrough, true);
  driver_->advance(1);
  EXPECT_EQ(popup->view()->frame().y(), 147);
  // A popup placed at y 147 gets a clear background, with no dimming.
  EXPECT_EQ(popups().top()->background->backgroundColor(), ui::Color::clear()) << "no dimming at 147";
  popvane().dismissPopupViewController(*presenter_, app::PopupFade);
  driver_->advance(1);
  // The Y position is reset and full screen turned on before the next popup, since both settings
  // persist.
  popvane().resetYPositionForPopup();
  popvane().setFullScreen(true);
  auto full = popupOfSize(400, 300);
  popvane().presentPopupViewController(*presenter_, full, app::PopupSlideUpThrough, true);
  driver_->advance(1);
  testsupport::NotificationRecorder<PopvaneViewController::WillAnimateRotationNotification> rotations(
      [&](auto callback) { return window_->observeRotation(std::move(callback)); });
  popvane().willAnimateRotation(0.4);
  ASSERT_EQ(rotations.count(), 1);
  EXPECT_EQ(rotations.posted[0].duration, 0.4);
  // After the rotation call the full-screen popup fills the 1024 by 768 screen, starting at y 20.
  EXPECT_EQ(full->view()->frame(), (ui::Rect{0, 20, 1024, 768}));
  // Full screen is turned off again so the setting does not carry into later presentations.
  popvane().setFullScreen(false);
}

TEST_F(Popups, DismissingWithoutAPopupChangesNothing) {
  popvane().useNotificationForBackgroundDismiss(true);
  // With nothing shown, the dismissal leaves the popup count at zero but still ends notification
  // mode.
  popvane().dismissPopupViewController(*presenter_, app::PopupSlideUpAndBack);
  EXPECT_EQ(popups().count(), 0u);
  EXPECT_FALSE(popups().notifiesOnBackgroundTap()) << "a slide-out still ends notification mode";
}

}  // namespace
