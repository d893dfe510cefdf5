/*
 * Tests how the window presents popups, alerts, action sheets and its status overlay, using
 * recorder controllers whose appearance events take() reads. Popups run on the pad device under a
 * recorded root; each test presents, advances the driver by the presenter's duration, then checks
 * the order of appearance events, frames, dimming alpha, the dismiss button's tag and the order of
 * the popup stack. Alerts check button indexes, callbacks, the queue of directly shown alerts and
 * that touches below are blocked; Overlay checks the overlay's timer, its masks and that a new
 * message restarts the timer.
 */
#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/StatusOverlay.h"
#include "tests/support/NotificationRecorder.h"

using testing::ElementsAre;
using testing::IsEmpty;
using uitest::UiTest;

namespace {

class Popups : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    useDevice(ui::Device::pad());
    window().setRootViewController(recorder("Root"));
    // Drops the root's own appearance events so later expectations see only the popups'.
    take();
  }
  // Only the size is set; the presenter decides where the popup lies.
  std::shared_ptr<uitest::Recorder> popup(const std::string& name, ui::Size size) {
    auto p = recorder(name);
    p->view()->setFrame({{0, 0}, size});
    return p;
  }
  ui::PopupPresenter& presenter() { return window().popupPresenter(); }
};

TEST_F(Popups, SlidesInToTwentyPointsBelowTheTopCentred) {
  auto p = popup("P", {400, 300});
  take();
  presenter().present(p, ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = true});
  EXPECT_THAT(take(), ElementsAre("P.willAppear"));
  driver->advance(ui::PopupPresenter::kDuration);
  EXPECT_THAT(take(), ElementsAre("P.didAppear"));
  // x = (1024 - 400) / 2 = 312 centres the popup on the pad's width; y is 20.
  EXPECT_EQ(p->view()->convertRect(p->view()->bounds(), nullptr), (ui::Rect{312, 20, 400, 300}));
  ASSERT_NE(presenter().top(), nullptr);
  // Slide animations show the dimming at full alpha at once; the fade test below expects 0.5.
  EXPECT_EQ(presenter().top()->background->alpha(), 1) << "slides show the dimming at once";
  EXPECT_EQ(presenter().top()->dismissButton->tag(), 4);
  driver->snapshot("popup-pad");
}

TEST_F(Popups, ABackgroundTapSlidesThePopupOutThroughTheBottom) {
  auto p = popup("P", {400, 300});
  presenter().present(p, ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = true});
  driver->advance(1);
  take();
  // (50, 700) lies outside the popup's 312..712 by 20..320 rect, so it hits the dimmed background.
  driver->tapAt({50, 700});
  EXPECT_THAT(take(), ElementsAre("P.willDisappear"));
  // 768 is the pad screen's height, so the popup's end frame lies just below the bottom.
  EXPECT_EQ(p->view()->frame().y(), 768) << "animations are off in tests: the end frame holds at once";
  driver->advance(ui::PopupPresenter::kDuration);
  EXPECT_THAT(take(), ElementsAre("P.didDisappear"));
  EXPECT_EQ(presenter().count(), 0u);
  EXPECT_EQ(p->view()->superview(), nullptr);
}

TEST_F(Popups, BackgroundTapsDoNothingUnlessClickable) {
  // With backgroundDismisses false a background tap leaves the popup in place.
  presenter().present(popup("P", {400, 300}), ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = false});
  driver->advance(1);
  driver->tapAt({50, 700});
  driver->advance(1);
  EXPECT_EQ(presenter().count(), 1u);
}

TEST_F(Popups, NotificationModePostsInsteadOfDismissingAndEndsWithASlideOut) {
  // The recorder subscribes through observeBackgroundDismiss and counts each notification.
  testsupport::NotificationRecorder<ui::PopupPresenter::DismissNotification> dismissals(
      [&](auto callback) { return presenter().observeBackgroundDismiss(std::move(callback)); });
  presenter().present(popup("P", {400, 300}), ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = true});
  // Turned on after present; from then on a background tap posts instead of dismissing.
  presenter().setNotifiesOnBackgroundTap(true);
  driver->advance(1);
  driver->tapAt({50, 700});
  driver->advance(1);
  EXPECT_EQ(dismissals.count(), 1);
  EXPECT_EQ(presenter().count(), 1u) << "the observer closes the popup itself";
  presenter().dismissTop(ui::PopupAnimation::SlideUpAndBack);
  driver->advance(1);
  EXPECT_EQ(presenter().count(), 0u);
  // Dismissing the popup also turns notification mode off.
  EXPECT_FALSE(presenter().notifiesOnBackgroundTap());
}

TEST_F(Popups, FadeInDimsToHalfAndFadesOut) {
  auto p = popup("P", {320, 200});
  presenter().present(p, ui::PopupAnimation::Fade, {.backgroundDismisses = true});
  driver->advance(1);
  EXPECT_EQ(presenter().top()->background->alpha(), 0.5);
  EXPECT_EQ(presenter().top()->dismissButton->tag(), 6);
  driver->tapAt({10, 700});
  driver->advance(1);
  EXPECT_EQ(presenter().count(), 0u);
}

TEST_F(Popups, StackedPopupsAreDismissedTopFirstAndEachRemovesItsOwn) {
  auto lower = popup("Lower", {400, 500});
  auto upper = popup("Upper", {320, 300});
  presenter().present(lower, ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = true});
  presenter().present(upper, ui::PopupAnimation::SlideUpThrough, {.backgroundDismisses = true});
  driver->advance(1);
  take();
  // The upper popup's dimmed background covers the lower popup too, so the tap reaches only the
  // upper one.
  driver->tapAt({10, 700});  // the upper popup's background covers the lower one
  driver->advance(1);
  EXPECT_THAT(take(), ElementsAre("Upper.willDisappear", "Upper.didDisappear"));
  ASSERT_EQ(presenter().count(), 1u);
  EXPECT_EQ(presenter().top()->controller, lower);

  // Presented again without options; the lower one is then dismissed by pointer, not from the top.
  presenter().present(upper, ui::PopupAnimation::SlideUpThrough);
  driver->advance(1);
  take();
  presenter().dismiss(lower.get(), ui::PopupAnimation::SlideUpAndBack);
  driver->advance(1);
  EXPECT_THAT(take(), ElementsAre("Lower.willDisappear", "Lower.didDisappear"));
  ASSERT_EQ(presenter().count(), 1u);
  EXPECT_EQ(presenter().top()->controller, upper) << "dismissing the lower popup leaves the upper one";
}

TEST_F(Popups, DismissingWithoutAPopupChangesNothing) {
  presenter().setNotifiesOnBackgroundTap(true);
  bool done = false;
  // With nothing presented the completion still runs at once and notification mode is turned off.
  presenter().dismissTop(ui::PopupAnimation::SlideUpAndBack, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(presenter().notifiesOnBackgroundTap());
}

class Alerts : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window().setRootViewController(recorder("Root"));
  }
  // The base controllers' rule: show only while no alert is on screen.
  static bool showIfNone(ui::Window& w, std::shared_ptr<ui::AlertView> alert) {
    if (w.visibleAlertView()) return false;
    alert->show(&w);
    return true;
  }
};

TEST_F(Alerts, TappingButtonICallsBackWithI) {
  // The cancel title takes index 0 and the other titles follow from 1, so "Vielleicht" is button
  // 2.
  auto alert = std::make_shared<ui::AlertView>("Title", "Message", "Abbrechen", std::vector<std::string>{"Ja", "Vielleicht"});
  std::vector<int> clicked, dismissed;
  alert->onClicked = [&](ui::AlertView&, int i) { clicked.push_back(i); };
  alert->onDismissed = [&](ui::AlertView&, int i) { dismissed.push_back(i); };
  alert->show();
  driver->runUntilIdle();
  EXPECT_EQ(window().visibleAlertView(), alert.get());
  EXPECT_EQ(ui::testing::Driver::find<ui::AlertView>(window().rootView()), alert.get());
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Abbrechen");
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "Vielleicht");
  driver->snapshot("alert-phone");
  ASSERT_TRUE(driver->tapAlertButton(2));
  EXPECT_THAT(clicked, ElementsAre(2));
  EXPECT_THAT(dismissed, ElementsAre(2));
  EXPECT_EQ(window().visibleAlertView(), nullptr);
  // Once the alert is gone there is no button to tap, so tapAlertButton returns false.
  EXPECT_FALSE(driver->tapAlertButton(0));
}

TEST_F(Alerts, ASecondAlertFromABaseControllerIsDroppedWhileOneShows) {
  auto first = std::make_shared<ui::AlertView>("First", "", "OK");
  auto second = std::make_shared<ui::AlertView>("Second", "", "OK");
  EXPECT_TRUE(showIfNone(window(), first));
  EXPECT_FALSE(showIfNone(window(), second));
  driver->tapAlertButton(0);
  EXPECT_EQ(window().visibleAlertView(), nullptr) << "the dropped alert never shows";
}

TEST_F(Alerts, AlertsShownDirectlyWaitTheirTurn) {
  auto first = std::make_shared<ui::AlertView>("First", "", "OK");
  // An empty cancel title gives no cancel button, so cancelButtonIndex is -1 and "Fine" is button
  // 0.
  auto second = std::make_shared<ui::AlertView>("Second", "", "", std::vector<std::string>{"Fine"});
  first->show();
  second->show();
  EXPECT_EQ(window().visibleAlertView(), first.get());
  // The second alert waits hidden until the first is dismissed.
  EXPECT_FALSE(second->isVisible());
  driver->tapAlertButton(0);
  EXPECT_EQ(window().visibleAlertView(), second.get());
  EXPECT_EQ(second->cancelButtonIndex(), -1);
  int clicked = -1;
  second->onClicked = [&](ui::AlertView&, int i) { clicked = i; };
  driver->tapAlertButton(0);
  EXPECT_EQ(clicked, 0);
}

TEST_F(Alerts, TheAlertBlocksTouchesToTheScreenBelow) {
  int taps = 0;
  auto b = std::make_shared<ui::Button>(ui::Rect{0, 400, 320, 100});
  b->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++taps; });
  window().rootViewController()->view()->addSubview(b);
  std::make_shared<ui::AlertView>("Blocked", "", "OK")->show();
  // (160, 450) lies inside the button's 400..500 rows, yet the alert keeps the tap from it.
  driver->tapAt({160, 450});
  EXPECT_EQ(taps, 0);
}

TEST_F(Alerts, ActionSheetNumbersOthersThenCancelLast) {
  // Other titles are numbered first and the cancel title last, so "Cancel" is index 2.
  auto sheet = std::make_shared<ui::ActionSheet>("", "Cancel", "", std::vector<std::string>{"Gallery", "Camera"});
  int clicked = -1;
  sheet->onClicked = [&](ui::ActionSheet&, int i) { clicked = i; };
  sheet->showInView(*window().rootViewController()->view());
  driver->runUntilIdle();
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "Gallery");
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  driver->snapshot("action-sheet-phone");
  driver->tap(*sheet->buttonAtIndex(1));
  driver->advance(1);
  EXPECT_EQ(clicked, 1);
  // After the tap and the dismissal time the sheet is removed from its superview.
  EXPECT_EQ(sheet->superview(), nullptr);
}

class Overlay : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window().setRootViewController(recorder("Root"));
  }
};

TEST_F(Overlay, ErrorHidesItselfAfterItsDurationAndProgressStays) {
  auto& hud = window().statusOverlay();
  hud.setBackgroundColor(ui::Color::black());
  hud.setForegroundColor(ui::Color::white());
  hud.showError("Keine Internetverbindung");
  EXPECT_EQ(hud.kind(), ui::StatusOverlay::Kind::Error);
  driver->snapshot("overlay-error-phone");
  // The error stays for a duration worked out from its message; advancing 0.05 short of it keeps
  // it visible and 0.05 past it hides it.
  const double d = ui::StatusOverlay::displayDuration("Keine Internetverbindung");
  driver->advance(d - 0.05);
  EXPECT_TRUE(hud.isVisible());
  driver->advance(0.1);
  EXPECT_FALSE(hud.isVisible());

  hud.show("Laden...", ui::OverlayMask::Black);
  // A progress message has no timer and stays until dismissed.
  driver->advance(30);
  EXPECT_TRUE(hud.isVisible());
  hud.dismiss();
  EXPECT_FALSE(hud.isVisible());
}

TEST_F(Overlay, MasksDecideWhetherTouchesGetThrough) {
  int taps = 0;
  // The button spans rows 450..550, so (160, 500) hits it when nothing blocks the tap.
  auto b = std::make_shared<ui::Button>(ui::Rect{0, 450, 320, 100});
  b->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++taps; });
  window().rootViewController()->view()->addSubview(b);
  auto& hud = window().statusOverlay();
  hud.show("", ui::OverlayMask::None);
  driver->tapAt({160, 500});
  EXPECT_EQ(taps, 1);
  // The Clear mask takes the tap, so the count stays at 1.
  hud.show("apps.loading", ui::OverlayMask::Clear);
  driver->tapAt({160, 500});
  EXPECT_EQ(taps, 1);
  hud.dismiss();
}

TEST_F(Overlay, ANewMessageRestartsTheTimer) {
  auto& hud = window().statusOverlay();
  hud.showSuccess("Gespeichert");
  driver->advance(1.4);
  // The error comes 1.4 seconds after the success message; 0.2 seconds later the first message's
  // timer has not hidden it.
  hud.showError("Fehler");
  driver->advance(0.2);
  EXPECT_EQ(hud.kind(), ui::StatusOverlay::Kind::Error) << "the first message's timer must not hide the second";
}

}  // namespace
