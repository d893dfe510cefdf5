#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"

namespace app {

// The app's one theme. Fonts are made once per process and shared; colours and images are made at each
// call, images looked up by name in the image store (which keeps its own cache and logs a missing name
// once). Main thread.
class KivanoTheme final : public ApplicationThemeDelegate {
 public:
  KivanoTheme();

  // A new font of the face at the size on every call (the cached accessors below use them once).
  static ui::Font lightFontSize(double size);    // "HelveticaNeue-Light"
  static ui::Font regularFontSize(double size);  // "HelveticaNeue"
  static ui::Font boldFontSize(double size);     // "HelveticaNeue-Medium": the accessors named bold are Medium

  // Where the built theme images are: the resources folder's "theme". The image store must search it.
  static std::string imagesFolder();

  // The text of a key in the current language, and the current language code ("de", "fr", "it", "en").
  // Default: the shared localization. Tests give their own.
  using TextLookup = std::function<std::string(const std::string& key)>;
  using LanguageLookup = std::function<std::string()>;
  void setTextLookup(TextLookup lookup) { text_ = std::move(lookup); }
  void setLanguageLookup(LanguageLookup lookup) { language_ = std::move(lookup); }
  std::string localizedText(const std::string& key) const override;
  std::string languageCode() const;

  ui::Font lightFont12() override;
  ui::Font lightFont13() override;
  ui::Font lightFont14() override;
  ui::Font lightFont16() override;
  ui::Font lightFont17() override;
  ui::Font lightFont18() override;
  ui::Font regularFont12() override;
  ui::Font regularFont14() override;
  ui::Font regularFont16() override;
  ui::Font regularFont18() override;
  ui::Font boldFont12() override;
  ui::Font boldFont14() override;
  ui::Font boldFont17() override;
  ui::Font boldFont19() override;

  ui::Color titleNavigationColor() override;
  ui::Color mainTextColor() override;
  ui::Color secondaryTextColor() override;
  ui::Color subTitleColor() override;
  ui::Color primaryBlueColor() override;
  ui::Color secondaryBlueColor() override;
  ui::Color primaryOrangeColor() override;
  ui::Color secondaryOrangeColor() override;
  ui::Color thirsOrangeColor() override;
  ui::Color secondaryHighlightedColor() override;
  ui::Color placeHolderColor() override;
  ui::Color activeButtonColor() override;
  ui::Color inCheckButtonColor() override;
  ui::Color inActiveButtonColor() override;
  ui::Color expiredButtonColor() override;
  ui::Color buttonTextColor() override;
  ui::Color titleTableViewColor() override;
  ui::Color titleInfoColor() override;
  ui::Color descriptionColor() override;
  ui::Color lineColor() override;
  ui::Color redColor() override;
  ui::Color galleryBackgroundColor() override;
  ui::Color navigationBarColor() override;
  ui::Color backgroundColor() override;
  ui::Color detailNoImageColor() override;
  ui::ImagePtr backgroundGroupButtons() override;
  ui::ImagePtr backgroundAds() override;

  ui::ImagePtr kivanoIcon(std::int32_t iconType, unsigned state) override;
  ui::ImagePtr tableViewCellAccessoryImageWithType(std::int32_t type) override;
  ui::Color tableViewCellSeparatorColor() override;
  ui::ImagePtr functionButtonImageForState(unsigned state, std::int32_t buttonType) override;
  ui::Color functionButtonTextColorForState(unsigned state) override;
  ui::Font functionButtonFont() override;
  ui::ImagePtr menuImageIconForState(unsigned state, std::int32_t menuIcon) override;
  ui::ImagePtr kivanoImage() override;
  ui::ImagePtr kivanoTextImage() override;
  ui::ImagePtr image(std::int32_t imageType) override;
  ui::ImagePtr backgroundImageForTextFieldOnSearchBar() override;
  ui::ImagePtr iconWarnRed() override;
  ui::ImagePtr detailBackgroundImageWithType(std::int32_t type) override;
  ui::ImagePtr detailLine() override;
  ui::ImagePtr detailNoImage() override;
  ui::ImagePtr detailImagePictureCount() override;
  ui::ImagePtr detailSKGImage() override;
  ui::ImagePtr detailUserSMSValidatedImage() override;
  ui::ImagePtr detailGalleryCountImage() override;
  ui::Color detailImageBackgroundColor() override;
  ui::Color detailPostedDateColor() override;
  ui::ImagePtr detailLoadingImage() override;
  ui::EdgeInsets buttonTextDefaultEdgeInset() override;
  ui::ImagePtr ratingImageForState(unsigned state) override;
  ui::ImagePtr lineSeparatorImage() override;
  ui::ImagePtr iconSearchImageForState(unsigned state) override;
  ui::ImagePtr itemBackgroundImage() override;
  ui::ImagePtr itemTopBackgroundImage() override;
  ui::ImagePtr itemLoadingImage() override;

  void setupButton(ui::Button* button, std::int32_t buttonType, unsigned state) override;
  void setupImageTextButton(ui::Button* button, std::int32_t buttonType, unsigned state) override;
  void setupLinkButton(ui::Button* button, const std::string& title, std::int32_t imageType,
                       std::int32_t alignment, unsigned state) override;
  void setupTextButton(ui::Button* button, const std::string& title, std::int32_t buttonType,
                       ui::ContentHorizontalAlignment alignment, unsigned state) override;
  void setupButtonState(ui::Button* button, std::int32_t advertState) override;
  void addConstraintForView(ui::View* view, ui::View* containerView, ui::LayoutAttribute attribute,
                            float constant) override;
  void addConstraintForView(ui::View* view, ui::LayoutAttribute attribute, ui::View* relateView,
                            ui::LayoutAttribute relateAttribute, float constant, ui::View* containerView) override;

  float bigPadding() const override { return bigPadding_; }
  void setBigPadding(float value) override { bigPadding_ = value; }
  float padding() const override { return padding_; }
  void setPadding(float value) override { padding_ = value; }
  float smallPadding() const override { return smallPadding_; }
  void setSmallPadding(float value) override { smallPadding_ = value; }
  float rowHeight() const override { return rowHeight_; }
  void setRowHeight(float value) override { rowHeight_ = value; }
  float popupWidth() const override { return popupWidth_; }
  void setPopupWidth(float value) override { popupWidth_ = value; }

  // The image an entry describes: looked up by name, then made resizable or stretchable; null for no name or a
  // missing asset.
  static ui::ImagePtr imageFor(const ThemeImageSpec& spec);
  static ui::EdgeInsets insets(const ThemeInsets& i) { return {i.top, i.left, i.bottom, i.right}; }

 private:
  ui::Color named(const char* accessor) const;
  // Width of a one-line title in a font, rounded up as the platform's text measuring does.
  static double titleWidth(const std::string& title, const ui::Font& font);
  void applyLinkLook(ui::Button& button, unsigned state);

  float bigPadding_ = 15;
  float padding_ = 10;
  float smallPadding_ = 8;
  float rowHeight_ = 44;
  float popupWidth_ = 320;
  TextLookup text_;
  LanguageLookup language_;
};

}  // namespace app
