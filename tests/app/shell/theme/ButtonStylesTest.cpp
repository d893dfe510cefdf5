/*
 * Pins the ButtonStyles tables: each type's style (family, caps, title key, title colour, content
 * insets, font and literal-title flag), the background image name composed from family and control
 * state, the image-and-text styles, the advert state badges, and the function button titles and
 * insets. Each test walks a local table of cases and compares field by field. The type or state is
 * streamed into every failure message so the failing row can be found. Out-of-range types such as
 * 46 and -3 are expected to fall back to a style with an empty family, zero caps, no title and
 * Blue with zero insets.
 */
#include "app/shell/theme/ButtonStyles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using app::ButtonStyles;
using app::ImageSizing;
using app::ThemeInsets;

namespace {

using C = ButtonStyles::TitleColor;
using I = ButtonStyles::ContentInsets;

// A possibly null key becomes a comparable string, so a null expected key matches only a null
// actual key, and a failure prints (none).
std::string str(const char* s) { return s ? s : "(none)"; }

// One representative type per family; types left out here are covered only by the loops below and
// the other tests.
TEST(ButtonStylesTest, OneRowPerFamilyOfTypes) {
  const struct {
    std::int32_t type;
    const char* family;
    ThemeInsets caps;
    const char* titleKey;
    C color;
    I content;
  } cases[] = {
      {0, "Menu", {}, nullptr, C::Blue, I::Zero},
      {2, "Secondary", {4, 4, 4, 4}, "apps.action.savesearchjob", C::Blue, I::BigPadding},
      {3, "Sort", {}, "apps.action.sort", C::Blue, I::BigPadding},
      {5, "DeleteAll", {}, "apps.action.deletefavorites", C::Blue, I::BigPadding},
      {6, "DeleteGray", {}, nullptr, C::Blue, I::Zero},
      {7, "AddFavorite", {}, nullptr, C::Blue, I::Zero},
      {9, "Primary", {4, 4, 4, 4}, nullptr, C::White, I::BigPadding},
      {11, "Search", {4, 4, 4, 24}, "apps.action.search", C::White, I::BigPadding},
      {12, "Secondary", {4, 4, 4, 4}, "apps.action.refinesearch", C::Blue, I::Zero},  // same family as 2, no insets
      {17, "Grey", {4, 4, 4, 4}, "WhatsApp", C::Blue, I::BigPadding},
      {21, "Primary", {4, 4, 4, 4}, "apps.action.contactexternal", C::White, I::BigPadding},
      {23, "CheckCircle", {}, nullptr, C::Blue, I::Zero},
      {28, "Secondary", {4, 4, 4, 4}, "apps.login", C::Blue, I::BigPadding},
      {32, "", {}, nullptr, C::Blue, I::Zero},
      {33, "DeleteImage", {0, 16, 0, 28}, "#Bil loschen", C::Blue, I::DeletePicture},
      {36, "Green", {4, 4, 4, 4}, nullptr, C::Blue, I::Zero},
      {39, "Primary", {4, 4, 4, 4}, "#Bearbeiten", C::White, I::BigPadding},
      {43, "", {}, "#Inserat loschen", C::White, I::BigPadding},
      {44, "Primary", {4, 4, 4, 4}, nullptr, C::Blue, I::Zero},
      {45, "Primary", {4, 4, 4, 4}, nullptr, C::Blue, I::Zero},
      {46, "", {}, nullptr, C::Blue, I::Zero},  // past the table: as a type without family
      {-3, "", {}, nullptr, C::Blue, I::Zero},
  };
  for (const auto& c : cases) {
    const auto& s = ButtonStyles::style(c.type);
    // The family is turned into a string so that text, not pointers, is compared; this needs a
    // non-null family even for types 46 and -3.
    EXPECT_EQ(std::string(s.family), c.family) << c.type;
    EXPECT_EQ(s.caps, c.caps) << c.type;
    EXPECT_EQ(str(s.titleKey), str(c.titleKey)) << c.type;
    EXPECT_EQ(s.color, c.color) << c.type;
    EXPECT_EQ(s.content, c.content) << c.type;
  }
  // Type 17's title key is taken literally (the row's key is WhatsApp), while 16's is not.
  EXPECT_TRUE(ButtonStyles::style(17).titleIsLiteral);
  EXPECT_FALSE(ButtonStyles::style(16).titleIsLiteral);
  EXPECT_EQ(ButtonStyles::style(21).font, ButtonStyles::TitleFont::Light16);
  // Runs from -1 through 46, past both ends of the table: every type except 21 must use Light14.
  for (std::int32_t t = -1; t <= 46; ++t) {
    if (t != 21) {
      EXPECT_EQ(ButtonStyles::style(t).font, ButtonStyles::TitleFont::Light14) << t;
    }
  }
}

// Only type 33 has DeletePicture insets; among the remaining in-range types, exactly those in the
// set have zero insets.
TEST(ButtonStylesTest, ZeroContentInsetsExactlyForTheListedTypes) {
  const std::set<std::int32_t> zero{0, 1, 6, 7, 12, 13, 23, 32, 36, 37, 38, 44, 45};
  for (std::int32_t t = 0; t < app::kButtonTypeCount; ++t) {
    const auto content = ButtonStyles::style(t).content;
    if (t == 33) {
      EXPECT_EQ(content, I::DeletePicture);
    } else {
      // Compares two booleans, so both directions fail: type 2 must not be Zero, and 12 must be.
      EXPECT_EQ(content == I::Zero, zero.count(t) == 1) << t;
    }
  }
}

TEST(ButtonStylesTest, BackgroundNameComposesFamilyAndStateWithTheTypesCaps) {
  const struct {
    // The states here: 1 gives the Touch suffix and 4 gives Selected. State 5 sets both bits and 2
    // sets neither, and both get no suffix.
    unsigned state;
    std::int32_t type;
    const char* name;
    ImageSizing sizing;
  } cases[] = {
      {0, 9, "ButtonPrimary", ImageSizing::resizable(4, 4, 4, 4)},
      {1, 9, "ButtonPrimaryTouch", ImageSizing::resizable(4, 4, 4, 4)},
      {4, 9, "ButtonPrimarySelected", ImageSizing::resizable(4, 4, 4, 4)},
      {5, 9, "ButtonPrimary", ImageSizing::resizable(4, 4, 4, 4)},  // neither 1 nor 4 alone
      {2, 9, "ButtonPrimary", ImageSizing::resizable(4, 4, 4, 4)},
      {1, 11, "ButtonSearchTouch", ImageSizing::resizable(4, 4, 4, 24)},
      {0, 33, "ButtonDeleteImage", ImageSizing::resizable(0, 16, 0, 28)},
      {0, 46, "Button", ImageSizing::resizable(0, 0, 0, 0)},
      {1, 43, "ButtonTouch", ImageSizing::resizable(0, 0, 0, 0)},
      {4, 7, "ButtonAddFavoriteSelected", ImageSizing::resizable(0, 0, 0, 0)},
  };
  // A type without a family gives the bare name, for example 46 gives Button and 43 in state 1
  // gives ButtonTouch, with zero caps.
  for (const auto& c : cases) {
    const auto spec = ButtonStyles::backgroundImage(c.state, c.type);
    EXPECT_EQ(spec.name, c.name) << c.type << "/" << c.state;
    EXPECT_EQ(spec.sizing, c.sizing) << c.type << "/" << c.state;
  }
}

// imageTextStyle gives an empty result except for types 36, 37, 38, 44 and 45; 44 and 45 alone use
// the bold font.
TEST(ButtonStylesTest, ImageTextStylesExistForFiveTypesOnly) {
  const struct {
    std::int32_t type;
    const char* key;
    std::int32_t icon;
    C color;
    bool bold;
    bool mirrored;
  } cases[] = {
      {36, "#lhr Inserat ist live", app::ImageTypeCheckWhite, C::White, false, false},
      {37, "#Web offnen & Promoten", app::ImageTypeLinkNoneWhite, C::White, false, true},
      {38, "#Web offnen & Promoten", app::ImageTypeLinkNone, C::Blue, false, true},
      {44, "#Registration starten", app::ImageTypeLinkNoneWhite, C::White, true, true},
      {45, "#SMS Verifikation starten", app::ImageTypeLinkNoneWhite, C::White, true, true},
  };
  for (const auto& c : cases) {
    const auto s = ButtonStyles::imageTextStyle(c.type);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(s) << c.type;
    EXPECT_EQ(std::string(s->titleKey), c.key);
    EXPECT_EQ(s->iconImageType, c.icon);
    EXPECT_EQ(s->color, c.color);
    EXPECT_EQ(s->boldFont, c.bold);
    EXPECT_EQ(s->mirrored, c.mirrored);
  }
  int withStyle = 0;
  // Counts over -1 through 47 to cover both out-of-range ends; only the five rows above may yield
  // a style.
  for (std::int32_t t = -1; t <= 47; ++t) withStyle += ButtonStyles::imageTextStyle(t) ? 1 : 0;
  EXPECT_EQ(withStyle, 5);
}

// States 1, 2, 5, 6 and 10 each have their own title and colour name. Any other state, such as 0,
// 3 or -7, falls back to the unknown title on inActiveButtonColor.
TEST(ButtonStylesTest, AdvertStateBadgeFallsBackToUnknownOnTheInactiveColour) {
  const struct {
    std::int32_t state;
    const char* key;
    const char* color;
  } cases[] = {
      {1, "#ABGELAUFEN", "expiredButtonColor"}, {2, "#INAkTIV", "inActiveButtonColor"},
      {5, "#IN PRUFUNG", "inCheckButtonColor"}, {6, "#ENTWURF", "placeHolderColor"},
      {10, "#AKTIV", "activeButtonColor"},      {3, "#UNKNOW", "inActiveButtonColor"},
      {0, "#UNKNOW", "inActiveButtonColor"},    {-7, "#UNKNOW", "inActiveButtonColor"},
  };
  for (const auto& c : cases) {
    const auto b = ButtonStyles::stateBadge(c.state);
    EXPECT_EQ(std::string(b.titleKey), c.key) << c.state;
    EXPECT_EQ(std::string(b.colorName), c.color) << c.state;
  }
}

// The title key depends only on the type. The leading inset of type 3 also depends on the
// language: 25 for de and en, 20 for fr and it.
TEST(ButtonStylesTest, FunctionButtonTitlesAndInsets) {
  const struct {
    std::int32_t type;
    const char* language;
    const char* key;
    ThemeInsets insets;
  } cases[] = {
      {2, "de", "apps.action.savesearchjob", {0, 26, 0, 0}},
      {3, "de", "apps.action.sort", {0, 25, 0, 0}},
      {3, "en", "apps.action.sort", {0, 25, 0, 0}},
      {3, "fr", "apps.action.sort", {0, 20, 0, 0}},
      {3, "it", "apps.action.sort", {0, 20, 0, 0}},
      {4, "de", "apps.action.deletesearchjobs", {0, 30, 0, 10}},
      {5, "fr", "apps.action.deletefavorites", {0, 30, 0, 10}},
      {7, "de", "apps.action.addfavorite", {0, 30, 0, 10}},
      {8, "it", "apps.action.share", {0, 22, 0, 0}},
      {6, "de", nullptr, {0, 30, 0, 0}},
      {9, "de", nullptr, {0, 30, 0, 0}},
      {-1, "de", nullptr, {0, 30, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str(ButtonStyles::functionTitleKey(c.type)), str(c.key)) << c.type;
    // Types without a title key (6, 9, -1) still get insets {0, 30, 0, 0}.
    EXPECT_EQ(ButtonStyles::functionTitleInsets(c.type, c.language), c.insets) << c.type << " " << c.language;
  }
}

}  // namespace
