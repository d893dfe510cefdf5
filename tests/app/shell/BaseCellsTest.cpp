/*
 * Checks the shell's base cells, selection list, table view and views inside a shell the fixture
 * launches before each test. Two small subclasses serve the tests: one counts its buildUI and
 * setUI calls, the other is a search cell with no overrides. Compile-time asserts fix which bases
 * stay abstract. The tests cover data refresh, accessory placement, themed nib-loaded cells with a
 * snapshot, checkmark toggling, scroll-offset snapping, reload completion and which theme a cell
 * keeps.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <type_traits>

#include "app/shell/BaseCollectionViewCell.h"
#include "app/shell/BaseSelectionViewController.h"
#include "app/shell/BaseTableViewCell.h"
#include "app/shell/BaseView.h"
#include "app/shell/CustomSearchCell.h"
#include "app/shell/DUTableView.h"
#include "app/shell/ExternalLinkCell.h"
#include "app/shell/KeyValueCell.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivanoTheme.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

// A cell that builds nothing of its own cannot be made: buildUI is abstract in the base.
class WithoutBuild : public app::BaseTableViewCell {
  using BaseTableViewCell::BaseTableViewCell;
};
// Checked at compile time, so a base that stops declaring buildUI pure breaks the build, not a
// test run.
static_assert(std::is_abstract_v<WithoutBuild>);
static_assert(std::is_abstract_v<app::BaseTableViewCell>);
// A search cell needs neither step.
class PlainSearchCell : public app::CustomSearchCell {
 public:
  using CustomSearchCell::CustomSearchCell;
};
static_assert(!std::is_abstract_v<PlainSearchCell>);

class CountingCell : public app::BaseTableViewCell {
 public:
  using BaseTableViewCell::BaseTableViewCell;
  // Counters let tests see how often the base calls each hook.
  void buildUI() override { ++builds; }
  void setUI() override { ++fills; }
  int builds = 0, fills = 0;
};

class Cells : public shelltest::ShellTest {
 protected:
  // Base setup runs first, then launch(), so env() and the window are ready in every test.
  void SetUp() override {
    ShellTest::SetUp();
    launch();
  }
};

TEST_F(Cells, SettingTheSameDataTwiceRefreshesTwice) {
  auto cell = std::make_shared<CountingCell>(env()->theme());
  cell->construct();
  // construct() must call buildUI exactly once.
  EXPECT_EQ(cell->builds, 1);
  auto value = std::make_shared<int>(5);
  cell->setData(value);
  cell->setData(value);
  // Setting the same shared_ptr again still refreshes: setUI runs on every setData, with no check
  // for equal data.
  EXPECT_EQ(cell->fills, 2);
  // data() hands back a std::any, so the cast must name the exact stored type,
  // std::shared_ptr<int>.
  EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(cell->data()), value);
}

TEST_F(Cells, ASearchCellMovesItsAccessorySixPointsRight) {
  auto plain = std::make_shared<ui::TableViewCell>();
  auto cell = std::make_shared<PlainSearchCell>(env()->theme());
  // Both cells get the same frame, accessory and layout, so any later gap in accessory x comes
  // only from the search cell's construct().
  for (ui::TableViewCell* c : {plain.get(), static_cast<ui::TableViewCell*>(cell.get())}) {
    c->setFrame({0, 0, 320, 44});
    auto mark = std::make_shared<ui::View>(ui::Rect{0, 0, 14, 14});
    c->setAccessoryView(mark);
    c->layoutIfNeeded();
  }
  cell->construct();
  // With equal layout, the 6-point difference is all the search cell's own shift.
  EXPECT_EQ(cell->accessoryView()->frame().x(), plain->accessoryView()->frame().x() + 6);
}

TEST_F(Cells, KeyValueAndLinkCellsTakeTheThemesLook) {
  auto& theme = env()->theme();
  app::KeyValueCell::registerNib(theme);
  // Only after registerNib has the registry a nib under nameOfCell() to load the cell from.
  auto pair = ui::NibRegistry::shared().loadFirst<app::KeyValueCell>(app::KeyValueCell::nameOfCell());
  ASSERT_NE(pair, nullptr);
  pair->setTitle("Price", "CHF 12.-");
  EXPECT_EQ(pair->lblTitle.lock()->text(), "Price");
  EXPECT_EQ(pair->lblValue.lock()->text(), "CHF 12.-");
  // Title and value take different theme colours, main and secondary.
  EXPECT_EQ(pair->lblTitle.lock()->textColor(), theme.mainTextColor());
  EXPECT_EQ(pair->lblValue.lock()->textColor(), theme.secondaryTextColor());
  EXPECT_EQ(pair->selectionStyle(), ui::TableViewCellSelectionStyle::None);

  app::ExternalLinkCell::registerNib(theme);
  auto link = ui::NibRegistry::shared().loadFirst<app::ExternalLinkCell>(app::ExternalLinkCell::nameOfCell());
  ASSERT_NE(link, nullptr);
  link->setTitleForCell("Terms of use");
  EXPECT_EQ(link->textLabel()->text(), "Terms of use");
  EXPECT_EQ(link->textLabel()->textColor(), theme.secondaryBlueColor());
  // The link cell's accessory must be an image view holding an image, not a plain accessory type.
  auto* mark = dynamic_cast<ui::ImageView*>(link->accessoryView().get());
  ASSERT_NE(mark, nullptr);
  EXPECT_NE(mark->image(), nullptr);

  auto screen = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 88});
  pair->setFrame({0, 0, 320, 44});
  link->setFrame({0, 44, 320, 44});
  screen->addSubview(pair);
  screen->addSubview(link);
  // The screen is put into the window's content layer so the snapshot renders it as shown.
  window_->contentLayer().addSubview(screen);
  driver_->snapshot(*screen, "shell-key-value-and-link-cells");

  // A long value (an e-mail address) takes the room a short key leaves instead of being cut at half.
  pair->setTitle("E-Mail", "bruno.beispiel@example.invalid");
  pair->layoutIfNeeded();
  auto value = pair->lblValue.lock();
  // Compared to the rounded-up natural width, so a fractional fitted width does not fail a frame
  // that shows the whole text.
  EXPECT_GE(value->frame().width(), std::ceil(value->sizeThatFits({}).width));
  EXPECT_GE(value->frame().minX(), pair->lblTitle.lock()->frame().maxX()) << "beside the key, not over it";
  // Taken out again so the window does not keep this screen for later tests.
  screen->removeFromSuperview();
}

TEST_F(Cells, TheChosenRowGetsTheCheckmarkAndLosesItAgain) {
  app::BaseSelectionViewController list(env());
  list.view();
  ui::TableViewCell cell;
  cell.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
  // Choosing a row replaces its disclosure indicator with an image-view checkmark; deselecting
  // clears both the view and the type.
  list.tableViewCell(cell, true);
  auto* mark = dynamic_cast<ui::ImageView*>(cell.accessoryView().get());
  ASSERT_NE(mark, nullptr);
  EXPECT_NE(mark->image(), nullptr);
  list.tableViewCell(cell, false);
  EXPECT_EQ(cell.accessoryView(), nullptr);
  EXPECT_EQ(cell.accessoryType(), ui::TableViewCellAccessoryType::None);
}

TEST_F(Cells, ASelectionListSnapsItsScrollOffsetToWholeRows) {
  ui::ScrollView scroll(ui::Rect{0, 0, 320, 200});
  scroll.setContentSize({320, 2000});
  scroll.setContentOffset({0, 110});
  app::BaseSelectionViewController::changeTableContentOffsetIfNesessary(scroll);
  // 110 is not a row boundary; the offset must move forward to 132, not back, and only along y.
  EXPECT_EQ(scroll.contentOffset().y, 132);
  EXPECT_EQ(scroll.contentOffset().x, 0);
}

TEST_F(Cells, AReloadWithCompletionCallsItAtOnceAndTakesNone) {
  app::DUTableView table(ui::Rect{0, 0, 320, 200}, ui::TableViewStyle::Plain);
  int done = 0;
  // The completion must run before reloadDataWithCompletion returns.
  table.reloadDataWithCompletion([&] { ++done; });
  EXPECT_EQ(done, 1);
  // An empty completion must be accepted without being called.
  table.reloadDataWithCompletion({});
}

// The base cells and views keep the theme they are made with, not the environment's.
TEST_F(Cells, BaseCellsAndViewsHoldTheThemeTheyAreMadeWith) {
  app::KivanoTheme own;
  // The theme must be a separate object, or matching pointers would not prove the cell kept the
  // theme it was given.
  ASSERT_NE(&own, &env()->theme());
  CountingCell table(own);
  app::BaseCollectionViewCell collection(own, ui::Rect{0, 0, 100, 100});
  app::BaseView view(own);
  EXPECT_EQ(table.theme(), &own);
  EXPECT_EQ(collection.theme(), &own);
  EXPECT_EQ(view.theme(), &own);
}

}  // namespace
