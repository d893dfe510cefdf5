/*
 * Computes and applies the layout of an advert page's top section. DetailGalleryLayout::make
 * stacks a 4:3 picture, then the title, price and place texts, with padding and line gaps,
 * measuring each text at the given width. The view's layoutSubviews and the static height function
 * both call make with the same inputs, so the row's height matches the drawn frames. The view
 * remembers the last picture URL it requested so that relayouts do not restart the image load.
 */
#include "app/screens/detail/DetailGalleryView.h"

#include <cmath>

#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/ImageViewFading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kPadding = 10;
constexpr double kLineGap = 4;
// Large pictures, else the next smaller size the advert has.
constexpr std::int32_t kLargePictures = 2;

// Rounds up so a fractional measured height never clips the last line of text.
double textHeight(const std::string& text, const ui::Font& font, double width, const ui::TextMeasurer& measurer) {
  return std::ceil(measurer.boundingSize(text, font, width).height);
}

}  // namespace

DetailGalleryLayout DetailGalleryLayout::make(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                              ApplicationThemeDelegate& theme, const ui::TextMeasurer& measurer) {
  DetailGalleryLayout layout;
  // A null advert gives an empty layout of height 0.
  if (!advert) return layout;
  const auto pictures = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kLargePictures);
  double y = 0;
  // Only the first chosen picture is shown, and only when its URL is non-empty.
  if (!pictures.empty() && !pictures.front().empty()) {
    layout.pictureUrl = pictures.front();
    // The picture is three quarters of the width, floored: a 304 width gives a 228-tall picture.
    layout.picture = {0, 0, width, std::floor(width * 3 / 4)};
    y = layout.picture.maxY();
  }
  layout.title = Helper::removeEndSpaceAndNewLineFrom(advert->title());
  // Prices of 0.001 or less count as absent, so a zero price shows no price line.
  if (advert->price() > 0.001) layout.price = Helper::formattedPrice(advert->price());
  layout.place = Helper::removeEndSpaceAndNewLineFrom(advert->location());
  const double textWidth = std::max(0.0, width - 2 * kPadding);
  y += kPadding;
  bool first = true;
  // Each present text is stacked under the previous one, with kLineGap only between texts. An
  // absent text leaves its frame empty and adds no gap.
  auto place = [&](const std::optional<std::string>& text, const ui::Font& font, ui::Rect& frame) {
    if (!text) return;
    if (!first) y += kLineGap;
    first = false;
    frame = {kPadding, y, textWidth, textHeight(*text, font, textWidth, measurer)};
    y = frame.maxY();
  };
  place(layout.title, theme.boldFont17(), layout.titleFrame);
  place(layout.price, theme.boldFont17(), layout.priceFrame);
  place(layout.place, theme.lightFont14(), layout.placeFrame);
  // With no texts the height is the picture's bottom, or 0, with no padding. Otherwise it is the
  // last text's bottom plus padding. At width 304 with a 21-tall title and a 17-tall place:
  // 228+10+21+4+17+10 = 290.
  layout.height = first ? (layout.pictureUrl ? layout.picture.maxY() : 0) : y + kPadding;
  return layout;
}

DetailGalleryView::DetailGalleryView(ApplicationThemeDelegate& theme) : theme_(theme) {
  setBackgroundColor(ui::Color::white());
  setClipsToBounds(true);
  picture_ = std::make_shared<ui::ImageView>();
  picture_->setContentMode(ui::ContentMode::ScaleAspectFit);
  picture_->setBackgroundColor(theme_.galleryBackgroundColor());
  picture_->setAccessibilityIdentifier("DetailPicture");
  addSubview(picture_);
  auto label = [&](const ui::Font& font, ui::Color color) {
    auto made = std::make_shared<ui::Label>();
    made->setFont(font);
    made->setTextColor(color);
    // Unlimited lines match make, which measures each text at its full wrapped height.
    made->setNumberOfLines(0);
    addSubview(made);
    return made;
  };
  title_ = label(theme_.boldFont17(), theme_.mainTextColor());
  price_ = label(theme_.boldFont17(), theme_.primaryBlueColor());
  place_ = label(theme_.lightFont14(), theme_.secondaryTextColor());
}

void DetailGalleryView::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  advert_ = std::move(advert);
  setNeedsLayout();
}

void DetailGalleryView::layoutSubviews() {
  // Without an advert every part is hidden, and earlier texts and frames stay as they were.
  if (!advert_) {
    for (auto* view : {static_cast<ui::View*>(picture_.get()), static_cast<ui::View*>(title_.get()),
                       static_cast<ui::View*>(price_.get()), static_cast<ui::View*>(place_.get())})
      view->setHidden(true);
    return;
  }
  // This is the same call the height function makes, so the frames fit the row height the table
  // asked for.
  const auto layout = DetailGalleryLayout::make(advert_, bounds().width(), theme_, ui::TextMeasurer::standard());
  picture_->setHidden(!layout.pictureUrl);
  picture_->setFrame(layout.picture);
  const std::string url = layout.pictureUrl.value_or(std::string());
  // The image request restarts only when the URL changes. The pending request is cancelled and the
  // old image cleared first, so the previous advert's picture does not show for the new one.
  if (url != shownPicture_) {
    shownPicture_ = url;
    ImageViewFading::cancelImageRequestOperation(*picture_);
    picture_->setImage(nullptr);
    if (!url.empty()) ImageViewFading::setImageWithURL(*picture_, url, theme_.itemLoadingImage(), true);
  }
  // An absent text hides its label, and the label gets an empty string and an empty frame.
  auto show = [](ui::Label& label, const std::optional<std::string>& text, const ui::Rect& frame) {
    label.setHidden(!text);
    label.setText(text.value_or(std::string()));
    label.setFrame(frame);
  };
  show(*title_, layout.title, layout.titleFrame);
  show(*price_, layout.price, layout.priceFrame);
  show(*place_, layout.place, layout.placeFrame);
}

double DetailGalleryView::heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                      double width, ApplicationThemeDelegate& theme,
                                                      const ui::TextMeasurer& measurer) {
  // Builds the full layout only to read its height.
  return DetailGalleryLayout::make(advert, width, theme, measurer).height;
}

}  // namespace app
