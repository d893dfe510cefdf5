/*
 * Holds the button look tables as constant data and answers lookups by integer button type or
 * advert state. The main table is indexed directly by button type. style() guards that index and
 * hands back a fallback row for anything outside it. backgroundImage() turns a row's family and
 * caps, plus a control state, into an image name and sizing. The image-and-text styles,
 * advert-state badges and function-button keys and insets are plain switches, with no mutable
 * state, so calls can come in any order; the theme and the function buttons read the answers and
 * do the set-up themselves.
 */
#include "app/shell/theme/ButtonStyles.h"

#include <array>

namespace app {

namespace {

using S = ButtonStyles;
using C = S::TitleColor;
using F = S::TitleFont;
using I = S::ContentInsets;

// Zero caps on every side, for rows whose background has no protected edges.
constexpr ThemeInsets kNoCaps{0, 0, 0, 0};
// Four-point caps on each side keep the background's corners out of the stretch. In the table
// below, the row at index n is the style of button type n, so rows must stay in the order of the
// type values; a null titleKey means setupButton leaves the button's title as it is.
constexpr ThemeInsets kCaps4{4, 4, 4, 4};

// One row per button type, in value order.
const std::array<S::Style, kButtonTypeCount> kStyles{{
    {"Menu", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                                  // 0
    {"BigClose", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                              // 1
    {"Secondary", kCaps4, "apps.action.savesearchjob", false, C::Blue, F::Light14, I::BigPadding},    // 2
    {"Sort", kNoCaps, "apps.action.sort", false, C::Blue, F::Light14, I::BigPadding},                 // 3
    {"DeleteAll", kNoCaps, "apps.action.deletesearchjobs", false, C::Blue, F::Light14, I::BigPadding},  // 4
    {"DeleteAll", kNoCaps, "apps.action.deletefavorites", false, C::Blue, F::Light14, I::BigPadding},   // 5
    {"DeleteGray", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                            // 6
    {"AddFavorite", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                           // 7
    {"Share", kNoCaps, "apps.action.share", false, C::Blue, F::Light14, I::BigPadding},               // 8
    {"Primary", kCaps4, nullptr, false, C::White, F::Light14, I::BigPadding},                         // 9
    {"Secondary", kCaps4, nullptr, false, C::Blue, F::Light14, I::BigPadding},                        // 10
    {"Search", {4, 4, 4, 24}, "apps.action.search", false, C::White, F::Light14, I::BigPadding},      // 11
    {"Secondary", kCaps4, "apps.action.refinesearch", false, C::Blue, F::Light14, I::Zero},           // 12
    {"Green", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                  // 13
    {"Grey", kCaps4, nullptr, false, C::Blue, F::Light14, I::BigPadding},                             // 14
    {"Primary", kCaps4, "apps.action.save", false, C::White, F::Light14, I::BigPadding},              // 15
    {"Grey", kCaps4, "apps.action.sharesms", false, C::Blue, F::Light14, I::BigPadding},              // 16
    {"Grey", kCaps4, "WhatsApp", true, C::Blue, F::Light14, I::BigPadding},                           // 17
    {"Grey", kCaps4, "apps.action.sharefacebook", false, C::Blue, F::Light14, I::BigPadding},         // 18
    {"Grey", kCaps4, "apps.action.sharetwitter", false, C::Blue, F::Light14, I::BigPadding},          // 19
    {"Primary", kCaps4, "apps.action.contactemail", false, C::White, F::Light14, I::BigPadding},      // 20
    {"Primary", kCaps4, "apps.action.contactexternal", false, C::White, F::Light16, I::BigPadding},   // 21
    {"Primary", kCaps4, "apps.action.send", false, C::White, F::Light14, I::BigPadding},              // 22
    {"CheckCircle", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                           // 23
    {"Primary", kCaps4, "apps.action.delete", false, C::White, F::Light14, I::BigPadding},            // 24
    {"Grey", kCaps4, "apps.action.cancel", false, C::Blue, F::Light14, I::BigPadding},                // 25
    {"Secondary", kCaps4, "apps.action.delete", false, C::Blue, F::Light14, I::BigPadding},           // 26
    {"Secondary", kCaps4, "apps.action.search", false, C::Blue, F::Light14, I::BigPadding},           // 27
    {"Secondary", kCaps4, "apps.login", false, C::Blue, F::Light14, I::BigPadding},                   // 28
    {"Secondary", kCaps4, "apps.action.logout", false, C::Blue, F::Light14, I::BigPadding},           // 29
    {"Secondary", kCaps4, "apps.action.search", false, C::Blue, F::Light14, I::BigPadding},           // 30
    {"Secondary", kCaps4, "apps.createlisting", false, C::Blue, F::Light14, I::BigPadding},           // 31
    {"", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero},                                      // 32
    {"DeleteImage", {0, 16, 0, 28}, "#Bil loschen", false, C::Blue, F::Light14, I::DeletePicture},    // 33
    {"Secondary", kCaps4, "#Meine Inserate", false, C::Blue, F::Light14, I::BigPadding},              // 34
    {"Secondary", kCaps4, "#Weiteres Inserat erstellen", false, C::Blue, F::Light14, I::BigPadding},  // 35
    {"Green", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                  // 36
    {"Primary", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                // 37
    {"Grey", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                   // 38
    {"Primary", kCaps4, "#Bearbeiten", false, C::White, F::Light14, I::BigPadding},                   // 39
    {"Grey", kCaps4, "#Bearbeiten", false, C::Blue, F::Light14, I::BigPadding},                       // 40
    {"Primary", kCaps4, "#Aktivieren", false, C::White, F::Light14, I::BigPadding},                   // 41
    {"Grey", kCaps4, "#Pausieren", false, C::Blue, F::Light14, I::BigPadding},                        // 42
    {"", kNoCaps, "#Inserat loschen", false, C::White, F::Light14, I::BigPadding},                    // 43
    {"Primary", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                // 44
    {"Primary", kCaps4, nullptr, false, C::Blue, F::Light14, I::Zero},                                // 45
}};

// The row handed out for an unknown type: empty family, so its background name is just "Button"
// plus any state suffix, no title key, a blue Light14 title and no content insets.
const S::Style kOutOfRange{"", kNoCaps, nullptr, false, C::Blue, F::Light14, I::Zero};

}  // namespace

// Returns a reference to a static row, so callers may keep it for the life of the process.
const ButtonStyles::Style& ButtonStyles::style(std::int32_t buttonType) {
  // The range test runs on the signed value before the cast, because a negative type such as -1
  // would otherwise become a huge size_t index. Both -1 and kButtonTypeCount land on kOutOfRange.
  if (buttonType < 0 || buttonType >= kButtonTypeCount) return kOutOfRange;
  return kStyles[static_cast<std::size_t>(buttonType)];
}

// Builds the name from the row's family and the exact state value. Example: type 9 ("Primary") in
// the highlighted state gives "ButtonPrimaryTouch", resizable with caps 4 on each side; type 32
// (empty family) in the normal state gives just "Button".
ThemeImageSpec ButtonStyles::backgroundImage(unsigned state, std::int32_t buttonType) {
  const Style& s = style(buttonType);
  std::string name = std::string("Button") + s.family;
  // Equality, not a bit test: a combined state such as selected plus highlighted gets no suffix
  // and uses the plain family image, as the normal state does.
  if (state == ThemeStateSelected) {
    name += "Selected";
  } else if (state == ThemeStateHighlighted) {
    name += "Touch";
  }
  return {std::move(name), ImageSizing::resizable(s.caps.top, s.caps.left, s.caps.bottom, s.caps.right)};
}

// Only five types carry an icon-and-text look. Every other type gets nullopt, and
// setupImageTextButton then keeps its defaults: a white Light14 title, no title change, no icon
// and no title insets.
std::optional<ButtonStyles::ImageTextStyle> ButtonStyles::imageTextStyle(std::int32_t buttonType) {
  switch (buttonType) {
    case ButtonTypeAdvertIsLive:
      return ImageTextStyle{"#lhr Inserat ist live", ImageTypeCheckWhite, C::White, false, false};
    case ButtonTypePromote:
      return ImageTextStyle{"#Web offnen & Promoten", ImageTypeLinkNoneWhite, C::White, false, true};
    case ButtonTypePromoteSecondary:
      return ImageTextStyle{"#Web offnen & Promoten", ImageTypeLinkNone, C::Blue, false, true};
    case ButtonTypeStartRegistration:
      return ImageTextStyle{"#Registration starten", ImageTypeLinkNoneWhite, C::White, true, true};
    case ButtonTypeStartSMSVerification:
      return ImageTextStyle{"#SMS Verifikation starten", ImageTypeLinkNoneWhite, C::White, true, true};
    default:
      return std::nullopt;
  }
}

// Maps an advert state to a title key and a colour name. KivanoTheme::named resolves the name
// later and gives a clear colour for any name ThemeColors does not know. Any unlisted state gets
// the default key with the inactive colour.
ButtonStyles::StateBadge ButtonStyles::stateBadge(std::int32_t advertState) {
  switch (advertState) {
    case VLAdvertStateExpired: return {"#ABGELAUFEN", "expiredButtonColor"};
    case VLAdvertStateInactive: return {"#INAkTIV", "inActiveButtonColor"};
    case VLAdvertStateInReview: return {"#IN PRUFUNG", "inCheckButtonColor"};
    case VLAdvertStateDraft: return {"#ENTWURF", "placeHolderColor"};
    case VLAdvertStateActive: return {"#AKTIV", "activeButtonColor"};
    default: return {"#UNKNOW", "inActiveButtonColor"};
  }
}

// Six types have a key. Any other type gets null, which KivFunctionButton turns into an empty
// title. For the favourite type this gives only the add text; KivFunctionButton sets both
// favourite titles itself.
const char* ButtonStyles::functionTitleKey(std::int32_t buttonType) {
  switch (buttonType) {
    case ButtonTypeSaveSearchJob: return "apps.action.savesearchjob";
    case ButtonTypeSort: return "apps.action.sort";
    case ButtonTypeDeleteSearchJobs: return "apps.action.deletesearchjobs";
    case ButtonTypeDeleteFavorites: return "apps.action.deletefavorites";
    case ButtonTypeFavorite: return "apps.action.addfavorite";
    case ButtonTypeShare: return "apps.action.share";
    default: return nullptr;
  }
}

// Only the left and right values vary, and KivanoTheme::insets converts the result for the button.
// Example: the sort type with "fr" gets left 20, while "de" or an empty code gets 25; any unlisted
// type, such as 0, gets left 30.
ThemeInsets ButtonStyles::functionTitleInsets(std::int32_t buttonType, const std::string& languageCode) {
  switch (buttonType) {
    case ButtonTypeSaveSearchJob: return {0, 26, 0, 0};
    // The French and Italian titles are longer: the sort title starts closer to its icon.
    case ButtonTypeSort: return {0, languageCode == "fr" || languageCode == "it" ? 20.0 : 25.0, 0, 0};
    // The two delete types and the favourite type share one inset that also has 10 points on the
    // right.
    case ButtonTypeDeleteSearchJobs:
    case ButtonTypeDeleteFavorites:
    case ButtonTypeFavorite: return {0, 30, 0, 10};
    case ButtonTypeShare: return {0, 22, 0, 0};
    default: return {0, 30, 0, 0};
  }
}

}  // namespace app
