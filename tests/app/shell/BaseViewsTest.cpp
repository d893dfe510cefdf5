/*
 * Tests the shell's small views: NoteView height and layout, LoadingView's starting state, Menu
 * lookup by type, and CellFactory lookup from a registered nib. The fixed-advance measurer makes
 * text sizes predictable, so expected heights are plain sums of paddings and 17-point lines. The
 * tests that need a theme, a window or a snapshot launch the app through ShellTest; the pure
 * calculations run without it.
 */
#include <gmock/gmock.h>

#include "app/shell/CellFactory.h"
#include "app/shell/LoadingView.h"
#include "app/shell/Menu.h"
#include "app/shell/NoteView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivanoTheme.h"
#include "app/shell/theme/ThemeTypes.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/shell/ShellTestSupport.h"

namespace {

using shelltest::ShellTest;

// Every line is 17 points high; a character advances 7 points.
const ui::FixedAdvanceTextMeasurer kMeasurer(7, 17);

TEST(NoteViewHeight, IsTheTitleHeightPlusPaddingsAndTheMessageWhenGiven) {
  // The theme is built directly, so this height arithmetic runs without launching the app.
  app::KivanoTheme theme;
  // A one-line title at width 320: 2 * (8 + 15) = 46 points plus the title's line.
  EXPECT_EQ(app::NoteView::heightForMessage(theme, std::nullopt, "Nothing saved", 320, &kMeasurer), 46 + 17);
  // A message adds its height and 10.
  EXPECT_EQ(app::NoteView::heightForMessage(theme, std::string("Save a search"), "Nothing saved", 320, &kMeasurer),
            46 + 17 + 17 + 10);
  // The title wraps at width - 23 - 45 = 252 points: 40 characters take two lines.
  EXPECT_EQ(app::NoteView::heightForMessage(theme, std::nullopt, std::string(40, 'x'), 320, &kMeasurer), 46 + 34);
}

class NoteViews : public ShellTest {};

TEST_F(NoteViews, LaysOutTitleMessageAndFrameAndColoursTheTitleByType) {
  launch();
  auto& theme = env()->theme();
  const double height = app::NoteView::heightForMessage(theme, std::string("Save a search to see it here."),
                                                        "No saved searches", 300, &kMeasurer);
  // The view is built with the height that heightForMessage returned, so the group frame below is
  // that height less 8 at top and bottom.
  auto note = std::make_shared<app::NoteView>(theme, ui::Rect{10, 80, 300, height}, &kMeasurer);
  note->updateNoteViewWithTitle("No saved searches", std::string("Save a search to see it here."),
                                app::ImageTypeAlertInfo);
  // The title is inset 23 from the left and top and ends 45 short of the right edge. The
  // description starts 10 below the 17-point title line and is 46 narrower than the view. The
  // group is inset 8 on every side (300 - 16 = 284).
  EXPECT_EQ(note->lblTitle->frame(), (ui::Rect{23, 23, 300 - 23 - 45, 17}));
  EXPECT_EQ(note->lblDescription->frame(), (ui::Rect{23, 23 + 17 + 10, 300 - 46, 17}));
  EXPECT_EQ(note->groupView->frame(), (ui::Rect{8, 8, 284, height - 16}));
  // The title colour follows the image type: the info colour for ImageTypeAlertInfo, and red for
  // ImageTypeAlertError even when no message is given.
  EXPECT_EQ(note->lblTitle->textColor(), theme.titleInfoColor());
  EXPECT_NE(note->groupView->image(), nullptr);
  note->updateNoteViewWithTitle("Log-in failed", std::nullopt, app::ImageTypeAlertError);
  EXPECT_EQ(note->lblTitle->textColor(), theme.redColor());

  auto screen = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 300});
  screen->setBackgroundColor(theme.backgroundColor());
  // These two views are built without kMeasurer and are checked only through the snapshot.
  auto real = std::make_shared<app::NoteView>(
      theme, ui::Rect{10, 20, 300, app::NoteView::heightForMessage(theme, std::string("Save a search to see it here."),
                                                                   "No saved searches", 300)});
  real->updateNoteViewWithTitle("No saved searches", std::string("Save a search to see it here."),
                                app::ImageTypeAlertInfo);
  screen->addSubview(real);
  auto error = std::make_shared<app::NoteView>(
      theme, ui::Rect{10, 150, 300, app::NoteView::heightForMessage(theme, std::string("Check the user name and password."),
                                                                    "Log-in failed", 300)});
  error->updateNoteViewWithTitle("Log-in failed", std::string("Check the user name and password."),
                                 app::ImageTypeAlertError);
  screen->addSubview(error);
  // The screen goes into the window's content layer for the snapshot and is removed again
  // afterwards.
  window_->contentLayer().addSubview(screen);
  driver_->snapshot(*screen, "shell-note-views");
  screen->removeFromSuperview();
}

TEST_F(NoteViews, AFreshLoadingViewIsActiveWithTheLoadingText) {
  launch();
  auto loading = app::LoadingView::initView(env()->theme());
  ASSERT_NE(loading, nullptr);
  // indicatorView and lblText are weak references, so lock may return null; hence the check before
  // use.
  auto indicator = loading->indicatorView.lock();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_EQ(loading->lblText.lock()->text(),
            kit::DVLocalization::sharedLocalization().localizedTextForKey("apps.loading"));
  // setActive(false) both stops the indicator and hides it.
  loading->setActive(false);
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_TRUE(indicator->isHidden());
}

TEST(MenuIndex, FindsTheFirstItemOfAType) {
  // indexOfMenu returns -1 for an empty list and for a type that no item has; otherwise it returns
  // the index of the first matching item.
  EXPECT_EQ(app::Menu::indexOfMenu(113, {}), -1);
  auto cars = std::make_shared<app::Menu>("apps.home.cars", nullptr, nullptr, 1);
  cars->menuType = 113;
  auto settings = std::make_shared<app::Menu>("apps.settings", nullptr, nullptr);
  settings->menuType = app::MenuTypeSettings;
  EXPECT_FALSE(cars->selected);
  EXPECT_EQ(app::Menu::indexOfMenu(app::MenuTypeSettings, {cars, settings}), 1);
  EXPECT_EQ(app::Menu::indexOfMenu(14, {cars, settings}), -1);
}

class NibCell : public ui::View {
 public:
  explicit NibCell(std::string id) : reuseIdentifier(std::move(id)) {}
  std::string reuseIdentifier;
};

TEST(CellFactoryLookup, MatchesTheClassAndTheReuseIdentifier) {
  auto& nibs = ui::NibRegistry::shared();
  // The loader returns a plain view before the NibCell, so the lookup must skip views that are not
  // of the cell class.
  nibs.registerNib("FromToTableViewCellTest", [](void*) -> std::vector<std::shared_ptr<ui::View>> {
    return {std::make_shared<ui::View>(), std::make_shared<NibCell>("OtherCell")};
  });
  auto idOf = [](const NibCell& c) { return c.reuseIdentifier; };
  // The reuse identifier, read through idOf, must match "OtherCell", so this strict factory finds
  // nothing. An empty identifier accepts the first cell of the class.
  auto strict = app::CellFactory<NibCell>::factoryWithClass("FromToTableViewCellTest", "FromToTableViewCell", idOf);
  EXPECT_EQ(strict->createCell(), nullptr);
  auto any = app::CellFactory<NibCell>::factoryWithClass("FromToTableViewCellTest", "", idOf);
  auto cell = any->createCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier, "OtherCell");
  EXPECT_NE(any->createView(), nullptr);
}

}  // namespace
