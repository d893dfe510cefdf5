/*
 * Drives scroll views with the test driver's presses, moves, swipes, wheel notches and clock, and
 * checks their offsets, deceleration, scroll indicator and the delegate calls they make. Each test
 * places scroll views on a recorder screen through add, which wires them to one shared Recording,
 * then compares its count and its logged calls in order. slowDrag ends with a release that has no
 * speed, so outcomes that depend on a fling can be told apart from those that depend only on
 * distance.
 */
#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

using uitest::UiTest;

namespace {

// Counts what the scroll view tells, in order.
class Recording : public ui::ScrollViewDelegate {
 public:
  // didScroll is only counted; every other call is logged by name, with didEndDragging showing
  // whether deceleration follows.
  void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { events.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
    events.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ui::ScrollView&) override { events.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ui::ScrollView&) override { events.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
  void scrollViewDidScrollToTop(ui::ScrollView&) override { events.push_back("didScrollToTop"); }
  int scrolls = 0;
  std::vector<std::string> events;
};

class ScrollViews : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
    driver->runUntilIdle();
  }
  // Every scroll view added here reports to recording and is laid out before it is returned.
  std::shared_ptr<ui::ScrollView> add(ui::Rect frame, ui::Size content) {
    auto s = std::make_shared<ui::ScrollView>(frame);
    s->setContentSize(content);
    s->setBackgroundColor(ui::Color::white(0.9));
    s->setDelegate(&recording);
    screen->view()->addSubview(s);
    driver->runUntilIdle();
    return s;
  }
  // A drag with time passing between the moves, released without speed.
  void slowDrag(ui::Point from, double dx, double dy, int steps = 6) {
    driver->press(from);
    // Six moves 0.05 s apart cover dx and dy in equal parts, e.g. -120 in steps of -20; the 0.2 s
    // pause before release lets the speed die away.
    for (int i = 1; i <= steps; ++i) {
      driver->advance(0.05);
      driver->move({from.x + dx * i / steps, from.y + dy * i / steps});
    }
    driver->advance(0.2);
    driver->release({from.x + dx, from.y + dy});
    driver->runUntilIdle();
  }
  std::shared_ptr<uitest::Recorder> screen;
  Recording recording;
};

TEST_F(ScrollViews, DidScrollComesOnlyWhenTheOffsetChanges) {
  auto s = add({0, 20, 320, 400}, {320, 2000});
  // Offset 0 is where the view already is, so no didScroll comes.
  s->setContentOffset({0, 0});
  EXPECT_EQ(recording.scrolls, 0) << "already there";
  s->setContentOffset({0, 100});
  EXPECT_EQ(recording.scrolls, 1);
  s->setContentOffset({0, 100});
  // Repeats of 100, plain or animated, change nothing and are not counted.
  s->setContentOffset({0, 100}, true);
  EXPECT_EQ(recording.scrolls, 1);
  s->setContentOffset({0, 0});
  window().wheel({160, 200}, 0, -40);  // up at the top: nothing moves
  EXPECT_EQ(recording.scrolls, 2);
  window().wheel({160, 200}, 0, 40);
  EXPECT_EQ(recording.scrolls, 3);
  EXPECT_EQ(s->contentOffset().y, 40);
  // 5000 is clamped to 2000 - 400 = 1600; that move is the fourth didScroll.
  window().wheel({160, 200}, 0, 5000);  // clamped at the end
  EXPECT_EQ(s->contentOffset().y, 2000 - 400);
  // Already at 1600 this notch moves nothing, so the count stays at 4.
  window().wheel({160, 200}, 0, 40);
  EXPECT_EQ(recording.scrolls, 4);
}

TEST_F(ScrollViews, PagingViewsSnapToPages) {
  struct Case {
    const char* name;
    int startPage;
    double dx;
    bool fast;
    int expectedPage;
  };
  // Half a page is 160: a slow drag of 120 falls back to its page, one of 200 moves on, and a fast
  // swipe of only 80 still moves on; swipes beyond the first or last page stay put.
  const Case cases[] = {
      {"a fast short swipe goes on to the next page", 0, -80, true, 1},
      {"a slow drag under half a page falls back", 1, -120, false, 1},
      {"a slow drag over half a page moves on", 1, -200, false, 2},
      {"a fast swipe back goes to the previous page", 2, 80, true, 1},
      {"a swipe before the first page stays on it", 0, 120, true, 0},
      {"a swipe after the last page stays on it", 4, -120, true, 4},
  };
  auto s = add({0, 20, 320, 300}, {5 * 320, 300});
  s->setPagingEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s->setContentOffset({c.startPage * 320.0, 0});
    recording.events.clear();
    if (c.fast) driver->swipe(*s, c.dx, 0);
    else slowDrag({160, 170}, c.dx, 0);
    // One second lets any snapping motion finish before the offset is checked.
    driver->advance(1);
    EXPECT_EQ(s->contentOffset(), (ui::Point{c.expectedPage * 320.0, 0}));
    EXPECT_FALSE(s->isDecelerating());
    // The slow drag that falls back to its page is not checked for events.
    if (c.expectedPage != c.startPage || c.fast) {
      EXPECT_THAT(recording.events, testing::ElementsAre("willBeginDragging", "didEndDragging(decelerate)",
                                                         "willBeginDecelerating", "didEndDecelerating"));
    }
  }
  // The wheel pages one page a notch, with the same ending as a swipe.
  s->setContentOffset({320, 0});
  recording.events.clear();
  // A notch of 40 down on a sideways pager moves one page, 320 to 640, with no drag events.
  window().wheel({160, 170}, 0, 40);
  driver->advance(1);
  EXPECT_EQ(s->contentOffset(), (ui::Point{640, 0}));
  EXPECT_THAT(recording.events, testing::ElementsAre("willBeginDecelerating", "didEndDecelerating"));
}

TEST_F(ScrollViews, ReleasedDragsDecelerateAndSpringBackFromTheEdges) {
  // Content 5000 high in a 400 frame, so the offset runs from 0 to 4600.
  auto s = add({0, 20, 320, 400}, {320, 5000});
  driver->swipe(*s, 0, -200);
  const double carried = s->contentOffset().y;
  // The drag slop is used up before content moves, so after a 200-point swipe the offset still
  // exceeds 200 minus the slop.
  EXPECT_GT(carried, 200 - ui::ScrollView::kDragSlop) << "the content goes on after the finger lifts";
  EXPECT_LE(carried, 5000 - 400);
  EXPECT_TRUE(s->isDecelerating()) << "the end comes on the clock";
  EXPECT_TRUE(s->isShowingScrollIndicator());
  driver->advance(2);
  EXPECT_FALSE(s->isDecelerating());
  EXPECT_FALSE(s->isShowingScrollIndicator()) << "the indicator fades once the content rests";
  EXPECT_THAT(recording.events, testing::ElementsAre("willBeginDragging", "didEndDragging(decelerate)",
                                                     "willBeginDecelerating", "didEndDecelerating"));
  // Pulled beyond the top and let go slowly: back to the top.
  s->setContentOffset({0, 0});
  // Dragging 150 down from the top pulls the content past its top; released without speed, it
  // springs back to 0.
  slowDrag({160, 100}, 0, 150);
  driver->advance(1);
  EXPECT_EQ(s->contentOffset().y, 0);
  // Without bouncing the content never leaves its range.
  s->setBounces(false);
  driver->press({160, 100});
  driver->move({160, 200});
  driver->move({160, 260});
  EXPECT_EQ(s->contentOffset().y, 0);
  // The release ends the touch so the view is not left mid-drag.
  driver->release({160, 260});
  driver->advance(1);
}

TEST_F(ScrollViews, ADragThatStartsOnAButtonScrollsAndTheButtonStaysQuiet) {
  auto s = add({0, 20, 320, 400}, {320, 2000});
  auto button = std::make_shared<ui::Button>(ui::Rect{60, 100, 200, 60}, ui::ButtonType::System);
  button->setTitle("Tap");
  s->addSubview(button);
  int taps = 0;
  button->addTarget(ui::TouchUpInside, [&](ui::Control&) { ++taps; });
  // The swipe starts on the button, the scroll wins, and the button neither fires nor stays
  // highlighted.
  driver->swipe(*button, 0, -100);
  driver->advance(2);
  EXPECT_GT(s->contentOffset().y, 50);
  EXPECT_EQ(taps, 0);
  EXPECT_FALSE(button->isHighlighted());
  s->setContentOffset({0, 0});
  driver->tap(*button);
  EXPECT_EQ(taps, 1) << "a tap still reaches the button";
}

TEST_F(ScrollViews, ADragAlongAnAxisTheInnerViewCannotScrollMovesTheOuterOne) {
  // Outer pages sideways over three pages of 320; inner is as wide as its frame, so it can only
  // scroll vertically.
  auto outer = add({0, 20, 320, 400}, {3 * 320, 400});
  outer->setPagingEnabled(true);
  auto inner = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 320, 400});
  inner->setContentSize({320, 3000});
  outer->addSubview(inner);
  Recording innerRecording;
  inner->setDelegate(&innerRecording);
  // A sideways swipe on inner goes to outer, which snaps to page 1 at x 320, while inner never
  // reports a scroll.
  driver->swipe(*inner, -100, 0);
  driver->advance(1);
  EXPECT_EQ(outer->contentOffset(), (ui::Point{320, 0}));
  EXPECT_EQ(inner->contentOffset(), (ui::Point{0, 0}));
  EXPECT_EQ(innerRecording.scrolls, 0);
  outer->setContentOffset({0, 0});
  driver->swipe(*inner, 0, -100);
  driver->advance(2);
  EXPECT_GT(inner->contentOffset().y, 50);
  EXPECT_EQ(outer->contentOffset(), (ui::Point{0, 0})) << "a vertical drag stays with the inner view";
  // innerRecording is local, so inner is cut loose from it before it goes out of scope.
  inner->setDelegate(nullptr);
}

TEST_F(ScrollViews, InsetsWidenTheRangeAndScrollToTopHonoursTheFlag) {
  auto s = add({0, 20, 320, 400}, {320, 400});
  // Content exactly the frame's size, with insets of 20 on each side, gives horizontal offsets
  // from -20 to 20 and none vertically.
  s->setContentInset({0, 20, 0, 20});
  EXPECT_EQ(s->minimumContentOffset(), (ui::Point{-20, 0}));
  EXPECT_EQ(s->maximumContentOffset(), (ui::Point{20, 0}));
  EXPECT_TRUE(s->canScrollHorizontally()) << "a one-page pager still moves by its insets";
  EXPECT_FALSE(s->canScrollVertically());

  s->setContentInset({});
  s->setContentSize({320, 3000});
  s->setContentOffset({0, 900});
  s->setScrollsToTop(false);
  // With the flag off, scrollToTop refuses and returns false.
  EXPECT_FALSE(s->scrollToTop());
  s->setScrollsToTop(true);
  // A tap on the status bar goes to the one scroll view that takes it; with two, to neither.
  auto other = std::make_shared<ui::ScrollView>(ui::Rect{0, 420, 320, 100});
  other->setContentSize({320, 500});
  screen->view()->addSubview(other);
  driver->tapAt({160, 10});
  driver->advance(1);
  EXPECT_EQ(s->contentOffset().y, 900);
  other->setScrollsToTop(false);
  recording.events.clear();
  driver->tapAt({160, 10});
  driver->advance(1);
  // With other opted out, the tap scrolls s to 0 with an animation, ending in
  // didEndScrollingAnimation and then didScrollToTop.
  EXPECT_EQ(s->contentOffset().y, 0);
  EXPECT_THAT(recording.events, testing::ElementsAre("didEndScrollingAnimation", "didScrollToTop"));

  // Bands down the content, held mid-drag so the indicator shows.
  for (int i = 0; i < 30; ++i) {
    // Thirty bands of 100 fill the 3000-point content in alternating colours, so the snapshot
    // shows where the content stands.
    auto band = std::make_shared<ui::View>(ui::Rect{0, i * 100.0, 320, 100});
    band->setBackgroundColor(i % 2 ? ui::Color::rgb(200, 220, 250) : ui::Color::white());
    s->addSubview(band);
  }
  s->setContentOffset({0, 950});
  // Pressed and moved 50 up without release, the view is mid-drag and shows its indicator for the
  // snapshot.
  driver->press({160, 300});
  driver->move({160, 280});
  driver->move({160, 250});
  EXPECT_TRUE(s->isShowingScrollIndicator());
  driver->snapshot("scrollview-phone");
  // Releasing and advancing two seconds lets the drag and any motion after it finish.
  driver->release({160, 250});
  driver->advance(2);
}

}  // namespace
