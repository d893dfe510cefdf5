/*
 * Pins ThemeImageNames, which turns image types, fixed accessor names and type/state pairs into
 * image names with their sizing. forImageType and fixed return a ThemeImageSpec whose default
 * value stands for no image. The composed helpers join a prefix, a piece for the type and a suffix
 * for the state. allNames gathers every name the rules can give into one sorted list without
 * duplicates.
 */
#include "app/shell/theme/ThemeImageNames.h"

#include <gtest/gtest.h>

#include <algorithm>

using app::ImageSizing;
using app::ThemeImageNames;
using app::ThemeImageSpec;

namespace {

// A spec with no caps, for images drawn at their own size.
ThemeImageSpec plain(const char* name) { return {name, ImageSizing::plain()}; }

// Types 15 and 17 are gaps in the table and -1 is out of range; each gives the default, empty
// spec.
TEST(ThemeImageNamesTest, ImageByTypeGivesNameAndSizingAndNothingForGapsAndOutOfRange) {
  const struct {
    std::int32_t type;
    ThemeImageSpec expected;
  } cases[] = {
      {0, plain("TopMarkPremium")},
      {1, plain("TopMarkPrestige")},
      {2, {"AlertInfo", ImageSizing::stretchable(4, 32)}},
      {3, {"AlertError", ImageSizing::stretchable(4, 32)}},
      {4, plain("LinkNone")},
      {5, plain("LinkNoneWhite")},
      {6, {"BgMask", ImageSizing::stretchable(6, 6)}},
      {7, plain("Camera")},
      {8, plain("BluePhone")},
      {9, plain("BlackPhone")},
      {10, plain("TextField")},
      {11, {"BgContact", ImageSizing::stretchable(6, 6)}},
      {12, plain("DetailAttributeCheckmark")},
      {13, plain("IconImported")},
      {14, {"ImageNumber", ImageSizing::stretchable(17, 27)}},
      {15, {}},
      {16, plain("CheckWhite")},
      {17, {}},
      {-1, {}},
  };
  // Equality covers both the name and the sizing.
  for (const auto& c : cases) EXPECT_EQ(ThemeImageNames::forImageType(c.type), c.expected) << c.type;
  // Stretchable keeps the left cap and the top cap apart.
  const auto alert = ThemeImageNames::forImageType(2).sizing;
  // stretchable(4, 32) puts its first argument in caps.left and its second in caps.top.
  EXPECT_EQ(alert.caps.left, 4);
  EXPECT_EQ(alert.caps.top, 32);
}

// Accessors are looked up by their string name; an unknown name gives the empty spec.
TEST(ThemeImageNamesTest, FixedImagesHaveTheirNamesAndCaps) {
  const struct {
    const char* accessor;
    ThemeImageSpec expected;
  } cases[] = {
      {"backgroundGroupButtons", {"BackgroundGroupButtons", ImageSizing::resizable(6, 6, 6, 6)}},
      {"backgroundAds", {"BackgroundAd", ImageSizing::resizable(6, 6, 6, 6)}},
      {"kivanoImage", plain("Kivano")},
      {"kivanoTextImage", plain("KivanoText")},
      {"backgroundImageForTextFieldOnSearchBar", {"BackgroundTextField", ImageSizing::resizable(6, 6, 6, 6)}},
      {"iconWarnRed", plain("IconWarnRed")},
      {"detailLine", {"DetailLine", ImageSizing::resizable(0, 4, 0, 4)}},
      {"detailNoImage", {"DetailNoImage", ImageSizing::stretchable(10, 10)}},
      {"detailImagePictureCount", {"DetailPictureCount", ImageSizing::stretchable(8, 0)}},
      {"detailGalleryCountImage", {"DetailGalleryCount", ImageSizing::resizable(4, 4, 4, 4)}},
      {"detailLoadingImage", {"DetailHolderImage", ImageSizing::resizable(4, 4, 4, 4)}},
      {"lineSeparatorImage", {"Line", ImageSizing::resizable(0, 6, 0, 6)}},
      {"itemBackgroundImage", {"BackgroundList", ImageSizing::resizable(10, 10, 10, 10)}},
      {"itemTopBackgroundImage", {"TopBackgroundList", ImageSizing::resizable(10, 10, 10, 10)}},
      {"itemLoadingImage", {"ListHolderImage", ImageSizing::resizable(4, 4, 4, 4)}},
      {"detailImageBackgroundColor", plain("BackgroundNoLine")},
      {"noSuchAccessor", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ThemeImageNames::fixed(c.accessor), c.expected) << c.accessor;
}

// The two helpers take their arguments in opposite orders: kivanoIcon takes type then state, and
// menuIcon takes state then type, as menuIcon(0, 5) giving MenuJobs shows. State 1 adds Touch and
// 4 adds Selected. smsValidated lower-cases the language, so DE gives SMSValidated_de.
TEST(ThemeImageNamesTest, ComposedNamesFollowTypeAndState) {
  const struct {
    ThemeImageSpec actual;
    const char* expected;
  } cases[] = {
      {ThemeImageNames::kivanoIcon(1, 4), "IconStatusFavoriteSelected"},
      {ThemeImageNames::kivanoIcon(0, 1), "IconSearchTouch"},
      {ThemeImageNames::kivanoIcon(2, 0), "IconVisited"},
      {ThemeImageNames::kivanoIcon(2, 5), "IconVisited"},  // both bits: neither piece
      {ThemeImageNames::kivanoIcon(9, 4), "IconSelected"},  // an unknown type adds no piece
      {ThemeImageNames::cellAccessory(0), "Indicator"},
      {ThemeImageNames::cellAccessory(1), "Checkmark"},
      {ThemeImageNames::menuIcon(1, 4), "MenuCars"},  // no highlighted variant
      {ThemeImageNames::menuIcon(4, 4), "MenuCarsSelected"},
      {ThemeImageNames::menuIcon(0, 0), "MenuFavoritesIcon"},
      {ThemeImageNames::menuIcon(4, 1), "MenuSavedSearchesIconSelected"},
      {ThemeImageNames::menuIcon(0, 2), "MenuRealEstatesRent"},
      {ThemeImageNames::menuIcon(0, 3), "MenuRealEstatesBuy"},
      {ThemeImageNames::menuIcon(0, 5), "MenuJobs"},
      {ThemeImageNames::menuIcon(0, 6), "MenuAllCategories"},
      {ThemeImageNames::menuIcon(0, 7), "Menu"},
      {ThemeImageNames::detailBackground(0), "DetailBackgroundTop"},
      {ThemeImageNames::detailBackground(1), "DetailBackgroundCenter"},
      {ThemeImageNames::detailBackground(2), "DetailBackgroundBottom"},
      {ThemeImageNames::rating(0), "StarRating"},
      {ThemeImageNames::rating(1), "StarRating"},
      {ThemeImageNames::rating(4), "StarRatingSelected"},
      {ThemeImageNames::iconSearch(1), "IconSearch"},
      {ThemeImageNames::iconSearch(4), "IconSearchSelected"},
      {ThemeImageNames::smsValidated("fr"), "SMSValidated_fr"},
      {ThemeImageNames::smsValidated("DE"), "SMSValidated_de"},
      {ThemeImageNames::skg("it"), "SKG_it"},
      {ThemeImageNames::skg("en"), "SKG_en"},
      {ThemeImageNames::externalLinkBackground(0), "ButtonExternal"},
      {ThemeImageNames::externalLinkBackground(1), "ButtonExternalTouch"},
      {ThemeImageNames::textFieldBackground(), "CellTop"},
  };
  // Only the names are compared here; the sizing of two specs is checked below.
  for (const auto& c : cases) EXPECT_EQ(c.actual.name, c.expected);
  // Only accessory types 0 and 1 have images.
  EXPECT_TRUE(ThemeImageNames::cellAccessory(2).isNone());
  EXPECT_TRUE(ThemeImageNames::cellAccessory(-1).isNone());
  // The centre piece is capped 2, 6, 2, 6, and the touched external link 0, 6, 0, 30.
  EXPECT_EQ(ThemeImageNames::detailBackground(1).sizing, ImageSizing::resizable(2, 6, 2, 6));
  EXPECT_EQ(ThemeImageNames::externalLinkBackground(1).sizing, ImageSizing::resizable(0, 6, 0, 30));
}

TEST(ThemeImageNamesTest, AllNamesCoverEveryRuleOnceAndNothingEmpty) {
  const auto names = ThemeImageNames::allNames();
  // Sorting is what makes the binary_search lookups below valid.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list, finding no equal neighbours means no name appears twice.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const char* expected : {"Button", "ButtonTouch", "ButtonSelected", "ButtonPrimarySelected",
                               "ButtonDeleteImageTouch", "IconStatusFavoriteSelected", "MenuJobsSelected",
                               "SKG_en", "SMSValidated_it", "BackgroundNoLine", "CheckWhite", "CellTop"}) {
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), expected)) << expected;
  }
  for (const auto& n : names) EXPECT_FALSE(n.empty());
  // Names that only out-of-range values compose are not part of the set.
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string("Icon")));
  EXPECT_FALSE(std::binary_search(names.begin(), names.end(), std::string("MenuTouch")));
}

}  // namespace
