/*
 * Pins every entry of the ThemeColors table. The table's size must equal the number of rows here,
 * each name must resolve through named() to the given RGB bytes, and an unlisted name must resolve
 * to nothing.
 */
#include "app/shell/theme/ThemeColors.h"

#include <gtest/gtest.h>

#include <string>

using app::ThemeColors;

namespace {

TEST(ThemeColorsTest, EveryColourOfTheTable) {
  const struct {
    const char* name;
    int r, g, b;
  } cases[] = {
      {"titleNavigationColor", 17, 17, 17},       {"mainTextColor", 51, 51, 51},
      {"secondaryTextColor", 102, 102, 102},      {"subTitleColor", 74, 74, 74},
      {"primaryBlueColor", 16, 86, 202},          {"secondaryBlueColor", 50, 102, 204},
      {"primaryOrangeColor", 234, 145, 41},       {"secondaryOrangeColor", 235, 158, 42},
      {"thirsOrangeColor", 209, 128, 16},         {"secondaryHighlightedColor", 0, 72, 164},
      {"placeHolderColor", 153, 153, 153},        {"activeButtonColor", 39, 174, 96},
      {"inCheckButtonColor", 250, 177, 82},       {"inActiveButtonColor", 24, 10, 10},
      {"expiredButtonColor", 151, 4, 11},         {"buttonTextColor", 208, 2, 2},
      {"titleTableViewColor", 155, 155, 155},     {"titleInfoColor", 14, 113, 174},
      {"descriptionColor", 187, 187, 187},        {"lineColor", 217, 217, 217},
      {"redColor", 176, 20, 20},                  {"galleryBackgroundColor", 222, 222, 222},
      {"navigationBarColor", 248, 248, 248},      {"backgroundColor", 238, 238, 238},
      {"detailNoImageColor", 246, 246, 246},      {"tableViewCellSeparatorColor", 218, 218, 218},
      {"detailPostedDateColor", 102, 102, 102},
  };
  // A colour added to the table without a row here makes this count fail.
  EXPECT_EQ(ThemeColors::table().size(), std::size(cases));
  for (const auto& c : cases) {
    const auto rgb = ThemeColors::named(c.name);
    ASSERT_TRUE(rgb) << c.name;
    // The ints are narrowed to uint8_t; every listed value lies in 0..255.
    EXPECT_EQ(*rgb, (ThemeColors::Rgb{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)})) << c.name;
  }
  // An unlisted name gives an empty result, though similar names such as primaryBlueColor exist.
  EXPECT_FALSE(ThemeColors::named("blueColor"));
}

}  // namespace
