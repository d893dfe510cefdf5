#pragma once

#include <cstdint>
#include <string>

namespace app {

// The enumerations of the theme. Arguments stay plain 32-bit integers at the theme's operations because
// callers may pass values outside them (the no-results cell styles button type 46); the rules say what such
// values give.

// Control states the theme composes image names from (the platform's bits).
enum ThemeControlState : unsigned { ThemeStateNormal = 0, ThemeStateHighlighted = 1, ThemeStateSelected = 4 };

enum ButtonType : std::int32_t {
  ButtonTypeMenu = 0,
  ButtonTypeBigClose = 1,
  ButtonTypeSaveSearchJob = 2,
  ButtonTypeSort = 3,
  ButtonTypeDeleteSearchJobs = 4,
  ButtonTypeDeleteFavorites = 5,
  ButtonTypeClearField = 6,
  ButtonTypeFavorite = 7,
  ButtonTypeShare = 8,
  ButtonTypePrimary = 9,
  ButtonTypeSecondary = 10,
  ButtonTypeSearch = 11,
  ButtonTypeRefineSearch = 12,
  ButtonTypeGreen = 13,
  ButtonTypeGrey = 14,
  ButtonTypeSave = 15,
  ButtonTypeShareSMS = 16,
  ButtonTypeShareWhatsApp = 17,
  ButtonTypeShareFacebook = 18,
  ButtonTypeShareTwitter = 19,
  ButtonTypeContactEmail = 20,
  ButtonTypeContactExternal = 21,
  ButtonTypeSend = 22,
  ButtonTypeCheckCircle = 23,
  ButtonTypeDelete = 24,
  ButtonTypeCancel = 25,
  ButtonTypeDeleteSecondary = 26,
  ButtonTypeSearchSecondary = 27,
  ButtonTypeLogin = 28,
  ButtonTypeLogout = 29,
  ButtonTypeNoteSearch = 30,
  ButtonTypeCreateListing = 31,
  ButtonTypePlain = 32,
  ButtonTypeDeletePicture = 33,
  ButtonTypeMyAdverts = 34,
  ButtonTypeCreateAnotherAdvert = 35,
  ButtonTypeAdvertIsLive = 36,
  ButtonTypePromote = 37,
  ButtonTypePromoteSecondary = 38,
  ButtonTypeEditPrimary = 39,
  ButtonTypeEdit = 40,
  ButtonTypeActivate = 41,
  ButtonTypePause = 42,
  ButtonTypeDeleteAdvert = 43,
  ButtonTypeStartRegistration = 44,
  ButtonTypeStartSMSVerification = 45,
};
constexpr std::int32_t kButtonTypeCount = 46;

enum ImageType : std::int32_t {
  ImageTypeTopMarkPremium = 0,
  ImageTypeTopMarkPrestige = 1,
  ImageTypeAlertInfo = 2,
  ImageTypeAlertError = 3,
  ImageTypeLinkNone = 4,
  ImageTypeLinkNoneWhite = 5,
  ImageTypeBgMask = 6,
  ImageTypeCamera = 7,
  ImageTypeBluePhone = 8,
  ImageTypeBlackPhone = 9,
  ImageTypeTextField = 10,
  ImageTypeBgContact = 11,
  ImageTypeDetailAttributeCheckmark = 12,
  ImageTypeIconImported = 13,
  ImageTypeImageNumber = 14,
  ImageTypeCheckWhite = 16,
};

enum IconType : std::int32_t { IconTypeSearch = 0, IconTypeFavorite = 1, IconTypeVisited = 2 };

enum CellAccessoryImage : std::int32_t { CellAccessoryImageIndicator = 0, CellAccessoryImageCheckmark = 1 };

enum MenuIcon : std::int32_t {
  MenuIconFavorites = 0,
  MenuIconSavedSearches = 1,
  MenuIconRealEstatesRent = 2,
  MenuIconRealEstatesBuy = 3,
  MenuIconCars = 4,
  MenuIconJobs = 5,
  MenuIconAllCategories = 6,
};

enum DetailBackground : std::int32_t { DetailBackgroundTop = 0, DetailBackgroundCenter = 1, DetailBackgroundBottom = 2 };

enum LinkButtonAlignment : std::int32_t { LinkIconAfterTitle = 0, LinkIconBeforeTitleDimmed = 1, LinkIconBeforeTitle = 2 };

enum ButtonFitAlignment : std::int32_t { ButtonFitLeft = 0, ButtonFitCenter = 1, ButtonFitRight = 2 };

// The advert state codes the state badge knows.
enum VLAdvertState : std::int32_t {
  VLAdvertStateExpired = 1,
  VLAdvertStateInactive = 2,
  VLAdvertStateInReview = 5,
  VLAdvertStateDraft = 6,
  VLAdvertStateActive = 10,
};

// Insets in points: top, left, bottom, right.
struct ThemeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const ThemeInsets&, const ThemeInsets&) = default;
};

// How a themed image is sized: as named, resizable with cap insets, or stretchable with a left cap width and
// a top cap height (held in `caps.left` and `caps.top`).
struct ImageSizing {
  enum class Kind { Plain, Resizable, Stretchable };
  Kind kind = Kind::Plain;
  ThemeInsets caps;
  friend bool operator==(const ImageSizing&, const ImageSizing&) = default;

  static ImageSizing plain() { return {}; }
  static ImageSizing resizable(double top, double left, double bottom, double right) {
    return {Kind::Resizable, {top, left, bottom, right}};
  }
  static ImageSizing stretchable(double left, double top) { return {Kind::Stretchable, {top, left, 0, 0}}; }
};

// A themed image: its asset name (empty: no image) and how it is sized.
struct ThemeImageSpec {
  std::string name;
  ImageSizing sizing;
  bool isNone() const { return name.empty(); }
  friend bool operator==(const ThemeImageSpec&, const ThemeImageSpec&) = default;
};

}  // namespace app
