/*
 * Builds the asset name and sizing of every theme image: a fixed table looked up by accessor,
 * switch rules for enum values, and names composed from a base, a type piece and a state suffix.
 * allImages runs each rule over the named enum values, the states 0, 1 and 4, the four app
 * languages and button types 0...46. It drops empty specs, sorts by name and removes adjacent
 * equal specs, so a name sized two ways stays twice; allNames then keeps each name once. The
 * static tables are built on first call and shared afterwards.
 */
#include "app/shell/theme/ThemeImageNames.h"

#include <algorithm>
#include <cctype>

#include "app/shell/theme/ButtonStyles.h"

namespace app {

namespace {

ThemeImageSpec plain(std::string name) { return {std::move(name), ImageSizing::plain()}; }
// Arguments go top, left, bottom, right, the same order as ImageSizing::resizable.
ThemeImageSpec caps(std::string name, double t, double l, double b, double r) {
  return {std::move(name), ImageSizing::resizable(t, l, b, r)};
}
// Left comes before top here; stretchable stores them in caps.left and caps.top, so
// stretch("AlertInfo", 4, 32) gives caps.left 4 and caps.top 32.
ThemeImageSpec stretch(std::string name, double left, double top) {
  return {std::move(name), ImageSizing::stretchable(left, top)};
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127; "DE" becomes "de".
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The piece appended for a state in the rules that know both variants.
const char* touchOrSelected(unsigned state) {
  // States are compared whole, so a combined value such as 5 (highlighted and selected) gets no
  // suffix and names the normal image.
  if (state == ThemeStateSelected) return "Selected";
  if (state == ThemeStateHighlighted) return "Touch";
  return "";
}

// A highlighted state falls back to the base name, because these rules have no touch variant.
const char* selectedOnly(unsigned state) { return state == ThemeStateSelected ? "Selected" : ""; }

}  // namespace

const std::vector<std::pair<std::string_view, ThemeImageSpec>>& ThemeImageNames::fixedImages() {
  // This order is the order allImages adds the specs in before sorting.
  static const std::vector<std::pair<std::string_view, ThemeImageSpec>> images{
      {"backgroundGroupButtons", caps("BackgroundGroupButtons", 6, 6, 6, 6)},
      {"backgroundAds", caps("BackgroundAd", 6, 6, 6, 6)},
      {"kivanoImage", plain("Kivano")},
      {"kivanoTextImage", plain("KivanoText")},
      {"backgroundImageForTextFieldOnSearchBar", caps("BackgroundTextField", 6, 6, 6, 6)},
      {"iconWarnRed", plain("IconWarnRed")},
      {"detailLine", caps("DetailLine", 0, 4, 0, 4)},
      {"detailNoImage", stretch("DetailNoImage", 10, 10)},
      {"detailImagePictureCount", stretch("DetailPictureCount", 8, 0)},
      {"detailGalleryCountImage", caps("DetailGalleryCount", 4, 4, 4, 4)},
      {"detailLoadingImage", caps("DetailHolderImage", 4, 4, 4, 4)},
      {"lineSeparatorImage", caps("Line", 0, 6, 0, 6)},
      {"itemBackgroundImage", caps("BackgroundList", 10, 10, 10, 10)},
      {"itemTopBackgroundImage", caps("TopBackgroundList", 10, 10, 10, 10)},
      {"itemLoadingImage", caps("ListHolderImage", 4, 4, 4, 4)},
      // The tile behind the detail pictures (a pattern colour).
      {"detailImageBackgroundColor", plain("BackgroundNoLine")},
  };
  return images;
}

ThemeImageSpec ThemeImageNames::fixed(std::string_view accessor) {
  // Linear scan that returns the first match; an unknown accessor gets a default spec, whose empty
  // name means no image.
  for (const auto& [name, spec] : fixedImages()) {
    if (name == accessor) return spec;
  }
  return {};
}

ThemeImageSpec ThemeImageNames::forImageType(std::int32_t type) {
  switch (type) {
    case ImageTypeTopMarkPremium: return plain("TopMarkPremium");
    case ImageTypeTopMarkPrestige: return plain("TopMarkPrestige");
    case ImageTypeAlertInfo: return stretch("AlertInfo", 4, 32);
    case ImageTypeAlertError: return stretch("AlertError", 4, 32);
    case ImageTypeLinkNone: return plain("LinkNone");
    case ImageTypeLinkNoneWhite: return plain("LinkNoneWhite");
    case ImageTypeBgMask: return stretch("BgMask", 6, 6);
    case ImageTypeCamera: return plain("Camera");
    case ImageTypeBluePhone: return plain("BluePhone");
    case ImageTypeBlackPhone: return plain("BlackPhone");
    case ImageTypeTextField: return plain("TextField");
    case ImageTypeBgContact: return stretch("BgContact", 6, 6);
    case ImageTypeDetailAttributeCheckmark: return plain("DetailAttributeCheckmark");
    case ImageTypeIconImported: return plain("IconImported");
    case ImageTypeImageNumber: return stretch("ImageNumber", 17, 27);
    case ImageTypeCheckWhite: return plain("CheckWhite");
    default: return {};  // 15 and everything outside 0...16
  }
}

ThemeImageSpec ThemeImageNames::kivanoIcon(std::int32_t type, unsigned state) {
  // An unknown type adds no piece, so type 7 in state 4 gives "IconSelected". allImages only asks
  // for types 0...2, so such names are never listed.
  std::string name = "Icon";
  switch (type) {
    case IconTypeSearch: name += "Search"; break;
    case IconTypeFavorite: name += "StatusFavorite"; break;
    case IconTypeVisited: name += "Visited"; break;
    default: break;
  }
  return plain(name + touchOrSelected(state));
}

ThemeImageSpec ThemeImageNames::cellAccessory(std::int32_t type) {
  switch (type) {
    case CellAccessoryImageIndicator: return plain("Indicator");
    case CellAccessoryImageCheckmark: return plain("Checkmark");
    default: return {};
  }
}

ThemeImageSpec ThemeImageNames::menuIcon(unsigned state, std::int32_t type) {
  static constexpr const char* kPieces[] = {"FavoritesIcon", "SavedSearchesIcon", "RealEstatesRent",
                                            "RealEstatesBuy", "Cars", "Jobs", "AllCategories"};
  std::string name = "Menu";
  // The bounds check guards the array index; an out-of-range type such as -1 in state 0 gives
  // plain "Menu".
  if (type >= 0 && type < static_cast<std::int32_t>(std::size(kPieces))) name += kPieces[type];
  return plain(name + selectedOnly(state));
}

ThemeImageSpec ThemeImageNames::detailBackground(std::int32_t type) {
  // An unknown type still yields "DetailBackground" with caps, not an empty spec.
  std::string name = "DetailBackground";
  switch (type) {
    case DetailBackgroundTop: name += "Top"; break;
    case DetailBackgroundCenter: name += "Center"; break;
    case DetailBackgroundBottom: name += "Bottom"; break;
    default: break;
  }
  return caps(name, 2, 6, 2, 6);
}

ThemeImageSpec ThemeImageNames::rating(unsigned state) { return plain(std::string("StarRating") + selectedOnly(state)); }

ThemeImageSpec ThemeImageNames::iconSearch(unsigned state) {
  return plain(std::string("IconSearch") + selectedOnly(state));
}

ThemeImageSpec ThemeImageNames::smsValidated(const std::string& languageCode) {
  return plain("SMSValidated_" + lower(languageCode));
}

ThemeImageSpec ThemeImageNames::skg(const std::string& languageCode) { return plain("SKG_" + lower(languageCode)); }

ThemeImageSpec ThemeImageNames::externalLinkBackground(unsigned state) {
  // Only the highlighted state gets "Touch"; selected uses the normal background.
  return caps(state == ThemeStateHighlighted ? "ButtonExternalTouch" : "ButtonExternal", 0, 6, 0, 30);
}

ThemeImageSpec ThemeImageNames::textFieldBackground() { return plain("CellTop"); }

const std::vector<ThemeImageSpec>& ThemeImageNames::tabBarImages() {
  static const std::vector<ThemeImageSpec> images{plain("TabIconSearch"),   plain("IconSearchBlue"),
                                                  plain("TabIconInsert"),   plain("IconInsertBlue"),
                                                  plain("TabIconMyKivano"), plain("IconMyKivanoBlue")};
  return images;
}

const std::vector<ThemeImageSpec>& ThemeImageNames::screenImages() {
  static const std::vector<ThemeImageSpec> images{plain("ListNoImage")};
  return images;
}

std::vector<ThemeImageSpec> ThemeImageNames::allImages() {
  std::vector<ThemeImageSpec> images;
  auto add = [&](const ThemeImageSpec& spec) {
    // Empty specs are rule results that mean "no image", so they are skipped rather than listed.
    if (!spec.isNone()) images.push_back(spec);
  };
  const unsigned states[] = {ThemeStateNormal, ThemeStateHighlighted, ThemeStateSelected};
  for (const auto& [accessor, spec] : fixedImages()) add(spec);
  // The loop runs up to 16, so it also passes 15; forImageType gives an empty spec for 15 and add
  // drops it.
  for (std::int32_t t = 0; t <= ImageTypeCheckWhite; ++t) add(forImageType(t));
  for (std::int32_t t = 0; t <= CellAccessoryImageCheckmark; ++t) add(cellAccessory(t));
  for (std::int32_t t = 0; t <= DetailBackgroundBottom; ++t) add(detailBackground(t));
  // The three states each rule is expanded over; the state-free rules are added once, outside this
  // loop.
  for (unsigned s : states) {
    for (std::int32_t t = 0; t <= IconTypeVisited; ++t) add(kivanoIcon(t, s));
    for (std::int32_t t = 0; t <= MenuIconAllCategories; ++t) add(menuIcon(s, t));
    // Every button type and the first value past them, which a screen does pass.
    for (std::int32_t t = 0; t <= kButtonTypeCount; ++t) add(ButtonStyles::backgroundImage(s, t));
    add(rating(s));
    add(iconSearch(s));
    add(externalLinkBackground(s));
  }
  // These codes are already lower case, so lower leaves them as they are.
  for (const char* language : {"de", "fr", "it", "en"}) {
    add(smsValidated(language));
    add(skg(language));
  }
  add(textFieldBackground());
  for (const auto& spec : tabBarImages()) add(spec);
  for (const auto& spec : screenImages()) add(spec);
  // The sort compares names only, and being stable it keeps equal names in rule order. unique then
  // compares name and sizing and removes only neighbours, so one name sized two ways stays as two
  // entries.
  std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  images.erase(std::unique(images.begin(), images.end()), images.end());
  return images;
}

std::vector<std::string> ThemeImageNames::allNames() {
  std::vector<std::string> names;
  for (auto& spec : allImages()) {
    // The input is sorted, so checking against the last name pushed drops every repeat. Moving is
    // fine because the vector returned by allImages is discarded after the loop.
    if (names.empty() || names.back() != spec.name) names.push_back(std::move(spec.name));
  }
  return names;
}

}  // namespace app
