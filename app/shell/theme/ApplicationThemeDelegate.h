#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutConstraint.h"

namespace ui {
class Button;
class View;
}

namespace app {

// The app's look: every font, colour, metric, themed image and button style a screen uses comes from here.
// Images are null when their asset is missing; type and state arguments outside the known values give the
// names the composition rules give (see ThemeImageNames), or null where a rule has no image. Main thread.
class ApplicationThemeDelegate {
 public:
  virtual ~ApplicationThemeDelegate() = default;

  // The text of a key in the app's language (the key itself when it has none): views and cells that
  // write a fixed text look it up here.
  virtual std::string localizedText(const std::string& key) const = 0;

  // Fonts: one shared object per accessor (equal fonts compare equal by identity).
  virtual ui::Font lightFont12() = 0;
  virtual ui::Font lightFont13() = 0;
  virtual ui::Font lightFont14() = 0;
  virtual ui::Font lightFont16() = 0;
  virtual ui::Font lightFont17() = 0;
  virtual ui::Font lightFont18() = 0;
  virtual ui::Font regularFont12() = 0;
  virtual ui::Font regularFont14() = 0;
  virtual ui::Font regularFont16() = 0;
  virtual ui::Font regularFont18() = 0;
  virtual ui::Font boldFont12() = 0;
  virtual ui::Font boldFont14() = 0;
  virtual ui::Font boldFont17() = 0;
  virtual ui::Font boldFont19() = 0;

  // Colours.
  virtual ui::Color titleNavigationColor() = 0;
  virtual ui::Color mainTextColor() = 0;
  virtual ui::Color secondaryTextColor() = 0;
  virtual ui::Color subTitleColor() = 0;
  virtual ui::Color primaryBlueColor() = 0;
  virtual ui::Color secondaryBlueColor() = 0;
  virtual ui::Color primaryOrangeColor() = 0;
  virtual ui::Color secondaryOrangeColor() = 0;
  virtual ui::Color thirsOrangeColor() = 0;
  virtual ui::Color secondaryHighlightedColor() = 0;
  virtual ui::Color placeHolderColor() = 0;
  virtual ui::Color activeButtonColor() = 0;
  virtual ui::Color inCheckButtonColor() = 0;
  virtual ui::Color inActiveButtonColor() = 0;
  virtual ui::Color expiredButtonColor() = 0;
  virtual ui::Color buttonTextColor() = 0;
  virtual ui::Color titleTableViewColor() = 0;
  virtual ui::Color titleInfoColor() = 0;
  virtual ui::Color descriptionColor() = 0;
  virtual ui::Color lineColor() = 0;
  virtual ui::Color redColor() = 0;
  virtual ui::Color galleryBackgroundColor() = 0;
  virtual ui::Color navigationBarColor() = 0;
  virtual ui::Color backgroundColor() = 0;
  virtual ui::Color detailNoImageColor() = 0;
  virtual ui::ImagePtr backgroundGroupButtons() = 0;
  virtual ui::ImagePtr backgroundAds() = 0;

  // Images with composed names.
  virtual ui::ImagePtr kivanoIcon(std::int32_t iconType, unsigned state) = 0;
  virtual ui::ImagePtr tableViewCellAccessoryImageWithType(std::int32_t type) = 0;
  virtual ui::Color tableViewCellSeparatorColor() = 0;
  virtual ui::ImagePtr functionButtonImageForState(unsigned state, std::int32_t buttonType) = 0;
  virtual ui::Color functionButtonTextColorForState(unsigned state) = 0;
  virtual ui::Font functionButtonFont() = 0;
  virtual ui::ImagePtr menuImageIconForState(unsigned state, std::int32_t menuIcon) = 0;
  virtual ui::ImagePtr kivanoImage() = 0;
  virtual ui::ImagePtr kivanoTextImage() = 0;
  virtual ui::ImagePtr image(std::int32_t imageType) = 0;
  virtual ui::ImagePtr backgroundImageForTextFieldOnSearchBar() = 0;
  virtual ui::ImagePtr iconWarnRed() = 0;
  virtual ui::ImagePtr detailBackgroundImageWithType(std::int32_t type) = 0;
  virtual ui::ImagePtr detailLine() = 0;
  virtual ui::ImagePtr detailNoImage() = 0;
  virtual ui::ImagePtr detailImagePictureCount() = 0;
  virtual ui::ImagePtr detailSKGImage() = 0;
  virtual ui::ImagePtr detailUserSMSValidatedImage() = 0;
  virtual ui::ImagePtr detailGalleryCountImage() = 0;
  // A pattern colour: the image "BackgroundNoLine" tiled.
  virtual ui::Color detailImageBackgroundColor() = 0;
  virtual ui::Color detailPostedDateColor() = 0;
  virtual ui::ImagePtr detailLoadingImage() = 0;
  virtual ui::EdgeInsets buttonTextDefaultEdgeInset() = 0;
  virtual ui::ImagePtr ratingImageForState(unsigned state) = 0;
  virtual ui::ImagePtr lineSeparatorImage() = 0;
  virtual ui::ImagePtr iconSearchImageForState(unsigned state) = 0;
  virtual ui::ImagePtr itemBackgroundImage() = 0;
  virtual ui::ImagePtr itemTopBackgroundImage() = 0;
  virtual ui::ImagePtr itemLoadingImage() = 0;

  // Button styles. A null button is left alone.
  virtual void setupButton(ui::Button* button, std::int32_t buttonType, unsigned state) = 0;
  virtual void setupImageTextButton(ui::Button* button, std::int32_t buttonType, unsigned state) = 0;
  virtual void setupLinkButton(ui::Button* button, const std::string& title, std::int32_t imageType,
                               std::int32_t alignment, unsigned state) = 0;
  virtual void setupTextButton(ui::Button* button, const std::string& title, std::int32_t buttonType,
                               ui::ContentHorizontalAlignment alignment, unsigned state) = 0;
  virtual void setupButtonState(ui::Button* button, std::int32_t advertState) = 0;

  // Layout helpers. view.attribute = container.attribute + constant, held by the container (by the view itself
  // when there is no container: then view.attribute = constant).
  virtual void addConstraintForView(ui::View* view, ui::View* containerView, ui::LayoutAttribute attribute,
                                    float constant) = 0;
  // view.attribute = relateView.relateAttribute + constant, held by the container.
  virtual void addConstraintForView(ui::View* view, ui::LayoutAttribute attribute, ui::View* relateView,
                                    ui::LayoutAttribute relateAttribute, float constant, ui::View* containerView) = 0;

  // Metrics in points.
  virtual float bigPadding() const = 0;
  virtual void setBigPadding(float value) = 0;
  virtual float padding() const = 0;
  virtual void setPadding(float value) = 0;
  virtual float smallPadding() const = 0;
  virtual void setSmallPadding(float value) = 0;
  virtual float rowHeight() const = 0;
  virtual void setRowHeight(float value) = 0;
  virtual float popupWidth() const = 0;
  virtual void setPopupWidth(float value) = 0;
};

}  // namespace app
