// The status bar stays legible in every state of the shell: the clock's and the battery's colour against
// the pixels behind them, read from the snapshot a person would look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/shell/EmptyScreens.h"
#include "app/shell/TabBarViewController.h"
#include "platform/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBar.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

using shelltest::ShellTest;

struct Legibility {
  double clock = 0;
  double battery = 0;
};

ui::Color pixel(const ui::Image& image, double x, double y) {
  const double s = image.scale();
  return image.pixelAt(static_cast<int>(x * s), static_cast<int>(y * s)).withAlpha(1);
}

// The contrast of the darkest or lightest ink in a box (points) against the ground sampled beside it.
double inkContrast(const ui::Image& image, const ui::Rect& box, ui::Color ground) {
  const double s = image.scale();
  double best = 1;
  for (int y = static_cast<int>(box.minY() * s); y < static_cast<int>(box.maxY() * s); ++y)
    for (int x = static_cast<int>(box.minX() * s); x < static_cast<int>(box.maxX() * s); ++x)
      best = std::max(best, ui::contrastRatio(image.pixelAt(x, y).withAlpha(1), ground));
  return best;
}

Legibility legibility(ui::Window& window) {
  const auto image = window.snapshot();
  const double w = window.bounds().width();
  Legibility out;
  // The clock is centred in the 20-point strip; the ground just left of it has no glyph.
  out.clock = inkContrast(*image, {w / 2 - 16, 3, 32, 14}, pixel(*image, w / 2 - 30, 10));
  // The battery's filled middle against the ground left of it.
  out.battery = ui::contrastRatio(pixel(*image, w - 21, 10.5), pixel(*image, w - 45, 10));
  return out;
}

class StatusBarContrast : public ShellTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
 protected:
  // Brings the shell into the named state.
  void enter(const std::string& state) {
    if (state == "language-alert") {
      platform::DeviceInfo::setPreferredLanguages({"es-ES"});
      launch(device());
      ASSERT_NE(window_->visibleAlertView(), nullptr);
      return;
    }
    auto& delegate = launch(device());
    driver_->advance(1);
    ASSERT_TRUE(delegate.isDataInitialised());
    if (state == "insertion-tab") {
      auto& bar = delegate.tabBarViewController()->tabBar();
      driver_->tapAt(bar.convertRect(bar.rectForItem(1), nullptr).center());
      driver_->advance(1);
    } else if (state == "alert") {
      auto alert = std::make_shared<ui::AlertView>("Kivano", "Nachricht", "OK", std::vector<std::string>{});
      alert->show(window_);
      driver_->advance(1);
    } else if (state == "overlay") {
      window_->statusOverlay().show("Laden", ui::OverlayMask::Black);
      driver_->advance(0.5);
    } else if (state == "modal") {
      auto modal = std::make_shared<ui::NavigationController>(
          std::make_shared<app::EmptyScreenViewController>(env(), "apps.about"));
      delegate.tabBarViewController()->presentViewController(modal, false, {});
      driver_->advance(1);
    }
  }
  ui::Device device() const { return *ui::Device::named(std::get<0>(GetParam())); }
};

TEST_P(StatusBarContrast, TheClockAndTheBatteryStandOutFromWhatIsBehindThem) {
  const std::string state = std::get<1>(GetParam());
  enter(state);
  if (HasFatalFailure()) return;
  const auto name = std::string("status-bar-") + std::get<0>(GetParam()) + "-" + state;
  driver_->snapshot(name);
  const Legibility l = legibility(*window_);
  EXPECT_GE(l.clock, ui::Window::kStatusBarMinimumContrast) << name;
  EXPECT_GE(l.battery, ui::Window::kStatusBarMinimumContrast) << name;
  window_->statusOverlay().dismiss();
}

INSTANTIATE_TEST_SUITE_P(ShellStates, StatusBarContrast,
                         ::testing::Combine(::testing::Values("phone", "pad"),
                                            ::testing::Values("language-alert", "start", "insertion-tab",
                                                              "alert", "overlay", "modal")),
                         [](const auto& info) {
                           std::string n =
                               std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The strip picks its ink from the colours the window shows beneath it.
class StatusBarBackdrop : public ShellTest {};

TEST_F(StatusBarBackdrop, IsTheBarColourAndDimmingDarkensIt) {
  launch(ui::Device::phone());
  driver_->advance(1);
  const ui::Color bar = window_->statusBarBackdrop({160, 10});
  EXPECT_NEAR(bar.red, 248 / 255.0, 0.01) << bar.description();
  EXPECT_DOUBLE_EQ(bar.alpha, 1);
  window_->statusOverlay().show("Laden", ui::OverlayMask::Black);
  driver_->advance(0.5);
  EXPECT_LT(window_->statusBarBackdrop({160, 10}).red, bar.red);
  window_->statusOverlay().dismiss();
}

}  // namespace
