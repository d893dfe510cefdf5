/*
 * Serves the app's look. Fonts are made once per accessor, colours are looked up by name in
 * ThemeColors, and images are loaded by name from the shared image store and given their sizing in
 * imageFor. The button set-ups read the ButtonStyles tables. The constructor adds the theme image
 * folder to the store's search path, so the theme images are found by name once a theme has been
 * made. Localized text and the language code come through two closures bound to the shared
 * localization. Colour and image accessors look up again on every call.
 */
#include "app/shell/theme/KivanoTheme.h"

#include <cmath>

#include "app/shell/theme/ButtonStyles.h"
#include "app/shell/theme/ThemeColors.h"
#include "app/shell/theme/ThemeImageNames.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/View.h"

namespace app {

// Both closures call the shared localization when used, so a language change shows at the next
// localizedText or languageCode call; a missing language code becomes "".
KivanoTheme::KivanoTheme()
    : text_([](const std::string& key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }),
      language_([] { return kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or(""); }) {
  // The built theme images, findable by name.
  ui::ImageStore::shared().addSearchPath(imagesFolder());
}

// The family names are fixed, and the bold set uses the medium weight of the same family.
ui::Font KivanoTheme::lightFontSize(double size) { return ui::Font::named("HelveticaNeue-Light", size); }
ui::Font KivanoTheme::regularFontSize(double size) { return ui::Font::named("HelveticaNeue", size); }
ui::Font KivanoTheme::boldFontSize(double size) { return ui::Font::named("HelveticaNeue-Medium", size); }

// The "theme" folder under the platform resources directory.
std::string KivanoTheme::imagesFolder() { return (platform::Paths::resourcesDir() / "theme").string(); }

// Without a text closure the key itself is returned.
std::string KivanoTheme::localizedText(const std::string& key) const { return text_ ? text_(key) : key; }
std::string KivanoTheme::languageCode() const { return language_ ? language_() : std::string(); }

// Each font accessor makes its font once (thread-safe static) and hands out that one object.
#define KIVANO_CACHED_FONT(accessor, factory, size) \
  ui::Font KivanoTheme::accessor() {                  \
    static const ui::Font font = factory(size);       \
    return font;                                      \
  }
KIVANO_CACHED_FONT(lightFont12, lightFontSize, 12)
KIVANO_CACHED_FONT(lightFont13, lightFontSize, 13)
KIVANO_CACHED_FONT(lightFont14, lightFontSize, 14)
KIVANO_CACHED_FONT(lightFont16, lightFontSize, 16)
KIVANO_CACHED_FONT(lightFont17, lightFontSize, 17)
KIVANO_CACHED_FONT(lightFont18, lightFontSize, 18)
KIVANO_CACHED_FONT(regularFont12, regularFontSize, 12)
KIVANO_CACHED_FONT(regularFont14, regularFontSize, 14)
KIVANO_CACHED_FONT(regularFont16, regularFontSize, 16)
KIVANO_CACHED_FONT(regularFont18, regularFontSize, 18)
KIVANO_CACHED_FONT(boldFont12, boldFontSize, 12)
KIVANO_CACHED_FONT(boldFont14, boldFontSize, 14)
KIVANO_CACHED_FONT(boldFont17, boldFontSize, 17)
KIVANO_CACHED_FONT(boldFont19, boldFontSize, 19)
#undef KIVANO_CACHED_FONT

ui::Font KivanoTheme::functionButtonFont() { return lightFont14(); }

// An unknown name gives a clear colour instead of an error. setupButtonState passes badge colour
// names straight through here.
ui::Color KivanoTheme::named(const char* accessor) const {
  const auto rgb = ThemeColors::named(accessor);
  return rgb ? ui::Color::rgb(rgb->red, rgb->green, rgb->blue) : ui::Color::clear();
}

// Each accessor passes its own name, which must exactly match a key ThemeColors knows.
ui::Color KivanoTheme::titleNavigationColor() { return named("titleNavigationColor"); }
ui::Color KivanoTheme::mainTextColor() { return named("mainTextColor"); }
ui::Color KivanoTheme::secondaryTextColor() { return named("secondaryTextColor"); }
ui::Color KivanoTheme::subTitleColor() { return named("subTitleColor"); }
ui::Color KivanoTheme::primaryBlueColor() { return named("primaryBlueColor"); }
ui::Color KivanoTheme::secondaryBlueColor() { return named("secondaryBlueColor"); }
ui::Color KivanoTheme::primaryOrangeColor() { return named("primaryOrangeColor"); }
ui::Color KivanoTheme::secondaryOrangeColor() { return named("secondaryOrangeColor"); }
ui::Color KivanoTheme::thirsOrangeColor() { return named("thirsOrangeColor"); }
ui::Color KivanoTheme::secondaryHighlightedColor() { return named("secondaryHighlightedColor"); }
ui::Color KivanoTheme::placeHolderColor() { return named("placeHolderColor"); }
ui::Color KivanoTheme::activeButtonColor() { return named("activeButtonColor"); }
ui::Color KivanoTheme::inCheckButtonColor() { return named("inCheckButtonColor"); }
ui::Color KivanoTheme::inActiveButtonColor() { return named("inActiveButtonColor"); }
ui::Color KivanoTheme::expiredButtonColor() { return named("expiredButtonColor"); }
ui::Color KivanoTheme::buttonTextColor() { return named("buttonTextColor"); }
ui::Color KivanoTheme::titleTableViewColor() { return named("titleTableViewColor"); }
ui::Color KivanoTheme::titleInfoColor() { return named("titleInfoColor"); }
ui::Color KivanoTheme::descriptionColor() { return named("descriptionColor"); }
ui::Color KivanoTheme::lineColor() { return named("lineColor"); }
ui::Color KivanoTheme::redColor() { return named("redColor"); }
ui::Color KivanoTheme::galleryBackgroundColor() { return named("galleryBackgroundColor"); }
ui::Color KivanoTheme::navigationBarColor() { return named("navigationBarColor"); }
ui::Color KivanoTheme::backgroundColor() { return named("backgroundColor"); }
ui::Color KivanoTheme::detailNoImageColor() { return named("detailNoImageColor"); }
ui::Color KivanoTheme::tableViewCellSeparatorColor() { return named("tableViewCellSeparatorColor"); }
ui::Color KivanoTheme::detailPostedDateColor() { return named("detailPostedDateColor"); }
// A colour tiled from the named image.
ui::Color KivanoTheme::detailImageBackgroundColor() {
  return ui::Color::pattern(imageFor(ThemeImageNames::fixed("detailImageBackgroundColor")));
}

// Only the exact highlighted state gets the highlighted colour; selected or combined states stay
// blue.
ui::Color KivanoTheme::functionButtonTextColorForState(unsigned state) {
  return state == ThemeStateHighlighted ? secondaryHighlightedColor() : secondaryBlueColor();
}

// A spec of none, or a name the store cannot find, gives null. Resizable images get all four caps;
// stretchable ones take only the left cap as width and the top cap as height.
ui::ImagePtr KivanoTheme::imageFor(const ThemeImageSpec& spec) {
  if (spec.isNone()) return nullptr;
  ui::ImagePtr image = ui::ImageStore::shared().named(spec.name);
  if (!image) return nullptr;
  switch (spec.sizing.kind) {
    case ImageSizing::Kind::Plain: return image;
    case ImageSizing::Kind::Resizable: return image->resizable(insets(spec.sizing.caps));
    case ImageSizing::Kind::Stretchable: return image->stretchable(spec.sizing.caps.left, spec.sizing.caps.top);
  }
  return image;
}

ui::ImagePtr KivanoTheme::backgroundGroupButtons() { return imageFor(ThemeImageNames::fixed("backgroundGroupButtons")); }
ui::ImagePtr KivanoTheme::backgroundAds() { return imageFor(ThemeImageNames::fixed("backgroundAds")); }
ui::ImagePtr KivanoTheme::kivanoImage() { return imageFor(ThemeImageNames::fixed("kivanoImage")); }
ui::ImagePtr KivanoTheme::kivanoTextImage() { return imageFor(ThemeImageNames::fixed("kivanoTextImage")); }
ui::ImagePtr KivanoTheme::backgroundImageForTextFieldOnSearchBar() {
  return imageFor(ThemeImageNames::fixed("backgroundImageForTextFieldOnSearchBar"));
}
ui::ImagePtr KivanoTheme::iconWarnRed() { return imageFor(ThemeImageNames::fixed("iconWarnRed")); }
ui::ImagePtr KivanoTheme::detailLine() { return imageFor(ThemeImageNames::fixed("detailLine")); }
ui::ImagePtr KivanoTheme::detailNoImage() { return imageFor(ThemeImageNames::fixed("detailNoImage")); }
ui::ImagePtr KivanoTheme::detailImagePictureCount() { return imageFor(ThemeImageNames::fixed("detailImagePictureCount")); }
ui::ImagePtr KivanoTheme::detailGalleryCountImage() { return imageFor(ThemeImageNames::fixed("detailGalleryCountImage")); }
ui::ImagePtr KivanoTheme::detailLoadingImage() { return imageFor(ThemeImageNames::fixed("detailLoadingImage")); }
ui::ImagePtr KivanoTheme::lineSeparatorImage() { return imageFor(ThemeImageNames::fixed("lineSeparatorImage")); }
ui::ImagePtr KivanoTheme::itemBackgroundImage() { return imageFor(ThemeImageNames::fixed("itemBackgroundImage")); }
ui::ImagePtr KivanoTheme::itemTopBackgroundImage() { return imageFor(ThemeImageNames::fixed("itemTopBackgroundImage")); }
ui::ImagePtr KivanoTheme::itemLoadingImage() { return imageFor(ThemeImageNames::fixed("itemLoadingImage")); }

// These build the name from their arguments and share imageFor's null rules.
ui::ImagePtr KivanoTheme::kivanoIcon(std::int32_t iconType, unsigned state) {
  return imageFor(ThemeImageNames::kivanoIcon(iconType, state));
}
ui::ImagePtr KivanoTheme::tableViewCellAccessoryImageWithType(std::int32_t type) {
  return imageFor(ThemeImageNames::cellAccessory(type));
}
ui::ImagePtr KivanoTheme::functionButtonImageForState(unsigned state, std::int32_t buttonType) {
  return imageFor(ButtonStyles::backgroundImage(state, buttonType));
}
ui::ImagePtr KivanoTheme::menuImageIconForState(unsigned state, std::int32_t menuIcon) {
  return imageFor(ThemeImageNames::menuIcon(state, menuIcon));
}
ui::ImagePtr KivanoTheme::image(std::int32_t imageType) { return imageFor(ThemeImageNames::forImageType(imageType)); }
ui::ImagePtr KivanoTheme::detailBackgroundImageWithType(std::int32_t type) {
  return imageFor(ThemeImageNames::detailBackground(type));
}
// The badges follow the app language at each call.
ui::ImagePtr KivanoTheme::detailSKGImage() { return imageFor(ThemeImageNames::skg(languageCode())); }
ui::ImagePtr KivanoTheme::detailUserSMSValidatedImage() {
  return imageFor(ThemeImageNames::smsValidated(languageCode()));
}
ui::ImagePtr KivanoTheme::ratingImageForState(unsigned state) { return imageFor(ThemeImageNames::rating(state)); }
ui::ImagePtr KivanoTheme::iconSearchImageForState(unsigned state) {
  return imageFor(ThemeImageNames::iconSearch(state));
}

// 15 points left and right; the picture counter adds these 30 points to its title width.
ui::EdgeInsets KivanoTheme::buttonTextDefaultEdgeInset() { return {0, 15, 0, 15}; }

// Rounded up to whole points; for example, 47.2 becomes 48.
double KivanoTheme::titleWidth(const std::string& title, const ui::Font& font) {
  return std::ceil(ui::TextMeasurer::standard().widthOf(title, font));
}

// Colour and background are set only for the given state, while font, title and content insets
// apply to all states. Example: type 21 gives a white Light16 title, its localized key, and
// bigPadding left and right. A DeletePicture row gives padding on the left and 34 on the right.
void KivanoTheme::setupButton(ui::Button* button, std::int32_t buttonType, unsigned state) {
  if (!button) return;
  button->setBackgroundColor(ui::Color::clear());
  const ButtonStyles::Style& style = ButtonStyles::style(buttonType);
  const ui::ImagePtr background = functionButtonImageForState(state, buttonType);
  const ui::Color color = style.color == ButtonStyles::TitleColor::White ? ui::Color::white() : secondaryBlueColor();
  const ui::Font font = style.font == ButtonStyles::TitleFont::Light16 ? lightFont16() : lightFont14();
  ui::EdgeInsets content{0, bigPadding(), 0, bigPadding()};
  if (style.content == ButtonStyles::ContentInsets::Zero) content = {};
  if (style.content == ButtonStyles::ContentInsets::DeletePicture) content = {0, padding(), 0, 34};

  button->setTitleColor(color, state);
  button->setBackgroundImage(background, state);
  button->setTitleFont(font);
  // The literal flag skips the lookup, so the key text is shown as it stands.
  if (style.titleKey) button->setTitle(style.titleIsLiteral ? style.titleKey : localizedText(style.titleKey));
  button->setContentEdgeInsets(content);
}

// Types with no image-text style keep the white Light14 defaults and no title change, and get a
// null icon that clears the image.
void KivanoTheme::setupImageTextButton(ui::Button* button, std::int32_t buttonType, unsigned state) {
  if (!button) return;
  button->setBackgroundColor(ui::Color::clear());
  const ui::ImagePtr background = functionButtonImageForState(state, buttonType);
  ui::Color color = ui::Color::white();
  ui::Font font = lightFont14();
  std::optional<std::string> title;
  ui::ImagePtr icon;
  ui::EdgeInsets titleInsets{};
  bool mirrored = false;
  if (const auto style = ButtonStyles::imageTextStyle(buttonType)) {
    title = localizedText(style->titleKey);
    icon = image(style->iconImageType);
    color = style->color == ButtonStyles::TitleColor::White ? ui::Color::white() : secondaryBlueColor();
    font = style->boldFont ? boldFont14() : lightFont14();
    // The title insets apply only to styled types and leave padding between the icon and the text.
    titleInsets = {0, padding(), 0, 0};
    mirrored = style->mirrored;
  }
  button->setBackgroundImage(background, state);
  if (title) button->setTitle(*title);
  button->setImage(icon);
  button->setTitleColor(color, state);
  button->setTitleFont(font);
  button->setTitleEdgeInsets(titleInsets);
  // Flipping the whole button moves the icon to the right; flipping the title and the image back
  // keeps both readable.
  if (mirrored) {
    // Mirrored as a whole, with the title and icon mirrored back: the icon shows right of the text, which
    // reads normally.
    const auto mirror = ui::AffineTransform::scale(-1, 1);
    button->setTransform(mirror);
    button->setTitleTransform(mirror);
    button->setImageTransform(mirror);
  }
}

// Sets the shared link look. The title colour applies only to the given state.
void KivanoTheme::applyLinkLook(ui::Button& button, unsigned state) {
  button.setTranslatesAutoresizingMaskIntoConstraints(true);
  button.setBackgroundColor(ui::Color::clear());
  button.setTitleFont(lightFont14());
  button.setTitleColor(secondaryBlueColor(), state);
}

void KivanoTheme::setupLinkButton(ui::Button* button, const std::string& title, std::int32_t imageType,
                                  std::int32_t alignment, unsigned state) {
  if (!button) return;
  applyLinkLook(*button, state);
  button->setTitle(title);
  button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  const ui::ImagePtr icon = image(imageType);
  button->setImage(icon, state);

  const double width = titleWidth(title, lightFont14());
  const double iconWidth = icon ? icon->size().width : 0;
  // Shifting the title left by the icon width, and the image right by the title width plus
  // smallPadding, puts the icon behind the text.
  if (alignment == LinkIconAfterTitle) {
    // The icon moves behind the text.
    button->setTitleEdgeInsets({0, -iconWidth, 0, 0});
    button->setImageEdgeInsets({0, smallPadding() + width, 0, 0});
  } else {
    button->setTitleEdgeInsets({0, smallPadding(), 0, 0});
    // The dimmed variant returns before resizing, so its frame width stays as it was.
    if (alignment == LinkIconBeforeTitleDimmed) {
      button->setTitleColor(placeHolderColor(), state);
      return;
    }
  }
  ui::Rect frame = button->frame();
  // The width is the title, the icon and three smallPadding gaps; a 60-point title with a 12-point
  // icon gives 72 plus three gaps.
  frame.size.width = width + iconWidth + 3 * smallPadding();
  button->setFrame(frame);
}

// The button type is ignored, and the width is exactly the rounded title width, with no padding.
void KivanoTheme::setupTextButton(ui::Button* button, const std::string& title, std::int32_t /*buttonType*/,
                                  ui::ContentHorizontalAlignment alignment, unsigned state) {
  if (!button) return;
  applyLinkLook(*button, state);
  button->setTitle(title);
  button->setContentHorizontalAlignment(alignment);
  ui::Rect frame = button->frame();
  frame.size.width = titleWidth(title, lightFont14());
  button->setFrame(frame);
}

// Unknown states get the default badge from ButtonStyles.
void KivanoTheme::setupButtonState(ui::Button* button, std::int32_t advertState) {
  if (!button) return;
  const auto badge = ButtonStyles::stateBadge(advertState);
  button->setBackgroundColor(named(badge.colorName));
  button->setTitle(localizedText(badge.titleKey));
}

// Relates the same attribute of the view and the container and adds the constraint to the
// container. With no container, it relates the view to nothing and the view holds it; for example,
// Width with 50 fixes the width.
void KivanoTheme::addConstraintForView(ui::View* view, ui::View* containerView, ui::LayoutAttribute attribute,
                                       float constant) {
  if (!view) return;
  ui::View* holder = containerView ? containerView : view;
  holder->addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, containerView,
                                                                 attribute, 1, constant));
}

// Does nothing unless both the view and the container are given. The container holds the
// constraint, and relateView may be null.
void KivanoTheme::addConstraintForView(ui::View* view, ui::LayoutAttribute attribute, ui::View* relateView,
                                       ui::LayoutAttribute relateAttribute, float constant, ui::View* containerView) {
  if (!view || !containerView) return;
  containerView->addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal,
                                                                        relateView, relateAttribute, 1, constant));
}

}  // namespace app
