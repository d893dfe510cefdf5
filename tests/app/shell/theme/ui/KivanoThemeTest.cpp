/*
 * Checks KivanoTheme's fonts, colours, image lookups, button set-ups, layout helpers and
 * advert-state badges against fixed expected values. Fonts and colours are read through pointers
 * to zero-argument members of ApplicationThemeDelegate. Image lookups are checked by the name the
 * shared ImageStore looked up last. Every test runs on ThemeUiTest, so a title reads as its key,
 * in German, unless a test changes the language or loads the shipped texts. Call order matters:
 * lastLookup() must be read straight after the call it names, because any later image lookup
 * replaces that name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/shell/theme/KivBaseButton.h"
#include "app/shell/theme/ThemeImageNames.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/app/shell/theme/ui/ThemeUiTest.h"

using app::ApplicationThemeDelegate;
using app::KivanoTheme;

namespace {

using themetest::ThemeUiTest;
using KivanoThemeTest = ThemeUiTest;

// Expected title colour of the blue-titled buttons. It is the same triple as secondaryBlueColor in
// the colour table below, and it is also the state-0 colour of function buttons.
const ui::Color kBlue = ui::Color::rgb(50, 102, 204);
const ui::Color kWhite = ui::Color::white();

// Returns an empty string when the store has no last lookup. Tests call it right after one theme
// call, so the name belongs to that call.
std::string lastLookup() {
  const auto lookup = ui::ImageStore::shared().lastLookup();
  return lookup ? lookup->name : std::string();
}

TEST_F(KivanoThemeTest, OneFontObjectPerAccessor) {
  auto& t = theme();
  // Repeated calls to one accessor must give the same font entry. functionButtonFont is expected
  // to be the light 14-point font.
  EXPECT_EQ(t.lightFont14().entry(), t.lightFont14().entry());
  EXPECT_EQ(t.functionButtonFont(), t.lightFont14());

  using Accessor = ui::Font (ApplicationThemeDelegate::*)();
  // Each case pairs a member-function pointer with the face and point size that member must
  // return. The theme is called through the pointer as (t.*c.accessor)().
  const struct {
    Accessor accessor;
    const char* name;
    double size;
  } cases[] = {
      {&ApplicationThemeDelegate::lightFont12, "HelveticaNeue-Light", 12},
      {&ApplicationThemeDelegate::lightFont13, "HelveticaNeue-Light", 13},
      {&ApplicationThemeDelegate::lightFont14, "HelveticaNeue-Light", 14},
      {&ApplicationThemeDelegate::lightFont16, "HelveticaNeue-Light", 16},
      {&ApplicationThemeDelegate::lightFont17, "HelveticaNeue-Light", 17},
      {&ApplicationThemeDelegate::lightFont18, "HelveticaNeue-Light", 18},
      {&ApplicationThemeDelegate::regularFont12, "HelveticaNeue", 12},
      {&ApplicationThemeDelegate::regularFont14, "HelveticaNeue", 14},
      {&ApplicationThemeDelegate::regularFont16, "HelveticaNeue", 16},
      {&ApplicationThemeDelegate::regularFont18, "HelveticaNeue", 18},
      {&ApplicationThemeDelegate::boldFont12, "HelveticaNeue-Medium", 12},
      {&ApplicationThemeDelegate::boldFont14, "HelveticaNeue-Medium", 14},
      {&ApplicationThemeDelegate::boldFont17, "HelveticaNeue-Medium", 17},
      {&ApplicationThemeDelegate::boldFont19, "HelveticaNeue-Medium", 19},
  };
  for (const auto& c : cases) {
    const ui::Font font = (t.*c.accessor)();
    EXPECT_EQ(font.name(), c.name);
    EXPECT_EQ(font.pointSize(), c.size);
    // The accessor is called a second time and must return an equal font, so a case fails if the
    // accessor gives a different font on each call.
    EXPECT_EQ(font, (t.*c.accessor)()) << c.name << " " << c.size;
  }
  // The accessors named bold use the Medium face.
  EXPECT_EQ(t.boldFont14().weight(), ui::FontWeight::Medium);
  EXPECT_EQ(t.lightFont14().weight(), ui::FontWeight::Light);
}

TEST_F(KivanoThemeTest, EveryColourThroughItsAccessor) {
  using Accessor = ui::Color (ApplicationThemeDelegate::*)();
  const struct {
    Accessor accessor;
    int r, g, b;
  } cases[] = {
      {&ApplicationThemeDelegate::titleNavigationColor, 17, 17, 17},
      {&ApplicationThemeDelegate::mainTextColor, 51, 51, 51},
      {&ApplicationThemeDelegate::secondaryTextColor, 102, 102, 102},
      {&ApplicationThemeDelegate::subTitleColor, 74, 74, 74},
      {&ApplicationThemeDelegate::primaryBlueColor, 16, 86, 202},
      {&ApplicationThemeDelegate::secondaryBlueColor, 50, 102, 204},
      {&ApplicationThemeDelegate::primaryOrangeColor, 234, 145, 41},
      {&ApplicationThemeDelegate::secondaryOrangeColor, 235, 158, 42},
      {&ApplicationThemeDelegate::thirsOrangeColor, 209, 128, 16},
      {&ApplicationThemeDelegate::secondaryHighlightedColor, 0, 72, 164},
      {&ApplicationThemeDelegate::placeHolderColor, 153, 153, 153},
      {&ApplicationThemeDelegate::activeButtonColor, 39, 174, 96},
      {&ApplicationThemeDelegate::inCheckButtonColor, 250, 177, 82},
      {&ApplicationThemeDelegate::inActiveButtonColor, 24, 10, 10},
      {&ApplicationThemeDelegate::expiredButtonColor, 151, 4, 11},
      {&ApplicationThemeDelegate::buttonTextColor, 208, 2, 2},
      {&ApplicationThemeDelegate::titleTableViewColor, 155, 155, 155},
      {&ApplicationThemeDelegate::titleInfoColor, 14, 113, 174},
      {&ApplicationThemeDelegate::descriptionColor, 187, 187, 187},
      {&ApplicationThemeDelegate::lineColor, 217, 217, 217},
      {&ApplicationThemeDelegate::redColor, 176, 20, 20},
      {&ApplicationThemeDelegate::galleryBackgroundColor, 222, 222, 222},
      {&ApplicationThemeDelegate::navigationBarColor, 248, 248, 248},
      {&ApplicationThemeDelegate::backgroundColor, 238, 238, 238},
      {&ApplicationThemeDelegate::detailNoImageColor, 246, 246, 246},
      {&ApplicationThemeDelegate::tableViewCellSeparatorColor, 218, 218, 218},
      {&ApplicationThemeDelegate::detailPostedDateColor, 102, 102, 102},
  };
  auto& t = theme();
  // Each accessor is compared with ui::Color::rgb of its triple. The streamed triple names the
  // failing case, for example 74,74,74 for subTitleColor.
  for (const auto& c : cases) EXPECT_EQ((t.*c.accessor)(), ui::Color::rgb(c.r, c.g, c.b)) << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(t.functionButtonTextColorForState(0), kBlue);
  // State 1 gives 0,72,164, which is the same triple as secondaryHighlightedColor. State 0 gives
  // the blue.
  EXPECT_EQ(t.functionButtonTextColorForState(1), ui::Color::rgb(0, 72, 164));
  EXPECT_EQ(t.functionButtonTextColorForState(4), kBlue);  // selected is not the pressed colour
  // EdgeInsets here run top, left, bottom, right, so the default inset is 15 points on the left
  // and on the right only.
  EXPECT_EQ(t.buttonTextDefaultEdgeInset(), (ui::EdgeInsets{0, 15, 0, 15}));
}

TEST_F(KivanoThemeTest, EveryNameTheThemeProducesResolvesToAnImage) {
  theme();  // makes the theme folder searchable
  // allNames lists every image name the theme can produce, so an asset missing from the theme
  // folder fails with its name streamed.
  for (const auto& name : app::ThemeImageNames::allNames()) {
    EXPECT_TRUE(ui::ImageStore::shared().named(name)) << name;
  }
}

TEST_F(KivanoThemeTest, ImagesAreSizedAsTheRulesSay) {
  auto& t = theme();
  const auto alert = t.image(2);
  ASSERT_TRUE(alert);
  // As a worked example of the caps checked below: an AlertInfo image of 40 by 60 points gets top
  // 32, left 4, bottom 60 - 33 = 27 and right 40 - 5 = 35, which leaves a stretch area of one by
  // one point.
  EXPECT_EQ(lastLookup(), "AlertInfo");
  // Stretchable: left cap 4, top cap 32, and the rest but one point on the other sides.
  EXPECT_EQ(alert->capInsets(), (ui::EdgeInsets{32, 4, alert->size().height - 33, alert->size().width - 5}));
  // Image types 15, 17 and -1, and accessory type 2, are expected to give an empty pointer.
  for (int none : {15, 17, -1}) EXPECT_FALSE(t.image(none)) << none;
  EXPECT_FALSE(t.tableViewCellAccessoryImageWithType(2));

  const auto line = t.detailLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->capInsets(), (ui::EdgeInsets{0, 4, 0, 4}));
  // State 1 with type 11 must load ButtonSearchTouch, with the same 4,4,4,24 caps that setupButton
  // gives type 11.
  const auto search = t.functionButtonImageForState(1, 11);
  ASSERT_TRUE(search);
  EXPECT_EQ(lastLookup(), "ButtonSearchTouch");
  EXPECT_EQ(search->capInsets(), (ui::EdgeInsets{4, 4, 4, 24}));
  const auto center = t.detailBackgroundImageWithType(1);
  ASSERT_TRUE(center);
  EXPECT_EQ(center->capInsets(), (ui::EdgeInsets{2, 6, 2, 6}));
  EXPECT_TRUE(t.kivanoImage());
  // A pattern colour that tiles BackgroundNoLine.
  const ui::Color pattern = t.detailImageBackgroundColor();
  EXPECT_EQ(lastLookup(), "BackgroundNoLine");
  // The ASSERT stops the test before patternImage is read from a colour that is not a pattern.
  ASSERT_TRUE(pattern.isPattern());
  // The pattern must hold the same image that the store returns for that name.
  EXPECT_EQ(pattern.patternImage(), ui::ImageStore::shared().named("BackgroundNoLine"));
}

TEST_F(KivanoThemeTest, ComposedImageLookups) {
  auto& t = theme();
  // Each case wraps one theme call in a lambda that captures t by reference. The calls therefore
  // run one at a time inside the loop, and lastLookup() reflects only the current call.
  const struct {
    std::function<ui::ImagePtr()> call;
    const char* name;
  } cases[] = {
      {[&] { return t.kivanoIcon(1, 4); }, "IconStatusFavoriteSelected"},
      {[&] { return t.kivanoIcon(0, 1); }, "IconSearchTouch"},
      {[&] { return t.kivanoIcon(2, 0); }, "IconVisited"},
      {[&] { return t.menuImageIconForState(1, 4); }, "MenuCars"},
      {[&] { return t.menuImageIconForState(4, 4); }, "MenuCarsSelected"},
      {[&] { return t.tableViewCellAccessoryImageWithType(0); }, "Indicator"},
      {[&] { return t.ratingImageForState(4); }, "StarRatingSelected"},
      {[&] { return t.iconSearchImageForState(4); }, "IconSearchSelected"},
      {[&] { return t.functionButtonImageForState(0, 46); }, "Button"},
  };
  for (const auto& c : cases) {
    // EXPECT_TRUE runs the lambda, and the next line reads the name that call looked up, so these
    // two lines must stay in this order.
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(lastLookup(), c.name);
  }
}

TEST_F(KivanoThemeTest, LanguageBadgesFollowTheAppLanguageAtEachCall) {
  auto& t = theme();
  const struct {
    kit::Language language;
    const char* skg;
    const char* sms;
  } cases[] = {
      {kit::Language::Italian, "SKG_it", "SMSValidated_it"},
      {kit::Language::French, "SKG_fr", "SMSValidated_fr"},
      {kit::Language::German, "SKG_de", "SMSValidated_de"},
      {kit::Language::English, "SKG_en", "SMSValidated_en"},
  };
  // The theme object is reused across languages. The suffix must therefore be chosen on each call,
  // after setLanguage, and not when the theme was created.
  for (const auto& c : cases) {
    setLanguage(c.language);
    EXPECT_TRUE(t.detailSKGImage());
    EXPECT_EQ(lastLookup(), c.skg);
    EXPECT_TRUE(t.detailUserSMSValidatedImage());
    EXPECT_EQ(lastLookup(), c.sms);
  }
}

TEST_F(KivanoThemeTest, SetupButtonByTypeFamily) {
  auto& t = theme();
  // Each case lists what setupButton(type, 0) must leave on the button: the title as its key,
  // because no text database is loaded, plus the title colour, point size, content insets and the
  // cap insets of the background image.
  const struct {
    std::int32_t type;
    std::string title;
    ui::Color color;
    double fontSize;
    ui::EdgeInsets content;
    ui::EdgeInsets caps;
  } cases[] = {
      {2, "apps.action.savesearchjob", kBlue, 14, {0, 15, 0, 15}, {4, 4, 4, 4}},
      {9, "", kWhite, 14, {0, 15, 0, 15}, {4, 4, 4, 4}},
      {11, "apps.action.search", kWhite, 14, {0, 15, 0, 15}, {4, 4, 4, 24}},
      {12, "apps.action.refinesearch", kBlue, 14, {}, {4, 4, 4, 4}},  // same family as 2, zero insets
      {17, "WhatsApp", kBlue, 14, {0, 15, 0, 15}, {4, 4, 4, 4}},
      {21, "apps.action.contactexternal", kWhite, 16, {0, 15, 0, 15}, {4, 4, 4, 4}},
      {33, "#Bil loschen", kBlue, 14, {0, 10, 0, 34}, {0, 16, 0, 28}},
      {39, "#Bearbeiten", kWhite, 14, {0, 15, 0, 15}, {4, 4, 4, 4}},  // no text: the key shows
      {44, "", kBlue, 14, {}, {4, 4, 4, 4}},
      {46, "", kBlue, 14, {}, {}},
  };
  for (const auto& c : cases) {
    // A fresh 120x36 button for each type keeps one case's settings from carrying into the next
    // case.
    ui::Button button(ui::Rect{0, 0, 120, 36});
    t.setupButton(&button, c.type, 0);
    EXPECT_EQ(button.title(0), c.title) << c.type;
    EXPECT_EQ(button.titleColor(0), c.color) << c.type;
    EXPECT_EQ(button.titleFont().pointSize(), c.fontSize) << c.type;
    EXPECT_EQ(button.contentEdgeInsets(), c.content) << c.type;
    // The look comes from the background image, so the background colour stays clear for every
    // type.
    EXPECT_TRUE(button.backgroundColor().isClear());
    const auto background = button.backgroundImage(0);
    ASSERT_TRUE(background) << c.type;
    EXPECT_EQ(background->capInsets(), c.caps) << c.type;
  }
  t.setupButton(nullptr, 9, 0);  // nothing happens
  // WhatsApp is never looked up, so it reads the same in every language.
  setLanguage(kit::Language::French);
  ui::Button whatsApp;
  t.setupButton(&whatsApp, 17, 0);
  EXPECT_EQ(whatsApp.title(0), "WhatsApp");
}

TEST_F(KivanoThemeTest, ImageTextButtonsPutTheIconBehindTheTextWhenMirrored) {
  auto& t = theme();
  // scale(-1, 1) flips horizontally. Mirrored types carry the flip on the button, its title and
  // its image. The flip on the title and image cancels the button's flip for the text, while the
  // icon moves to the right of the text.
  const auto mirror = ui::AffineTransform::scale(-1, 1);
  const struct {
    std::int32_t type;
    const char* title;
    const char* icon;
    ui::Color color;
    bool bold;
    bool mirrored;
  } cases[] = {
      {36, "#lhr Inserat ist live", "CheckWhite", kWhite, false, false},
      {37, "#Web offnen & Promoten", "LinkNoneWhite", kWhite, false, true},
      {38, "#Web offnen & Promoten", "LinkNone", kBlue, false, true},
      {44, "#Registration starten", "LinkNoneWhite", kWhite, true, true},
      {45, "#SMS Verifikation starten", "LinkNoneWhite", kWhite, true, true},
  };
  for (const auto& c : cases) {
    ui::Button button(ui::Rect{0, 0, 260, 36});
    t.setupImageTextButton(&button, c.type, 0);
    EXPECT_EQ(button.title(0), c.title) << c.type;
    EXPECT_EQ(button.image(0), ui::ImageStore::shared().named(c.icon)) << c.type;
    EXPECT_EQ(button.titleColor(0), c.color) << c.type;
    EXPECT_EQ(button.titleFont(), c.bold ? t.boldFont14() : t.lightFont14()) << c.type;
    EXPECT_EQ(button.titleEdgeInsets(), (ui::EdgeInsets{0, 10, 0, 0})) << c.type;
    EXPECT_TRUE(button.backgroundImage(0)) << c.type;
    const ui::AffineTransform expected = c.mirrored ? mirror : ui::AffineTransform{};
    EXPECT_EQ(button.transform(), expected) << c.type;
    EXPECT_EQ(button.titleTransform(), expected) << c.type;
    EXPECT_EQ(button.imageTransform(), expected) << c.type;
    // As drawn: the centred pair inside the button, half the title inset between the two, the icon right of
    // the text when mirrored.
    const ui::Rect title = button.displayedTitleRect();
    const ui::Rect icon = button.displayedImageRect();
    // With the left title inset of 10 checked above, the gap is 10 / 2 = 5 points. When mirrored,
    // the gap is measured from the title's right edge to the icon's left edge.
    if (c.mirrored) {
      EXPECT_DOUBLE_EQ(icon.minX() - title.maxX(), 5) << c.type;
    } else {
      EXPECT_DOUBLE_EQ(title.minX() - icon.maxX(), 5) << c.type;
    }
    // Both drawn rects must stay within 0 to 260, so a long title cannot push the pair outside the
    // button.
    EXPECT_GE(std::min(title.minX(), icon.minX()), 0) << c.type;
    EXPECT_LE(std::max(title.maxX(), icon.maxX()), 260) << c.type;
    // The displayed title equals the title only when nothing was cut off.
    EXPECT_EQ(button.displayedTitle(), c.title) << c.type;
  }

  // Through the plain set-up the same type gets the primary background and nothing else.
  ui::Button plain(ui::Rect{0, 0, 260, 36});
  t.setupButton(&plain, 44, 0);
  EXPECT_EQ(plain.title(0), "");
  EXPECT_EQ(plain.contentEdgeInsets(), ui::EdgeInsets{});
  EXPECT_FALSE(plain.image(0));
  EXPECT_TRUE(plain.backgroundImage(0));
  EXPECT_TRUE(plain.transform().isIdentity());

  // Any other type: the type's background, white, no title, no icon.
  ui::Button other(ui::Rect{0, 0, 260, 36});
  // The image set before the call must be removed, because the set-up clears the icon for a type
  // it has no icon for.
  other.setImage(t.image(7));
  t.setupImageTextButton(&other, 9, 0);
  EXPECT_FALSE(other.image(0));
  EXPECT_EQ(other.titleColor(0), kWhite);
  EXPECT_EQ(other.titleEdgeInsets(), ui::EdgeInsets{});
  EXPECT_TRUE(other.transform().isIdentity());
  // A null button is expected to be ignored.
  t.setupImageTextButton(nullptr, 44, 0);
}

TEST_F(KivanoThemeTest, ButtonTitlesComeFromTheShippedTexts) {
  // Switches to the shipped German texts, so a title shows its text instead of its key.
  useShippedTexts();
  auto& t = theme();
  ui::Button save(ui::Rect{0, 0, 200, 36});
  t.setupButton(&save, 2, 0);
  EXPECT_FALSE(save.title(0).empty());
  EXPECT_NE(save.title(0), "apps.action.savesearchjob");
  // A fixed "#" text is a key like the others: it shows its finished text.
  ui::Button edit(ui::Rect{0, 0, 200, 36});
  t.setupButton(&edit, 39, 0);
  // With no text database, the same type showed #Bearbeiten. The text Bearbeiten comes only from
  // the shipped texts.
  EXPECT_EQ(edit.title(0), "Bearbeiten");
}

TEST_F(KivanoThemeTest, LayoutHelpersAddEqualConstraintsToTheContainer) {
  auto& t = theme();
  auto container = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 100});
  auto label = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 20});
  auto button = std::make_shared<ui::View>(ui::Rect{0, 0, 60, 20});
  container->addSubview(label);
  container->addSubview(button);
  // Constraints only set the frames of views that no longer translate their autoresizing mask.
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  button->setTranslatesAutoresizingMaskIntoConstraints(false);

  // This form takes the view, the container, one attribute for both items and a constant: the
  // label's left equals the container's left plus 15. The constraint is added to the container.
  t.addConstraintForView(label.get(), container.get(), ui::LayoutAttribute::Left, 15);
  ASSERT_EQ(container->constraints().size(), 1u);
  const auto& toContainer = *container->constraints()[0];
  EXPECT_EQ(toContainer.firstItem(), label.get());
  EXPECT_EQ(toContainer.secondItem(), container.get());
  EXPECT_EQ(toContainer.secondAttribute(), ui::LayoutAttribute::Left);
  EXPECT_EQ(toContainer.relation(), ui::LayoutRelation::Equal);
  EXPECT_EQ(toContainer.multiplier(), 1);
  // The frame is already updated, without a layout pass being run.
  EXPECT_EQ(label->frame().x(), 15);

  t.addConstraintForView(button.get(), ui::LayoutAttribute::Left, label.get(), ui::LayoutAttribute::Right, 8,
                         container.get());
  EXPECT_EQ(container->constraints().size(), 2u);
  // The button's left equals the label's right plus 8. The label sits at x 15 and is 100 wide, so
  // it ends at 115, and the button lands at 123.
  EXPECT_EQ(button->frame().x(), 123);

  // Without a container the view holds it: a plain size.
  t.addConstraintForView(button.get(), nullptr, ui::LayoutAttribute::Height, 30);
  // With no container, the constraint sits on the button itself and has no second item, so it
  // fixes the height at 30.
  ASSERT_EQ(button->constraints().size(), 1u);
  EXPECT_EQ(button->constraints()[0]->secondItem(), nullptr);
  EXPECT_EQ(button->frame().height(), 30);
}

TEST_F(KivanoThemeTest, LinkButtonWidthAndIconPlace) {
  auto& t = theme();
  const std::string title = "Inserat melden";
  // The title is measured in the light 14-point font and rounded up to a whole point.
  const double width = std::ceil(ui::TextMeasurer::standard().widthOf(title, t.lightFont14()));
  const double icon = t.image(4)->size().width;

  ui::Button after(ui::Rect{10, 20, 50, 21});
  t.setupLinkButton(&after, title, 4, app::LinkIconAfterTitle, 0);
  // The frame width is ceil(title width) + icon width + 24. A title of 95.2 with a 10-point icon
  // gives 96 + 10 + 24 = 130. The x, y and height stay unchanged.
  EXPECT_EQ(after.frame(), (ui::Rect{10, 20, width + icon + 24, 21}));
  EXPECT_EQ(after.contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left);
  EXPECT_EQ(after.titleColor(0), kBlue);
  // Drawn: the title at the left edge, the icon 8 points behind it, both inside the button.
  EXPECT_DOUBLE_EQ(after.titleRect().x(), 0);
  EXPECT_DOUBLE_EQ(after.imageRect().x(), 8 + width);
  EXPECT_LE(after.imageRect().maxX(), after.frame().width());
  EXPECT_EQ(after.displayedTitle(), title);

  ui::Button before(ui::Rect{10, 20, 50, 21});
  t.setupLinkButton(&before, title, 8, app::LinkIconBeforeTitle, 0);
  EXPECT_EQ(before.frame().width(), width + t.image(8)->size().width + 24);
  EXPECT_DOUBLE_EQ(before.imageRect().x(), 0);
  // With the icon before the title the order flips: the icon starts at 0 and the title at icon
  // width + 8.
  EXPECT_DOUBLE_EQ(before.titleRect().x(), t.image(8)->size().width + 8);
  EXPECT_EQ(before.displayedTitle(), title);

  // The frame drives a link again, even one that was sized by its width constraint before.
  auto fitted = std::make_shared<app::KivBaseButton>(ui::Rect{0, 0, 50, 21});
  fitted->setTitle("x");
  // fitButton without setDontUseConstraint sizes the button by a width constraint and turns off
  // mask translation, which the ASSERT below confirms.
  fitted->fitButton(app::ButtonFitLeft);
  ASSERT_FALSE(fitted->translatesAutoresizingMaskIntoConstraints());
  t.setupLinkButton(fitted.get(), title, 4, app::LinkIconAfterTitle, 0);
  // setupLinkButton must turn translation back on. Otherwise, after layout, the old width
  // constraint would still size the button to the "x" title.
  EXPECT_TRUE(fitted->translatesAutoresizingMaskIntoConstraints());
  fitted->setNeedsLayout();
  fitted->layoutIfNeeded();
  EXPECT_EQ(fitted->frame().width(), width + icon + 24);

  ui::Button dimmed(ui::Rect{10, 20, 50, 21});
  t.setupLinkButton(&dimmed, title, 4, app::LinkIconBeforeTitleDimmed, 0);
  EXPECT_EQ(dimmed.frame(), (ui::Rect{10, 20, 50, 21}));  // size unchanged
  EXPECT_EQ(dimmed.titleColor(0), t.placeHolderColor());

  // The text button is as wide as its title, whatever the type.
  for (std::int32_t type : {0, 32, 46}) {
    ui::Button text(ui::Rect{5, 5, 300, 21});
    // Types 0, 32 and 46 all give the same frame: only the title's width counts, and it replaces
    // the 300-point start width.
    t.setupTextButton(&text, title, type, ui::ContentHorizontalAlignment::Right, 0);
    EXPECT_EQ(text.frame(), (ui::Rect{5, 5, width, 21}));
    EXPECT_EQ(text.contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Right);
  }
}

TEST_F(KivanoThemeTest, AdvertStateBadges) {
  auto& t = theme();
  const struct {
    std::int32_t state;
    const char* title;
    ui::Color color;
  } cases[] = {
      {1, "#ABGELAUFEN", t.expiredButtonColor()},  {2, "#INAkTIV", t.inActiveButtonColor()},
      {5, "#IN PRUFUNG", t.inCheckButtonColor()},  {6, "#ENTWURF", t.placeHolderColor()},
      {10, "#AKTIV", t.activeButtonColor()},       {3, "#UNKNOW", t.inActiveButtonColor()},
  };
  for (const auto& c : cases) {
    ui::Button badge;
    // The white set here must survive, so setupButtonState may change only the title and the
    // background colour.
    badge.setTitleColor(kWhite);
    t.setupButtonState(&badge, c.state);
    EXPECT_EQ(badge.title(0), c.title);
    EXPECT_EQ(badge.backgroundColor(), c.color);
    EXPECT_EQ(badge.titleColor(0), kWhite);  // title colour stays
  }
  // A null badge is expected to be ignored.
  t.setupButtonState(nullptr, 1);
}

}  // namespace
