/*
 * Tests controls and views through a Button at 100,100, 44 points square, in the root screen's
 * view. Each test drives touches in window coordinates through `driver` and reads `taps`, which
 * counts TouchUpInside actions. They cover per-state title fallback, hit testing, which view a
 * touch goes to, gesture recognizers, bounds origin and autoresizing.
 */
#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

using uitest::UiTest;

namespace {

class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
    button = std::make_shared<ui::Button>(ui::Rect{100, 100, 44, 44});
    // The target captures `this`, so every test reads the same `taps` counter, which starts at
    // zero.
    button->addTarget(ui::TouchUpInside, [this](ui::Control&) { ++taps; });
    screen->view()->addSubview(button);
  }
  std::shared_ptr<uitest::Recorder> screen;
  std::shared_ptr<ui::Button> button;
  int taps = 0;
};

TEST_F(Controls, ATitleForTheNormalStateOnlyShowsInEveryState) {
  button->setTitle("OK");
  button->setTitleColor(ui::Color::black());
  EXPECT_EQ(button->title(ui::StateHighlighted), "OK");
  EXPECT_EQ(button->title(ui::StateSelected | ui::StateHighlighted), "OK");
  EXPECT_EQ(button->title(ui::StateDisabled), "OK");
  // Converting the bounds to the window (nullptr) gives 100...144, whose centre is {122, 122}.
  driver->press(button->convertRect(button->bounds(), nullptr).center());
  EXPECT_TRUE(button->isHighlighted());
  EXPECT_EQ(button->displayedTitle(), "OK") << "the highlighted state falls back to the normal title";
  driver->release(button->convertRect(button->bounds(), nullptr).center());
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(taps, 1);
}

// Fallback order: an exact state title, else the selected title, else the normal one.
TEST_F(Controls, StateValuesFallBackSelectedThenNormal) {
  button->setTitle("normal");
  button->setTitle("selected", ui::StateSelected);
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "selected");
  button->setHighlighted(true);
  // No title is set yet for Selected|Highlighted, so the selected one shows.
  EXPECT_EQ(button->currentTitle(), "selected") << "highlighted while selected uses the selected title";
  button->setTitle("both", ui::StateSelected | ui::StateHighlighted);
  EXPECT_EQ(button->currentTitle(), "both");
}

// One hit-test case; `insets` change the area that counts as inside the button.
struct HitCase {
  const char* name;
  ui::EdgeInsets insets;
  ui::Point tap;  // window coordinates; the button spans 100...144
  int expectedTaps;
};

TEST_F(Controls, TapsCountWherePointInsideSays) {
  // Insets of -10 grow the area to 90...154, so x 150 hits. Cutting 30 from one side takes the tap
  // at 135 out of the area, though it is inside the frame.
  const HitCase cases[] = {
      {"centre", {}, {122, 122}, 1},
      {"just outside on the right", {}, {150, 122}, 0},
      {"outside but within enlarged insets", {-10, -10, -10, -10}, {150, 122}, 1},
      {"inside but cut away by positive insets", {0, 0, 0, 30}, {135, 122}, 0},
  };
  for (const auto& c : cases) {
    // Reset per case, since `taps` accumulates across the loop.
    taps = 0;
    button->setHitTestInsets(c.insets);
    driver->tapAt(c.tap);
    EXPECT_EQ(taps, c.expectedTaps) << c.name;
  }
}

TEST_F(Controls, HiddenDisabledOrTransparentButtonsGetNoAction) {
  int behind = 0;
  auto under = std::make_shared<ui::Button>(ui::Rect{90, 90, 64, 64});
  under->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++behind; });
  // `under` spans 90...154 behind the button, so any touch the button lets through lands on it;
  // `behind` keeps counting across the four steps.
  screen->view()->insertSubviewBelow(under, button.get());
  const ui::Point centre{122, 122};

  button->setEnabled(false);
  driver->tapAt(centre);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(behind, 0) << "a disabled control swallows the touch";
  button->setEnabled(true);

  button->setHidden(true);
  driver->tapAt(centre);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(behind, 1) << "a hidden control is not hit at all";
  button->setHidden(false);

  button->setAlpha(0);
  driver->tapAt(centre);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(behind, 2);
  button->setAlpha(1);

  button->setUserInteractionEnabled(false);
  driver->tapAt(centre);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(behind, 3);
}

// Moving to x 200 leaves the button, which clears the highlight. Lifting there fires
// TouchUpOutside only.
TEST_F(Controls, DraggingOutBeforeLiftingIsNoTap) {
  int outside = 0;
  button->addTarget(ui::TouchUpOutside, [&](ui::Control&) { ++outside; });
  driver->press({122, 122});
  driver->move({200, 122});
  EXPECT_FALSE(button->isHighlighted());
  driver->release({200, 122});
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(outside, 1);
}

TEST_F(Controls, TapRecognizerFiresOnViewsButLeavesControlsAlone) {
  int recognized = 0;
  auto panel = std::make_shared<ui::View>(ui::Rect{0, 200, 320, 200});
  panel->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([&](ui::TapGestureRecognizer& r) {
    ++recognized;
    // The tap at {50, 250} is {50, 50} in the panel, whose origin is 0,200.
    EXPECT_EQ(r.locationIn(r.view()), (ui::Point{50, 50}));
  }));
  auto inner = std::make_shared<ui::Button>(ui::Rect{200, 20, 60, 40});
  inner->addTarget(ui::TouchUpInside, [this](ui::Control&) { ++taps; });
  panel->addSubview(inner);
  screen->view()->addSubview(panel);

  driver->tapAt({50, 250});
  EXPECT_EQ(recognized, 1);
  // The inner button sits at 200...260 by 220...260 in the window, so this tap lands on it.
  driver->tapAt({230, 240});
  EXPECT_EQ(recognized, 1) << "a tap on a control is the control's";
  EXPECT_EQ(taps, 1);
  driver->press({50, 250});
  driver->move({90, 250});
  driver->release({90, 250});
  EXPECT_EQ(recognized, 1) << "a drag is no tap";
}

// Before the shift the row lies at 150...190 in the scroller, below the tap at scroller y 20.
// After it, that tap is at content y 160, inside the row. The row's origin is then 300 + 150 - 140
// = 310 in the window.
TEST_F(Controls, HitTestPicksTheFrontMostSubviewAndHonoursBoundsOrigin) {
  auto scroller = std::make_shared<ui::View>(ui::Rect{0, 300, 320, 100});
  auto row = std::make_shared<ui::Button>(ui::Rect{0, 150, 320, 40});
  int rowTaps = 0;
  row->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++rowTaps; });
  scroller->addSubview(row);
  screen->view()->addSubview(scroller);
  driver->tapAt({160, 320});
  EXPECT_EQ(rowTaps, 0);
  scroller->setBoundsOrigin({0, 140});  // the row now shows at 10...50 inside the scroller
  driver->tapAt({160, 320});
  EXPECT_EQ(rowTaps, 1);
  EXPECT_EQ(row->convertPoint({0, 0}, nullptr), (ui::Point{0, 310}));
}

// Records the touches it gets, in its own coordinates.
class TouchPad : public ui::View {
 public:
  using ui::View::View;
  // Phase letter ('b', 'm' or 'e') paired with the touch location in the pad's own coordinates.
  std::vector<std::pair<char, ui::Point>> seen;
  void touchesBegan(const ui::Touch& t) override { seen.push_back({'b', t.locationIn(this)}); }
  void touchesMoved(const ui::Touch& t) override { seen.push_back({'m', t.locationIn(this)}); }
  void touchesEnded(const ui::Touch& t) override { seen.push_back({'e', t.locationIn(this)}); }
};

TEST_F(Controls, SwipeDeliversMovesToTheViewWhereTheTouchBegan) {
  auto pad = std::make_shared<TouchPad>(ui::Rect{0, 300, 200, 100});
  screen->view()->addSubview(pad);
  // The swipe starts at the pad's centre {100, 50} and moves 160, -40 in four steps of 40, -10.
  // That gives one begin, moves at 140, 180, 220 and 260, and an end at {260, 10}: six entries.
  driver->swipe(*pad, 160, -40, 4);  // ends outside the pad: the moves still go to it
  ASSERT_EQ(pad->seen.size(), 6u);
  EXPECT_EQ(pad->seen.front(), (std::pair<char, ui::Point>{'b', {100, 50}}));
  EXPECT_EQ(pad->seen[2], (std::pair<char, ui::Point>{'m', {180, 30}}));
  EXPECT_EQ(pad->seen.back(), (std::pair<char, ui::Point>{'e', {260, 10}}));
}

TEST_F(Controls, AutoresizingFollowsTheSuperview) {
  auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
  auto fill = std::make_shared<ui::View>(ui::Rect{10, 10, 80, 80});
  fill->setAutoresizingMask(ui::FlexibleSize);
  auto corner = std::make_shared<ui::View>(ui::Rect{80, 80, 10, 10});
  corner->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
  auto centred = std::make_shared<ui::View>(ui::Rect{40, 40, 20, 20});
  centred->setAutoresizingMask(ui::FlexibleMargins);
  parent->addSubview(fill);
  parent->addSubview(corner);
  parent->addSubview(centred);
  // Growth is 100 wide and 200 high. Flexible size adds it all to fill's size. Flexible left and
  // top margins move the corner by all of it. Flexible margins split it evenly between equal
  // margins: x 40 + 50 = 90 and y 40 + 100 = 140.
  parent->setFrame({0, 0, 200, 300});
  EXPECT_EQ(fill->frame(), (ui::Rect{10, 10, 180, 280}));
  EXPECT_EQ(corner->frame(), (ui::Rect{180, 280, 10, 10}));
  EXPECT_EQ(centred->frame(), (ui::Rect{90, 140, 20, 20}));
}

}  // namespace
