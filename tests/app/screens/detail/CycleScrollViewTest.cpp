/*
 * Tests the cyclic gallery scroller, which lays out three page views (previous, current and next,
 * wrapping round the page count) and rests on the middle one. FakePages serves views tagged with
 * their index, a stand-by view tagged -1, and images only for the indexes in `cached`, and it
 * records each index asked for. Reports records the pages reported as selected or scrolled. Those
 * pages are one-based, while currentIndex() is zero-based. Tests build with make(), call place()
 * only when touches or snapshots are needed, and read the screen order from shown().
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "app/screens/detail/gallery/CycleScrollView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/screen/ScreenTest.h"

namespace {

using app::CycleScrollView;

// The scroller's frame size. A resting offset of kWidth means the middle one of the three views
// shows.
constexpr double kWidth = 300;
constexpr double kHeight = 200;
// The tag of a stand-by view; page views carry their index as tag.
constexpr int kStandbyTag = -1;

// Pages numbered by their index; the content of the indexes in `cached` is at hand.
class FakePages : public app::CycleScrollViewDataSource {
 public:
  // With answersCache false, the scroller is told there are no cached images to ask for.
  explicit FakePages(int pages, bool answersCache = false) : pages(pages), answersCache(answersCache) {}

  ui::ViewPtr viewForIndex(std::int32_t index) override {
    // Records every request in order, so jump tests can check which three views were built.
    asked.push_back(index);
    auto view = std::make_shared<ui::View>();
    view->setTag(index);
    return view;
  }
  ui::ViewPtr viewDefault() override {
    auto view = std::make_shared<ui::View>();
    view->setTag(kStandbyTag);
    return view;
  }
  std::int32_t totalPageForScrollView(CycleScrollView&) override { return pages; }
  bool answersCachedImageAtIndex() const override { return answersCache; }
  ui::ImagePtr cachedImageAtIndex(std::int32_t index) override {
    // Returns a 1x1 white image for cached indexes and nullptr otherwise; only whether one is
    // returned matters.
    return cached.count(index) ? ui::Image::filled(ui::Color::white(), {1, 1}) : nullptr;
  }

  int pages;
  bool answersCache;
  std::set<int> cached;
  std::vector<int> asked;
};

class Reports : public app::CycleScrollViewDelegate {
 public:
  void cycleScrollViewDidSelectImageView(CycleScrollView&, std::int32_t page) override { selected.push_back(page); }
  void cycleScrollViewDidScrollImageView(CycleScrollView&, std::int32_t page) override { scrolled.push_back(page); }
  std::vector<int> selected, scrolled;
};

class CycleScroller : public screentest::ScreenTest {
 protected:
  std::shared_ptr<CycleScrollView> make(std::shared_ptr<FakePages> pages, double width = kWidth) {
    pages_ = std::move(pages);
    reports_ = std::make_shared<Reports>();
    // Placed at (10, 80) with the given width, running horizontally so the pages lie side by side.
    auto scroller = std::make_shared<CycleScrollView>(ui::Rect{10, 80, width, kHeight}, app::CycleDirectionHorizontal);
    // The delegate is set before the data source, so any report made when the data source loads
    // reaches reports_.
    scroller->setDelegate(reports_);
    scroller->setDataSource(pages_);
    return scroller;
  }
  // The scroller on screen, for touches and snapshots.
  void place(const std::shared_ptr<CycleScrollView>& scroller) {
    auto host = std::make_shared<ui::ViewController>();
    host->view()->setBackgroundColor(ui::Color::white());
    host->view()->addSubview(scroller);
    show(host);
  }
  // The tags of the page views from left to right.
  static std::vector<int> shown(CycleScrollView& scroller) {
    auto views = scroller.scrollView().subviews();
    // Sorts by left edge, so the tags read in screen order whatever the subview order is.
    std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
    std::vector<int> tags;
    for (const auto& view : views) tags.push_back(view->tag());
    return tags;
  }
  void swipe(CycleScrollView& scroller, double dx) {
    driver().swipe(scroller, dx, 0);
    driver().advance(1);
    settle();
  }

  std::shared_ptr<FakePages> pages_;
  std::shared_ptr<Reports> reports_;
};

struct TripleCase {
  // current is one-based, and shown lists the expected tags from left to right.
  int pages, current;
  std::vector<int> shown;
};

class PageTriples : public CycleScroller, public ::testing::WithParamInterface<TripleCase> {};

TEST_P(PageTriples, ThePreviousCurrentAndNextPageWrapAround) {
  const auto& c = GetParam();
  auto scroller = make(std::make_shared<FakePages>(c.pages));
  // A new scroller starts on page 1, so only later pages need a jump, to current - 1.
  if (c.current > 1) scroller->scrollToIndex(c.current - 1, false);
  EXPECT_EQ(scroller->currentIndex(), c.current - 1);
  EXPECT_EQ(shown(*scroller), c.shown);
  const auto& triple = scroller->curIndexs();
  // The triple matches the tags shown. Five pages at page 5 give 3, 4, 0, and two pages show page
  // 1 on both sides of page 0.
  if (c.pages >= 2) {
    EXPECT_EQ((std::vector<int>{triple[0], triple[1], triple[2]}), c.shown);
    EXPECT_EQ(scroller->scrollView().contentOffset(), (ui::Point{kWidth, 0})) << "rests on the middle page";
    EXPECT_TRUE(scroller->scrollView().isPagingEnabled());
  } else {
    // A single page keeps the triple at 0 and shows one view with paging off.
    EXPECT_EQ((std::vector<int>{triple[0], triple[1], triple[2]}), (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(scroller->scrollView().isPagingEnabled()) << "one page does not scroll";
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTriples,
                         ::testing::Values(TripleCase{1, 1, {0}}, TripleCase{2, 1, {1, 0, 1}}, TripleCase{5, 1, {4, 0, 1}},
                                           TripleCase{5, 5, {3, 4, 0}}));

TEST_F(CycleScroller, SwipingRightFromTheFirstPageShowsTheLastAndLeftComesBack) {
  auto scroller = make(std::make_shared<FakePages>(5));
  place(scroller);
  // A rightward swipe from index 0 wraps to index 4, reported as page 5, then rebuilds the triple
  // and centres the offset again.
  swipe(*scroller, 200);
  EXPECT_EQ(scroller->currentIndex(), 4);
  EXPECT_EQ(shown(*scroller), (std::vector<int>{3, 4, 0}));
  EXPECT_EQ(scroller->scrollView().contentOffset(), (ui::Point{kWidth, 0})) << "back on the middle page";
  ASSERT_FALSE(reports_->scrolled.empty());
  EXPECT_EQ(reports_->scrolled.back(), 5);
  swipe(*scroller, -200);
  EXPECT_EQ(scroller->currentIndex(), 0);
  EXPECT_EQ(shown(*scroller), (std::vector<int>{4, 0, 1}));
  EXPECT_EQ(reports_->scrolled.back(), 1);
}

struct JumpCase {
  const char* name;
  int pages, index;
  std::vector<int> asked;  // the page views asked for by the jump
  std::vector<int> told;   // the pages reported by the jump
};

class Jumps : public CycleScroller, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, ScrollToIndexMakesThePageCurrentWithinThePageCount) {
  const auto& c = GetParam();
  auto scroller = make(std::make_shared<FakePages>(c.pages));
  // Clears what make() recorded, so only the jump's own requests and reports are compared.
  pages_->asked.clear();
  reports_->scrolled.clear();
  scroller->scrollToIndex(c.index, false);
  EXPECT_EQ(pages_->asked, c.asked);
  ASSERT_FALSE(c.told.empty() && !reports_->scrolled.empty()) << "a jump that does nothing reports nothing";
  if (!c.told.empty()) {
    EXPECT_EQ(reports_->scrolled.back(), c.told.back());
    EXPECT_EQ(scroller->currentIndex(), c.told.back() - 1);
  }
}

// Index 7 of 5 wraps to 2 (7 mod 5), asks for views 1, 2 and 3, and reports page 3; index 5 wraps
// to 0. A negative index, or fewer than two pages, asks for nothing and reports nothing.
INSTANTIATE_TEST_SUITE_P(Indexes, Jumps,
                         ::testing::Values(JumpCase{"Inside", 5, 3, {2, 3, 4}, {4}},
                                           JumpCase{"PastTheEndWraps", 5, 7, {1, 2, 3}, {3}},
                                           JumpCase{"ExactlyTheCountWrapsToTheFirst", 5, 5, {4, 0, 1}, {1}},
                                           JumpCase{"Negative", 5, -1, {}, {}},
                                           JumpCase{"OnePage", 1, 0, {}, {}},
                                           JumpCase{"NoPages", 0, 0, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CycleScroller, WithoutPagesTheStandbyViewFillsThePagerAndATapReportsPageOne) {
  auto scroller = make(std::make_shared<FakePages>(0));
  place(scroller);
  // With zero pages, one stand-by view fills the scroller's full bounds.
  EXPECT_EQ(shown(*scroller), (std::vector<int>{kStandbyTag}));
  EXPECT_EQ(scroller->scrollView().subviews().front()->frame(), (ui::Rect{0, 0, kWidth, kHeight}));
  EXPECT_EQ(scroller->scrollView().contentInset(), (ui::EdgeInsets{0, 20, 0, 20})) << "can be pulled by 20 points";
  EXPECT_FALSE(scroller->scrollView().isPagingEnabled());
  // A tap still reports page 1, even though no page exists.
  driver().tap(*scroller);
  EXPECT_EQ(reports_->selected, (std::vector<int>{1}));
  // A swipe neither pages nor reports, and the offset returns to 0.
  swipe(*scroller, -200);
  EXPECT_EQ(scroller->currentIndex(), 0) << "no paging";
  EXPECT_EQ(scroller->scrollView().contentOffset(), (ui::Point{0, 0})) << "springs back into place";
  EXPECT_TRUE(reports_->scrolled.empty()) << "a pager without pages reports no scrolling";
}

TEST_F(CycleScroller, WithTwoPagesTheRightHandPageWaitsForItsContent) {
  auto scroller = make(std::make_shared<FakePages>(2, true));
  // Two pages with a cache to consult: the right-hand copy of page 1 stays stand-by until index 1
  // is cached and reloadData fills it.
  EXPECT_EQ(shown(*scroller), (std::vector<int>{1, 0, kStandbyTag}));
  pages_->cached.insert(1);
  scroller->reloadData();
  EXPECT_EQ(shown(*scroller), (std::vector<int>{1, 0, 1}));
  place(scroller);
  // At index 1 the left neighbour is built from its view, while the right-hand one waits as
  // stand-by because index 0 is not cached.
  swipe(*scroller, -200);
  EXPECT_EQ(scroller->currentIndex(), 1);
  EXPECT_EQ(shown(*scroller), (std::vector<int>{0, 1, kStandbyTag})) << "index 0 is not at hand";
  swipe(*scroller, -200);
  EXPECT_EQ(scroller->currentIndex(), 0) << "swiping on shows the first page again";
}

TEST_F(CycleScroller, ATapReportsTheCurrentPage) {
  auto scroller = make(std::make_shared<FakePages>(5));
  place(scroller);
  // Index 2 is the third page, so the tap reports 3.
  scroller->scrollToIndex(2, false);
  driver().tap(*scroller);
  EXPECT_EQ(reports_->selected, (std::vector<int>{3}));
}

TEST_F(CycleScroller, ANullDataSourceIsIgnoredAndAReloadWithFewerPagesReturnsToPageOne) {
  auto scroller = make(std::make_shared<FakePages>(5));
  scroller->scrollToIndex(3, false);
  // An empty data source is refused: pages_ stays and nothing is reloaded.
  scroller->setDataSource({});
  EXPECT_EQ(scroller->dataSource(), pages_) << "the old data source stays";
  EXPECT_EQ(scroller->currentIndex(), 3) << "nothing was reloaded";
  pages_->pages = 4;
  scroller->reloadData();
  EXPECT_EQ(scroller->currentIndex(), 3) << "page 4 still exists";
  // Shrinking to 4 pages keeps index 3. Shrinking to 3 leaves index 3 out of range, so the
  // scroller returns to index 0 and shows 2, 0, 1.
  pages_->pages = 3;
  scroller->reloadData();
  EXPECT_EQ(scroller->currentIndex(), 0);
  EXPECT_EQ(shown(*scroller), (std::vector<int>{2, 0, 1}));
}

TEST_F(CycleScroller, APagerWithoutWidthChangesNoPageUntilItGetsOne) {
  // At width 0 no offset may change the page or report. Once a real frame is set, the three views
  // lay out kWidth wide each, the content is 3 * kWidth, and the scroller rests at kWidth.
  auto scroller = make(std::make_shared<FakePages>(3), 0);
  EXPECT_EQ(scroller->currentIndex(), 0) << "every offset of a pager 0 wide would look like a page change";
  EXPECT_EQ(reports_->scrolled, std::vector<int>{});
  scroller->setFrame({10, 80, kWidth, kHeight});
  EXPECT_EQ(scroller->currentIndex(), 0);
  EXPECT_EQ(shown(*scroller), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(scroller->scrollView().subviews().back()->frame().width(), kWidth);
  EXPECT_EQ(scroller->scrollView().contentOffset(), (ui::Point{kWidth, 0}));
  EXPECT_EQ(scroller->scrollView().contentSize(), (ui::Size{3 * kWidth, kHeight}));
}

}  // namespace
