/*
 * Builds and lays out the tablet advert page's header on top of the shared picture header: the
 * gallery strip, a title label and the favourite button. The static measures (titleWidth,
 * heightOfTitle, heightOfHeaderViewInDetail) let the page size a header before one exists, and
 * layoutTitle uses the same measures, so the label gets exactly the height the page set aside. The
 * title is stripped of newlines and extra whitespace, then cut to the page's title length, before
 * it is measured or shown, so measuring and drawing see the same text.
 */
#include "app/screens/detail/tablet/DetailHeaderView.h"

#include <algorithm>
#include <cmath>

#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

// Favourite button size and its distance from the header's right edge, used both for the button's
// frame and for the width left to the title.
constexpr double kButtonHeight = 28;
constexpr double kFavoriteWidth = 44;
constexpr double kSideMargin = 10;
// Between the title and the favourite button.
constexpr double kTitleGap = 6;

// A null advert or an advert without a title gives nullopt, which the measures turn into a height
// of 0.
std::optional<std::string> trimmedTitle(const DetailHeaderView::AdvertPtr& advert) {
  const auto title = advert ? advert->title() : std::nullopt;
  if (!title) return std::nullopt;
  return detail::boundedPageText(StringExtended::stringByRemovingNewLinesAndWhitespace(*title), detail::kPageTitleLength);
}

}  // namespace

// The strip is added first, then the title label and the favourite button, so both lie above the
// gallery.
DetailHeaderView::DetailHeaderView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : DetailPictureHeaderView(frame, std::move(environment), kTitleInset) {
  setAccessibilityIdentifier("DetailHeader");
  buildImageView();
  addTitleLabel(theme_.regularFont14());
  titleLabel_->setAccessibilityIdentifier("DetailPaneTitle");
  addFavoriteButton();
}

// For a 700-point header: 700 - 20 - (10 + 44 + 6) = 620. A header narrower than 80 points gives 0
// instead of a negative width.
double DetailHeaderView::titleWidth(double headerWidth) {
  return std::max(0.0, headerWidth - kTitleInset - (kSideMargin + kFavoriteWidth + kTitleGap));
}

double DetailHeaderView::heightOfTitle(const AdvertPtr& advert, double headerWidth, ApplicationThemeDelegate& theme,
                                       const ui::TextMeasurer& measurer) {
  const auto title = trimmedTitle(advert);
  const double width = titleWidth(headerWidth);
  // A missing title or a zero width gives 0, so no space is set aside and layoutTitle hides the
  // label.
  if (!title || width <= 0) return 0;
  // Rounded up so that a fractional text height, such as 33.4, becomes 34 and the last line is not
  // clipped.
  return std::ceil(measurer.boundingSize(*title, theme.regularFont14(), width).height);
}

double DetailHeaderView::heightOfHeaderViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                    ApplicationThemeDelegate& theme, const ui::TextMeasurer& measurer) {
  // The title starts 10 points under the strip: 5 + 322 + 10 = 337 with pictures, and 5 + 34 + 10
  // = 49 for the thin band without them.
  const double base = hasImages(advert) ? kTitleTop : kTitleTopWithoutPictures;
  // Measured at the width the title is drawn with, so that a long title gets all its lines.
  const double title = heightOfTitle(advert, parentWidth, theme, measurer);
  // With pictures and a 34-point title: 337 + 34 + bigPadding. With no title the header ends where
  // the title would start.
  return title > 0 ? base + title + theme.bigPadding() : base;
}

const ui::TextMeasurer& DetailHeaderView::measurer() const {
  // Falls back to the standard measurer when none was set, which is the usual case outside tests.
  return measurer_ ? *measurer_ : ui::TextMeasurer::standard();
}

void DetailHeaderView::buildImageView() {
  const bool pictures = hasImages(advert_);
  // Inset by kStripTop on the left, top and right: a 700-point header gives {5, 5, 690, 322}, or a
  // height of 34 without pictures.
  const ui::Rect frame{kStripTop, kStripTop, bounds().width() - 2 * kStripTop,
                       pictures ? kStripHeight : kStripHeightWithoutPictures};
  // Made and set up only once; a later call only moves it to the frame for the current advert.
  if (!imageView_) {
    imageView_ = std::make_shared<DetailGalleryCollectionView>(frame, theme_);
    imageView_->setAccessibilityIdentifier("gallery");
    imageView_->setup();
    addSubview(imageView_);
  } else {
    imageView_->setFrame(frame);
  }
  placeNoImageButton(7, pictures);
}

void DetailHeaderView::setAdvertDetail(AdvertPtr advert) {
  showAdvert(std::move(advert));
}

void DetailHeaderView::layoutSubviews() {
  DetailPictureHeaderView::layoutSubviews();
  const auto b = bounds();
  // Bottom right: for a 700 by 400 header the button sits at x = 700 - 10 - 44 = 646, y = 400 -
  // padding - 28.
  favoriteButton_->setFrame({b.width() - kSideMargin - kFavoriteWidth, b.height() - theme_.padding() - kButtonHeight,
                             kFavoriteWidth, kButtonHeight});
  // Only the horizontal position changes; the base class places the "no image" button vertically.
  btnNoImage_->setCenter({b.width() / 2, btnNoImage_->center().y});
  layoutTitle();
}

void DetailHeaderView::layoutTitle() {
  // A label where the header draws its title: it looks the same and can be read out and found.
  const auto title = trimmedTitle(advert_);
  const double width = titleWidth(bounds().width());
  const double height = heightOfTitle(advert_, bounds().width(), theme_, measurer());
  // Hidden when there is no title or no height for it, for example in a header narrower than 80
  // points.
  titleLabel_->setHidden(!title || height <= 0);
  titleLabel_->setText(title.value_or(std::string()));
  // Placed at the same top and height that heightOfHeaderViewInDetail counted for this advert.
  titleLabel_->setFrame({kTitleInset, hasImages(advert_) ? kTitleTop : kTitleTopWithoutPictures, width, height});
}

DetailPicturePager& DetailHeaderView::pager() const { return *imageView_; }

}  // namespace app
