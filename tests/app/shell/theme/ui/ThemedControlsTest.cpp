/*
 * Tests the themed controls: the picture counter, how KivBaseButton fits its title with and
 * without a width constraint, the kept size shared by reuse types, hit-test insets, function
 * buttons by type and by language, the clear text link with its external icon, and the insets of
 * GITextField. Expected widths are rebuilt with textWidth and rounded up as the fitting code is
 * expected to round them. Titles read as their keys, because ThemeUiTest loads no text database.
 * The kept search-button size is static, so the test that uses it resets it before and after.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/theme/GITextField.h"
#include "app/shell/theme/KivButtonImageCount.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/shell/theme/ui/ThemeUiTest.h"

using app::KivBaseButton;

namespace {

using themetest::ThemeUiTest;
using ThemedControlsTest = ThemeUiTest;

double textWidth(const std::string& text, const ui::Font& font) {
  // Measures the text on one line with a practically unlimited width of 1e9, so the result never
  // wraps.
  return ui::TextMeasurer::standard().boundingSize(text, font, 1e9, 1).width;
}

TEST_F(ThemedControlsTest, PictureCounterShowsPositionOrNoImageAndStaysCentred) {
  auto counter = std::make_shared<app::KivButtonImageCount>(theme(), ui::Rect{100, 50, 80, 28});
  // A new counter starts at -1, and its title stays empty until a number is set.
  EXPECT_EQ(counter->number(), -1);
  counter->setTotalNumber(12);
  EXPECT_EQ(counter->title(0), "");  // the total alone changes nothing

  const double centre = counter->frame().midX();
  counter->setNumber(0);
  // A number of 0 shows the no-image key instead of a position.
  EXPECT_EQ(counter->title(0), "apps.noimageavailable");
  counter->setNumber(3);
  EXPECT_EQ(counter->title(0), "3 / 12");
  EXPECT_EQ(counter->title(ui::StateHighlighted), "3 / 12");
  // The width is ceil(text width + 30), covering the two 15-point insets. A title measuring 38.4
  // would give ceil(68.4) = 69.
  const double expected = std::ceil(textWidth("3 / 12", counter->titleFont()) + 30);
  EXPECT_EQ(counter->frame().width(), expected);
  // The counter keeps its old centre within a point. Starting at x 100 and 80 wide, the centre is
  // 140, so a 69-point counter would start near x 105.5.
  EXPECT_NEAR(counter->frame().midX(), centre, 1.0);
  EXPECT_FALSE(counter->layoutConstraint());  // the counter does not constrain itself
  EXPECT_TRUE(counter->backgroundImage(0));
  // Drawn between its 15-point insets, whole.
  EXPECT_NEAR(counter->titleRect().x(), 15, 0.5);
  EXPECT_EQ(counter->displayedTitle(), "3 / 12");
}

TEST_F(ThemedControlsTest, FittingCutsToMaxWidthAndReusesItsConstraint) {
  auto button = std::make_shared<KivBaseButton>(ui::Rect{20, 10, 40, 30});
  button->setTitleFont(theme().lightFont14());
  button->setTitle("Eine sehr lange Beschriftung, die nicht passt");
  // The ASSERT makes sure the title needs more than 100 points, so the width cap is what decides
  // the result.
  ASSERT_GT(button->sizeThatFits().width, 100);
  button->setMaxWidth(100);
  button->fitButton(app::ButtonFitLeft);
  // The width is clamped to the maxWidth of 100, while x, y and height stay unchanged.
  EXPECT_EQ(button->frame(), (ui::Rect{20, 10, 100, 30}));
  ASSERT_TRUE(button->layoutConstraint());
  EXPECT_EQ(button->layoutConstraint()->constant(), 100);
  // The button's own width constraint, with no second item; from now on its constraints size it.
  EXPECT_EQ(button->layoutConstraint()->holder(), button.get());
  EXPECT_EQ(button->layoutConstraint()->firstItem(), button.get());
  EXPECT_EQ(button->layoutConstraint()->firstAttribute(), ui::LayoutAttribute::Width);
  EXPECT_EQ(button->layoutConstraint()->secondItem(), nullptr);
  EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints());

  const auto constraint = button->layoutConstraint();
  button->setMaxWidth(0);
  button->setTitle("Kurz");
  button->fitButton(app::ButtonFitLeft);
  EXPECT_EQ(button->layoutConstraint(), constraint);  // the same constraint, new constant
  // Refitting must not add a second constraint.
  EXPECT_EQ(button->constraints().size(), 1u);
  // The constant equals the frame width cut to a whole number.
  EXPECT_EQ(constraint->constant(), static_cast<int>(button->frame().width()));
}

TEST_F(ThemedControlsTest, FitAlignments) {
  const struct {
    std::int32_t alignment;
    double newWidth;
    ui::Rect expected;
  } cases[] = {
      {app::ButtonFitLeft, 60, {100, 0, 60, 30}},
      {app::ButtonFitCenter, 60, {120, 0, 60, 30}},
      {app::ButtonFitCenter, 151, {74, 0, 151, 30}},  // floor of -25.5
      {app::ButtonFitRight, 150, {50, 0, 150, 30}},   // wider: grows to the left
      {app::ButtonFitRight, 60, {100, 0, 60, 30}},    // narrower: keeps its left edge
  };
  // For centre fitting the offset is floored. With a width of 151, x = 100 + floor((100 - 151) /
  // 2) = 100 - 26 = 74. With a width of 60, x = 100 + 20 = 120.
  for (const auto& c : cases) {
    KivBaseButton button(ui::Rect{100, 0, 100, 30});
    // Without constraints, fitButton only moves the frame, which the layoutConstraint check below
    // confirms.
    button.setDontUseConstraint(true);
    button.fitButton(c.alignment, ui::Size{c.newWidth, 99});
    EXPECT_EQ(button.frame(), c.expected) << c.alignment << " " << c.newWidth;
    EXPECT_FALSE(button.layoutConstraint());
  }
}

TEST_F(ThemedControlsTest, ReuseTypesMeasureOncePerProcess) {
  // sizeSearchButton returns a reference to one static size shared by every KivBaseButton. It is
  // cleared first and last so that other tests do not see it.
  KivBaseButton::sizeSearchButton() = {};
  KivBaseButton first(ui::Rect{0, 0, 10, 30});
  first.setTitle("Suchen");
  // Fitting with reuse type 2 while the kept size is empty measures "Suchen" and stores that
  // width.
  first.fitButton(app::ButtonFitLeft, 2);
  const double measured = first.frame().width();
  EXPECT_EQ(KivBaseButton::sizeSearchButton().width, measured);

  KivBaseButton second(ui::Rect{0, 0, 10, 30});
  second.setTitle("Ein viel längerer Titel");
  second.fitButton(app::ButtonFitLeft, 2);
  EXPECT_EQ(second.frame().width(), measured);  // the kept size, not a new measurement
  // Type 0 ignores the kept size, so the longer title is measured and the button comes out wider.
  second.fitButton(app::ButtonFitLeft, 0);
  EXPECT_GT(second.frame().width(), measured);
  KivBaseButton::sizeSearchButton() = {};
}

TEST_F(ThemedControlsTest, HitTestInsetsCountOnlyForVisibleEnabledButtons) {
  app::KivFunctionButton button(theme(), ui::Rect{0, 0, 40, 30});  // -20 on every side
  const ui::Point outside{-15, 15};
  // The point (-15, 15) lies 15 points left of the bounds, inside the 20-point inset. (54, 44)
  // lies inside 40 + 20 and 30 + 20. An x of -25 lies beyond the inset.
  EXPECT_TRUE(button.pointInside(outside));
  EXPECT_TRUE(button.pointInside({54, 44}));
  EXPECT_FALSE(button.pointInside({-25, 15}));
  button.setHidden(true);
  EXPECT_FALSE(button.pointInside(outside));
  button.setHidden(false);
  button.setEnabled(false);
  EXPECT_FALSE(button.pointInside(outside));
  // When disabled, only the bounds count: the point outside misses, while (20, 15) inside the
  // bounds still hits.
  EXPECT_TRUE(button.pointInside({20, 15}));

  // A link gives the outer 5 points of its bounds to its neighbours.
  app::KivClearTextButton link(theme(), ui::Rect{0, 0, 100, 30});
  // (2, 15) lies within 5 points of the left edge, and (50, 27) lies 3 points from the bottom at
  // 30. (6, 6) is past the 5-point band on both axes.
  EXPECT_FALSE(link.pointInside({2, 15}));
  EXPECT_FALSE(link.pointInside({50, 27}));
  EXPECT_TRUE(link.pointInside({6, 6}));

  // A plain themed button without insets answers by its bounds.
  KivBaseButton plain(ui::Rect{0, 0, 40, 30});
  EXPECT_TRUE(plain.pointInside({0, 0}));
  // The right edge is excluded, so x 40 on a 40-wide button misses.
  EXPECT_FALSE(plain.pointInside({40, 15}));
}

TEST_F(ThemedControlsTest, FavouriteToggleShowsRemoveWhenSelectedAndTheSelectedLookWhilePressed) {
  app::KivFunctionButton toggle(theme(), ui::Rect{10, 10, 0, 0});
  toggle.funtionButtonSetupWithType(app::ButtonTypeFavorite, app::ButtonFitLeft);
  EXPECT_EQ(toggle.buttonFunctionType(), app::ButtonTypeFavorite);
  EXPECT_EQ(toggle.title(0), "apps.action.addfavorite");
  EXPECT_EQ(toggle.title(ui::StateSelected), "apps.action.removefavorite");
  ASSERT_TRUE(toggle.backgroundImage(ui::StateSelected));
  // Pressing reuses the selected background, so the button shows the selected look while held.
  EXPECT_EQ(toggle.backgroundImage(ui::StateHighlighted), toggle.backgroundImage(ui::StateSelected));
  EXPECT_NE(toggle.backgroundImage(0), toggle.backgroundImage(ui::StateSelected));
  EXPECT_EQ(toggle.backgroundImage(0)->capInsets(), (ui::EdgeInsets{0, 30, 0, 6}));
  EXPECT_EQ(toggle.hitTestEdgeInsets(), (ui::EdgeInsets{-10, -10, -10, -10}));
  EXPECT_EQ(toggle.titleEdgeInsets(), (ui::EdgeInsets{0, 30, 0, 10}));
  // Sized to the normal image's height and to the title's width with its insets.
  EXPECT_EQ(toggle.frame().height(), toggle.backgroundImage(0)->size().height);
  // The width is ceil(key width + 30 + 10), the left and right title insets checked above.
  EXPECT_EQ(toggle.frame().width(), std::ceil(textWidth("apps.action.addfavorite", toggle.titleFont()) + 40));
  ASSERT_TRUE(toggle.layoutConstraint());
  toggle.setSelected(true);
  // When selected, the title becomes the remove key, and sizeThatFits measures that title.
  EXPECT_EQ(toggle.sizeThatFits().width, std::ceil(textWidth("apps.action.removefavorite", toggle.titleFont()) + 40));
}

// Every function type: its title, its title insets, the function caps on its background, and a frame as high
// as the art and as wide as the title with its insets, the title drawn right after the left inset.
TEST_F(ThemedControlsTest, FunctionButtonsByType) {
  const struct {
    std::int32_t type;
    const char* title;
    double left, right;
  } cases[] = {
      {app::ButtonTypeSaveSearchJob, "apps.action.savesearchjob", 26, 0},
      {app::ButtonTypeSort, "apps.action.sort", 25, 0},
      {app::ButtonTypeDeleteSearchJobs, "apps.action.deletesearchjobs", 30, 10},
      {app::ButtonTypeDeleteFavorites, "apps.action.deletefavorites", 30, 10},
      {app::ButtonTypeClearField, "", 30, 0},
      {app::ButtonTypeShare, "apps.action.share", 22, 0},
      {app::ButtonTypePrimary, "", 30, 0},
  };
  for (const auto& c : cases) {
    // Each case uses a fresh button at 10,20 with zero size, so the set-up alone produces the
    // frame size.
    app::KivFunctionButton button(theme(), ui::Rect{10, 20, 0, 0});
    button.funtionButtonSetupWithType(c.type, app::ButtonFitLeft);
    EXPECT_EQ(button.title(0), c.title) << c.type;
    EXPECT_EQ(button.titleEdgeInsets(), (ui::EdgeInsets{0, c.left, 0, c.right})) << c.type;
    ASSERT_TRUE(button.backgroundImage(0)) << c.type;
    EXPECT_EQ(button.backgroundImage(0)->capInsets(), (ui::EdgeInsets{0, 30, 0, 6})) << c.type;
    EXPECT_TRUE(button.backgroundImage(ui::StateHighlighted)) << c.type;
    EXPECT_EQ(button.frame().origin, (ui::Point{10, 20})) << c.type;
    EXPECT_EQ(button.frame().height(), button.backgroundImage(0)->size().height) << c.type;
    // The width is ceil(title width + left + right). For the empty titles this gives ceil(0 + 30 +
    // 0) = 30.
    EXPECT_EQ(button.frame().width(), std::ceil(textWidth(c.title, button.titleFont()) + c.left + c.right)) << c.type;
    // An empty title draws nothing, so the title position and display checks are skipped.
    if (*c.title) {
      EXPECT_NEAR(button.titleRect().x(), c.left, 0.5) << c.type;
      EXPECT_EQ(button.displayedTitle(), c.title) << c.type;
    }
  }
}

TEST_F(ThemedControlsTest, SortTitleInsetDependsOnTheLanguage) {
  const struct {
    kit::Language language;
    double left;
  } cases[] = {
      {kit::Language::German, 25},
      {kit::Language::English, 25},
      {kit::Language::French, 20},
      {kit::Language::Italian, 20},
  };
  for (const auto& c : cases) {
    setLanguage(c.language);
    // The button is created after setLanguage, so the set-up sees the new language. The key stays
    // the same, but French and Italian get a left inset of 20 instead of 25.
    app::KivFunctionButton sort(theme());
    sort.funtionButtonSetupWithType(app::ButtonTypeSort, app::ButtonFitLeft);
    EXPECT_EQ(sort.titleEdgeInsets(), (ui::EdgeInsets{0, c.left, 0, 0})) << c.left;
    EXPECT_EQ(sort.title(0), "apps.action.sort");
  }
}

TEST_F(ThemedControlsTest, ClearButtonAndMenuButtonWithoutText) {
  app::KivFunctionButton clear(theme(), ui::Rect{0, 0, 22, 22});
  clear.funtionButtonWithoutTextSetupWithType(app::ButtonTypeClearField);
  ASSERT_TRUE(clear.backgroundImage(0));
  EXPECT_EQ(clear.backgroundImage(0)->capInsets(), ui::EdgeInsets{});  // the theme's own caps
  EXPECT_TRUE(clear.backgroundImage(ui::StateHighlighted));
  // The clear button gets 20 extra points of touch area on each side. The menu button gets 40 on
  // the left and 20 on the other sides.
  EXPECT_EQ(clear.hitTestEdgeInsets(), (ui::EdgeInsets{-20, -20, -20, -20}));

  app::KivFunctionButton menu(theme(), ui::Rect{0, 0, 30, 30});
  menu.funtionButtonWithoutTextSetupWithType(app::ButtonTypeMenu);
  EXPECT_EQ(menu.hitTestEdgeInsets(), (ui::EdgeInsets{-20, -40, -20, -20}));
}

TEST_F(ThemedControlsTest, TextLinkWithExternalIcon) {
  app::KivClearTextButton link(theme(), ui::Rect{0, 0, 120, 30});
  // Without the external icon there is no background image, only the blue title colours.
  EXPECT_FALSE(link.backgroundImage(0));
  EXPECT_EQ(link.titleColor(0), theme().secondaryBlueColor());
  EXPECT_EQ(link.titleColor(ui::StateHighlighted), theme().secondaryHighlightedColor());
  link.setHasExternalIcon(true);
  ASSERT_TRUE(link.backgroundImage(0));
  EXPECT_EQ(link.backgroundImage(0)->capInsets(), (ui::EdgeInsets{0, 6, 0, 30}));
  EXPECT_TRUE(link.backgroundImage(ui::StateHighlighted));
  // The 22-point right inset keeps the icon's room free, and the title insets are set to match it.
  EXPECT_EQ(link.edgeInsetForButton(), (ui::EdgeInsets{0, 0, 0, 22}));
  EXPECT_EQ(link.titleEdgeInsets(), (ui::EdgeInsets{0, 0, 0, 22}));
  // Fitted, the title is drawn whole left of the icon's 22 points.
  link.setTitle("Webseite");
  link.fitButton(app::ButtonFitLeft);
  EXPECT_NEAR(link.titleRect().x(), 0, 0.5);
  EXPECT_LE(link.titleRect().maxX(), link.frame().width() - 22 + 0.5);
  EXPECT_EQ(link.displayedTitle(), "Webseite");
}

TEST_F(ThemedControlsTest, MarginTextFieldKeepsItsTextInsideTheMargins) {
  auto field = std::make_shared<app::GITextField>(ui::Rect{0, 0, 280, 44});
  // The default margin is 30 points on the left only, so a 280-wide field gives a 250-wide text
  // rect at x 30.
  EXPECT_EQ(field->edgeInsets(), (ui::EdgeInsets{0, 30, 0, 0}));
  EXPECT_EQ(field->textRectForBounds(field->bounds()), (ui::Rect{30, 0, 250, 44}));
  field->setEdgeInsets({0, 12, 0, 8});
  // With 12 on the left and 8 on the right, a 100-wide field gives x 12 and a width of 100 - 12 -
  // 8 = 80.
  EXPECT_EQ(field->editingRectForBounds({0, 0, 100, 30}), (ui::Rect{12, 0, 80, 30}));
  // The margins also get a left view and a right view as wide as the insets.
  ASSERT_TRUE(field->leftView());
  EXPECT_EQ(field->leftView()->frame().width(), 12);
  ASSERT_TRUE(field->rightView());
  EXPECT_EQ(field->rightView()->frame().width(), 8);
}

}  // namespace
