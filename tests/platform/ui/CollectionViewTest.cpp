/*
 * Tests a collection view laid out by a flow layout: where items, headers and footers go for given
 * sizes, spacing and insets, paging, a footer that triggers loading more, selection, and batch
 * updates checked against the data source. Tile and Caption are the cell and the supplementary
 * view that add() registers under "Tile", "Header" and "Footer". Items serves as both data source
 * and delegate. It answers counts and sizes from its public fields, which tests change between
 * updates, and it records selections, footer requests and displays, and paging ends. The
 * Collections fixture roots a recorder screen in the window, and add() builds, registers, connects
 * and shows one collection view, which it keeps in cv for TearDown to detach.
 */
#include <gmock/gmock.h>

#include "UiTestSupport.h"
#include "platform/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

using testing::ElementsAre;
using uitest::UiTest;

namespace {

// A cell whose label fills it with centred text, on a white background, with a light blue view
// shown while it is selected.
class Tile : public ui::CollectionViewCell {
 public:
  Tile() {
    label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::system(13));
    label->setTextAlignment(ui::TextAlignment::Center);
    contentView().addSubview(label);
    setBackgroundColor(ui::Color::white());
    auto selected = std::make_shared<ui::View>();
    selected->setBackgroundColor(ui::Color::rgb(200, 225, 255));
    setSelectedBackgroundView(selected);
  }
  // The label is placed after the base layout and spans the cell's whole size from the origin of
  // its content view.
  void layoutSubviews() override {
    ui::CollectionViewCell::layoutSubviews();
    label->setFrame({{0, 0}, frame().size});
  }
  std::shared_ptr<ui::Label> label;
};

class Caption : public ui::CollectionReusableView {
 public:
  Caption() {
    label = std::make_shared<ui::Label>();
    label->setFont(ui::Font::system(14, ui::FontWeight::Medium));
    addSubview(label);
  }
  // The label leaves 10 points on each side and takes the full height.
  void layoutSubviews() override { label->setFrame({10, 0, frame().width() - 20, frame().height()}); }
  std::shared_ptr<ui::Label> label;
};

// Items in sections; the layout questions answered from fields; records what the collection reports.
class Items : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  explicit Items(std::vector<int> counts) : counts(std::move(counts)) {}
  int numberOfSections(ui::CollectionView&) override { return static_cast<int>(counts.size()); }
  // Counts are read from the public field at each call, so a test changes counts before an update
  // to model what the data source holds at that moment.
  int numberOfItems(ui::CollectionView&, int section) override { return counts[static_cast<size_t>(section)]; }
  ui::CollectionViewCellPtr cellForItem(ui::CollectionView& cv, ui::IndexPath ip) override {
    // The cast holds because add() registers "Tile" with a factory that makes Tile objects.
    auto cell = std::static_pointer_cast<Tile>(cv.dequeueReusableCell("Tile", ip));
    // Each tile shows "section.item", for example "1.3" for item 3 of section 1.
    cell->label->setText(std::to_string(ip.section) + "." + std::to_string(ip.item()));
    return cell;
  }
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& cv,
                                                                          const std::string& kind,
                                                                          ui::IndexPath ip) override {
    const bool header = kind == ui::CollectionView::kElementKindSectionHeader;
    auto view = std::static_pointer_cast<Caption>(cv.dequeueReusableSupplementaryView(kind, header ? "Header" : "Footer", ip));
    // Headers read "Seite" and the 1-based section number. Each footer request is recorded with
    // its section, and the load-more test counts requests this way.
    view->label->setText(header ? "Seite " + std::to_string(ip.section + 1) : "Weitere Inserate laden");
    if (!header) footerRequests.push_back(ip.section);
    return view;
  }
  ui::Size sizeForItem(ui::CollectionView& cv, ui::FlowLayout& l, ui::IndexPath ip) override {
    // Without an itemSize function the base class answers, and cases that leave itemSize unset get
    // the layout's fixed item size.
    return itemSize ? itemSize(ip) : ui::CollectionViewDelegate::sizeForItem(cv, l, ip);
  }
  ui::Size referenceSizeForFooter(ui::CollectionView&, ui::FlowLayout&, int section) override {
    // Only the last section gets a footer, of size lastFooter; earlier sections get a zero size.
    return section + 1 == static_cast<int>(counts.size()) ? lastFooter : ui::Size{};
  }
  void willDisplaySupplementaryView(ui::CollectionView&, ui::CollectionReusableView&, const std::string& kind,
                                    ui::IndexPath ip) override {
    if (kind == ui::CollectionView::kElementKindSectionFooter) footerShows.push_back(ip.section);
  }
  void didSelectItem(ui::CollectionView&, ui::IndexPath ip) override { events.push_back("select " + ip.toString()); }
  void didDeselectItem(ui::CollectionView&, ui::IndexPath ip) override { events.push_back("deselect " + ip.toString()); }
  // The page index is the horizontal offset divided by 320, the page width of the pager in these
  // tests.
  void scrollViewDidEndDecelerating(ui::ScrollView& s) override { pagesEnded.push_back(s.contentOffset().x / 320); }

  std::vector<int> counts;
  std::function<ui::Size(ui::IndexPath)> itemSize;
  ui::Size lastFooter;
  std::vector<int> footerRequests, footerShows;
  std::vector<std::string> events;
  std::vector<double> pagesEnded;
};

class Collections : public UiTest {
 protected:
  // The screen is installed and settled first, so its own callbacks are finished before a test
  // adds a collection view.
  void SetUp() override {
    UiTest::SetUp();
    screen = recorder("Screen");
    window().setRootViewController(screen);
    driver->runUntilIdle();
  }
  void TearDown() override {
    // Items objects live in the test bodies, which have ended by now; detaching keeps cv from
    // pointing at them.
    if (cv) {
      cv->setDataSource(nullptr);
      cv->setDelegate(nullptr);
    }
    UiTest::TearDown();
  }
  std::shared_ptr<ui::CollectionView> add(Items& items, ui::Rect frame, std::shared_ptr<ui::FlowLayout> layout) {
    cv = std::make_shared<ui::CollectionView>(frame, std::move(layout));
    cv->setBackgroundColor(ui::Color::rgb(235, 235, 235));
    // The factory counts the tiles it builds, so a test can check that cells are reused rather
    // than built for every item.
    cv->registerCell("Tile", [this] {
      ++made;
      return std::make_shared<Tile>();
    });
    cv->registerSupplementaryView(ui::CollectionView::kElementKindSectionHeader, "Header",
                                  [] { return std::make_shared<Caption>(); });
    cv->registerSupplementaryView(ui::CollectionView::kElementKindSectionFooter, "Footer",
                                  [] { return std::make_shared<Caption>(); });
    cv->setDataSource(&items);
    cv->setDelegate(&items);
    screen->view()->addSubview(cv);
    // Running until idle lets the view lay out and build its visible cells before the test probes
    // it.
    driver->runUntilIdle();
    return cv;
  }
  std::shared_ptr<uitest::Recorder> screen;
  std::shared_ptr<ui::CollectionView> cv;
  int made = 0;
};

TEST_F(Collections, FlowLayoutPlacesItemsBySizesSpacingAndInsets) {
  struct Case {
    const char* name;
    ui::ScrollDirection direction;
    ui::Size viewSize;
    ui::Size item;
    double lineSpacing, itemSpacing;
    ui::EdgeInsets inset;
    ui::Size header, footer;
    std::vector<int> counts;
    ui::IndexPath probe;
    ui::Rect expected;
    ui::Size content;
  };
  // First case traced: the 300 points between the insets fit two 100-wide items but not three (3 ×
  // 100 + 2 × 10 = 320). The full line is spread, so item 1 sits at 320 - 10 - 100 = 210. Five
  // items make three lines: 10 + 3 × 50 + 2 × 10 + 10 = 190. The fifth case spreads a column the
  // same way: two 90-high items fill 200, so item 3 starts at y 200 - 90 = 110.
  const Case cases[] = {
      {"two a line, the full line spread edge to edge", ui::ScrollDirection::Vertical, {320, 400}, {100, 50}, 10, 10,
       {10, 10, 10, 10}, {}, {}, {5}, {0, 1}, {210, 10, 100, 50}, {320, 190}},
      {"the last line keeps the minimum spacing", ui::ScrollDirection::Vertical, {320, 400}, {90, 50}, 10, 10,
       {10, 10, 10, 10}, {}, {}, {5}, {0, 4}, {110, 70, 90, 50}, {320, 130}},
      {"one result a line under the first page's header", ui::ScrollDirection::Vertical, {320, 400}, {304, 81}, 10, 10,
       {0, 10, 0, 10}, {320, 84}, {320, 106}, {20, 5}, {1, 2}, {10, 84 + 20 * 81 + 19 * 10 + 84 + 2 * 91, 304, 81},
       {320, 2 * 84 + 25 * 81 + 19 * 10 + 4 * 10 + 106}},
      {"a horizontal pager, one item a page", ui::ScrollDirection::Horizontal, {320, 455}, {320, 455}, 0, 0, {}, {}, {},
       {7}, {0, 3}, {960, 0, 320, 455}, {7 * 320, 455}},
      {"a horizontal strip fills columns top to bottom", ui::ScrollDirection::Horizontal, {320, 200}, {80, 90}, 5, 10,
       {0, 10, 0, 10}, {30, 200}, {}, {5}, {0, 3}, {30 + 10 + 80 + 5, 110, 80, 90}, {30 + 10 + 3 * 80 + 2 * 5 + 10, 200}},
      {"an empty section still takes its insets and header", ui::ScrollDirection::Vertical, {320, 400}, {50, 50}, 10, 10,
       {5, 0, 7, 0}, {320, 20}, {}, {0, 1}, {1, 0}, {0, 20 + 12 + 20 + 5, 50, 50}, {320, 20 + 12 + 20 + 5 + 50 + 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = std::make_shared<ui::FlowLayout>();
    layout->setScrollDirection(c.direction);
    layout->setItemSize(c.item);
    layout->setMinimumLineSpacing(c.lineSpacing);
    layout->setMinimumInteritemSpacing(c.itemSpacing);
    layout->setSectionInset(c.inset);
    layout->setHeaderReferenceSize(c.header);
    Items items(c.counts);
    items.lastFooter = c.footer;
    // The footer follows the last section only (the loading footer of a result list).
    add(items, {{0, 20}, c.viewSize}, layout);
    // In the third case item (1, 2) lies below section 0's header, its 20 lines with 19 gaps,
    // section 1's header and two lines of 81 plus 10. Section 0 gets no footer, and the last
    // section's footer ends the content. In the sixth case, the empty section still adds its
    // 20-point header and its 5 + 7 points of insets.
    auto a = cv->layoutAttributesForItem(c.probe);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frame, c.expected);
    EXPECT_EQ(cv->contentSize(), c.content);
    // Each case's view is taken out and detached before the next case builds another.
    cv->removeFromSuperview();
    cv->setDataSource(nullptr);
    cv->setDelegate(nullptr);
  }
}

TEST_F(Collections, APagingCollectionShowsOnlyItsNeighboursAndSnapsToItems) {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setItemSize({320, 455});
  layout->setMinimumLineSpacing(0);
  layout->setMinimumInteritemSpacing(0);
  Items items({21});
  add(items, {0, 64, 320, 455}, layout);
  cv->setPagingEnabled(true);
  EXPECT_THAT(cv->indexPathsForVisibleItems(), ElementsAre(ui::IndexPath{0, 0}));
  // A 90-point swipe to the left moves exactly one page and no further.
  driver->swipe(*cv, -90, 0);
  EXPECT_THAT(cv->indexPathsForVisibleItems(), ElementsAre(ui::IndexPath{0, 1})) << "a page, not more";
  driver->advance(1);
  // When deceleration ends, the delegate reports offset 320 as page 1.
  EXPECT_THAT(items.pagesEnded, ElementsAre(1));
  cv->scrollToItem({0, 20}, ui::ScrollPositionCenteredHorizontally, false);
  // Centring item 20 on 320-wide pages gives offset 6400, the left edge of that page.
  EXPECT_EQ(cv->contentOffset().x, 20 * 320);
  // Across twenty-one items and the scrolling, no more than three tiles were built, so cells were
  // reused.
  EXPECT_LE(made, 3);

  platform::LogCapture capture;
  // An item past the end, or one in a missing section, is logged and ignored, so the offset stays
  // on item 20.
  cv->scrollToItem({0, 21}, ui::ScrollPositionCenteredHorizontally, false);
  cv->scrollToItem({1, 0}, ui::ScrollPositionLeft, true);
  EXPECT_EQ(cv->contentOffset().x, 20 * 320);
  EXPECT_TRUE(capture.contains("CollectionView: scrollToItem: item (0, 21) does not exist; not scrolling"));
  EXPECT_TRUE(capture.contains("item (1, 0) does not exist"));
}

TEST_F(Collections, TheLoadMoreFooterIsAskedForOncePerAppearance) {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setItemSize({304, 81});
  layout->setSectionInset({0, 10, 0, 10});
  layout->setHeaderReferenceSize({320, 36});
  Items items({20, 20});
  items.lastFooter = {320, 106};
  add(items, {0, 64, 320, 455}, layout);
  EXPECT_TRUE(items.footerShows.empty());
  // end is the largest vertical offset: the content height minus the 455-point view height.
  const double end = cv->contentSize().height - 455;
  // Fifty points before the end, the 106-point footer of the last section already enters the view
  // and is requested and displayed once.
  cv->setContentOffset({0, end - 50});
  EXPECT_THAT(items.footerShows, ElementsAre(1));
  EXPECT_THAT(items.footerRequests, ElementsAre(1));
  cv->setContentOffset({0, end});
  // Scrolling further while the footer stays visible does not count as a new display.
  EXPECT_THAT(items.footerShows, ElementsAre(1));
  cv->setContentOffset({0, 0});
  // Leaving the end and coming back displays the footer again.
  cv->setContentOffset({0, end});
  EXPECT_THAT(items.footerShows, ElementsAre(1, 1));
  // The next page arrives: the footer moves down, out of view, and shows again at the new end.
  items.counts.push_back(20);
  // The added section takes the footer, so section 1 loses its own, and the new footer lies out of
  // view until the view is scrolled to it.
  cv->reloadData();
  EXPECT_THAT(items.footerShows, ElementsAre(1, 1)) << "section 1 has no footer any more";
  cv->setContentOffset({0, cv->contentSize().height - 455});
  EXPECT_THAT(items.footerShows, ElementsAre(1, 1, 2));
  EXPECT_THAT(items.footerRequests, ElementsAre(1, 1, 2));
  // A failed fetch reloads with the footer still in view: that is a new appearance, which retries.
  cv->reloadData();
  EXPECT_THAT(items.footerShows, ElementsAre(1, 1, 2, 2));
}

TEST_F(Collections, SelectionAndUpdatesWithAConsistencyCheck) {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setItemSize({100, 100});
  layout->setSectionInset({10, 5, 10, 5});
  layout->setMinimumInteritemSpacing(5);
  Items items({12});
  add(items, {0, 20, 320, 548}, layout);
  // tapItem selects (0, 4). Tapping the cell for (0, 5) then deselects the previous item before
  // selecting the new one, since only one item stays selected.
  EXPECT_TRUE(driver->tapItem(*cv, {0, 4}));
  driver->tap(*cv->cellForItem({0, 5}));
  EXPECT_THAT(items.events, ElementsAre("select (0, 4)", "deselect (0, 4)", "select (0, 5)"));
  EXPECT_TRUE(cv->cellForItem({0, 5})->isSelected());
  items.events.clear();
  // A programmatic selection replaces the current one without any delegate callback and, with
  // ScrollPositionNone, without scrolling.
  cv->selectItem(ui::IndexPath{0, 11}, false, ui::ScrollPositionNone);
  EXPECT_EQ(cv->contentOffset().y, 0) << "selection without scrolling";
  EXPECT_FALSE(cv->cellForItem({0, 5})->isSelected());
  EXPECT_TRUE(items.events.empty());

  platform::LogCapture capture;
  // A favourite removed on the server but still counted by the list.
  cv->deleteItems({{0, 2}});
  EXPECT_TRUE(capture.contains(
      "CollectionView: deleteItems: the data source has 12 items in section 0 where 11 were expected; reloading everything"));
  EXPECT_EQ(cv->numberOfItems(0), 12);
  // An index the list no longer has.
  cv->deleteItems({{0, 40}});
  // An index past the end is logged the same way and also reloads everything.
  EXPECT_TRUE(capture.contains("CollectionView: deleteItems: item (0, 40) does not exist; reloading everything"));
  // A consistent removal keeps the selection on its item, one place earlier.
  items.counts = {11};
  // With the counts now matching, deleting item 2 moves the selected item 11 to index 10.
  cv->deleteItems({{0, 2}});
  EXPECT_EQ(cv->indexPathForSelectedItem(), (ui::IndexPath{0, 10}));
  EXPECT_EQ(cv->numberOfItems(0), 11);
  items.counts = {12};
  cv->reloadItems({{0, 0}});
  // Reloading one item while the count has grown to 12 fails the same check and reloads
  // everything.
  EXPECT_TRUE(capture.contains("reloadItems: the data source has 12 items in section 0 where 11 were expected"));
  EXPECT_EQ(cv->numberOfItems(0), 12);
  items.counts = {13};
  cv->insertItems({{0, 0}});
  // The selection survived the full reload at (0, 10), and inserting at the front moves it to (0,
  // 11).
  EXPECT_EQ(cv->indexPathForSelectedItem(), (ui::IndexPath{0, 11}));
}

// Redrawing cells (a selection, a favourite's star) places the other items again only when a reloaded
// item's size changed: the delegate is asked about the reloaded items alone, and nothing moves.
TEST_F(Collections, ReloadingItemsPlacesTheOthersAgainOnlyWhenASizeChanged) {
  Items items({200});
  int asked = 0;
  double third = 50;
  items.itemSize = [&](ui::IndexPath ip) {
    ++asked;
    // Only item 3's height depends on third; every other item is 300 by 50.
    return ui::Size{300, ip.item() == 3 ? third : 50};
  };
  auto layout = std::make_shared<ui::FlowLayout>();
  // With zero line spacing each 300-wide item takes its own line, so while sizes are unchanged
  // item n's top is n × 50.
  layout->setMinimumLineSpacing(0);
  add(items, {0, 0, 320, 480}, layout);
  const auto tenth = cv->layoutAttributesForItem({0, 10});
  ASSERT_TRUE(tenth);
  asked = 0;
  // The sizes are unchanged, so only the two reloaded items are asked and item 10 stays where it
  // was.
  cv->reloadItems({{0, 3}, {0, 4}});
  EXPECT_EQ(asked, 2) << "only the reloaded items' sizes are asked for";
  EXPECT_EQ(cv->layoutAttributesForItem({0, 10})->frame, tenth->frame);
  EXPECT_TRUE(cv->cellForItem({0, 3}));

  third = 80;
  asked = 0;
  cv->reloadItems({{0, 3}});
  // Item 3 grows from 50 to 80, so every item is placed again and those after it move down by 30.
  // The content height becomes 199 × 50 + 80 = 10030.
  EXPECT_GE(asked, 200) << "a changed size places every item again";
  EXPECT_EQ(cv->layoutAttributesForItem({0, 3})->frame.height(), 80);
  EXPECT_EQ(cv->layoutAttributesForItem({0, 10})->frame.minY(), tenth->frame.minY() + 30);
  EXPECT_EQ(cv->contentSize().height, 199 * 50 + 80);
}

TEST_F(Collections, CollectionSnapshot) {
  auto layout = std::make_shared<ui::FlowLayout>();
  layout->setItemSize({96, 72});
  layout->setSectionInset({8, 8, 8, 8});
  layout->setMinimumInteritemSpacing(8);
  layout->setMinimumLineSpacing(8);
  layout->setHeaderReferenceSize({320, 30});
  Items items({7, 5});
  items.lastFooter = {320, 44};
  // The first item of section 1 is 200 wide, unlike the others, so the snapshot includes an item
  // of a different size.
  items.itemSize = [](ui::IndexPath ip) { return ip.section == 1 && ip.item() == 0 ? ui::Size{200, 72} : ui::Size{96, 72}; };
  add(items, {0, 20, 320, 548}, layout);
  // Item 4 is selected without scrolling, so the snapshot shows its selected background.
  cv->selectItem(ui::IndexPath{0, 4}, false, ui::ScrollPositionNone);
  driver->snapshot("collection-phone");
}

}  // namespace
