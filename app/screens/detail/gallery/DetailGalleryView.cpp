/*
 * Builds the phone page's first section on the shared picture header: a DetailGalleryCycleView
 * pager framed either for pictures or as a short strip without them, the bounded title under it, a
 * contact button (phone only) and the favourite button along the bottom. setAdvertDetail goes
 * through the base's showAdvert, which calls back into buildImageView and layoutTitle, and then
 * shows or hides the contact button. heightOfGalleryViewInDetail repeats layoutTitle's title
 * measurement, so the height a table reserves matches where the label lands.
 */
#include "app/screens/detail/gallery/DetailGalleryView.h"

#include <cmath>

#include "app/screens/detail/gallery/DetailGalleryCycleView.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {

constexpr double kPagerHeight = 218;
constexpr double kPagerHeightWithoutPictures = 34;
constexpr double kPhonePagerTop = 8;
constexpr double kTitleTopWithPictures = 245;
constexpr double kTitleTopWithoutPictures = 61;
constexpr double kButtonHeight = 28;
constexpr double kFavoriteWidth = 44;
constexpr double kSideMargin = 10;
constexpr std::int32_t kContactButtonStyle = ButtonTypeGrey;

// The title as the page shows it: trimmed, and cut at the page's bound.
std::optional<std::string> pageTitle(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  const auto title = advert ? advert->title() : std::nullopt;
  // Null when there is no advert or no title; titleHeight and layoutTitle then treat the section
  // as having no title.
  if (!title) return std::nullopt;
  return detail::boundedPageText(StringExtended::stringByRemovingNewLinesAndWhitespace(*title), detail::kPageTitleLength);
}

// Rounded up to whole points, so the static height and the label frame agree. It is 0 without a
// title, which also drops the title's 10-point gap from the height.
double titleHeight(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width, const ui::Font& font,
                   const ui::TextMeasurer& measurer) {
  const auto trimmed = pageTitle(advert);
  if (!trimmed) return 0;
  return std::ceil(measurer.boundingSize(*trimmed, font, width).height);
}

}  // namespace

DetailGalleryView::DetailGalleryView(const ui::Rect& frame, ScreenEnvironmentPtr environment)
    : DetailPictureHeaderView(frame, std::move(environment), kSideMargin),
      isPad_(environment_->isPad()) {
  // setup runs before any advert is set, so buildImageView first makes the short pager without
  // pictures; showAdvert reframes it later.
  setup();
}

double DetailGalleryView::heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                      double parentWidth, bool isPad, ApplicationThemeDelegate& theme,
                                                      const ui::TextMeasurer& measurer) {
  // The pager block is 243 with pictures and 59 without. A title adds its height plus 10, and the
  // bottom adds 49 on the phone or 21 on the tablet. Example: phone, pictures, a title measured at
  // 22.2 (rounded to 23) gives 243 + 33 + 49 = 325.
  const double pictures = hasImages(advert) ? 243 : 59;
  const double title = titleHeight(advert, parentWidth - 2 * kSideMargin, theme.boldFont19(), measurer);
  return pictures + (title > 0 ? title + 10 : 0) + (isPad ? 21 : 49);
}

void DetailGalleryView::setup() {
  buildImageView();
  addTitleLabel(theme_.boldFont19());
  titleLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  const double y = bounds().height() - 10 - kButtonHeight;
  if (!isPad_) {
    // A placeholder width of 44; layoutSubviews sizes the button to its title.
    contactButton_ = std::make_shared<ui::Button>(ui::Rect{kSideMargin, y, 44, kButtonHeight});
    theme_.setupButton(contactButton_.get(), kContactButtonStyle, ui::StateNormal);
    contactButton_->setTitle(text("apps.action.contactseller"), ui::StateNormal);
    contactButton_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonContactTapped(); });
    addSubview(contactButton_);
  }
  addFavoriteButton();
}

void DetailGalleryView::buildImageView() {
  const bool pictures = hasImages(advert_);
  // On the tablet the pager sits at the top, on the phone 8 points down. It is 218 tall with
  // pictures and 34 without.
  const ui::Rect frame{0, isPad_ ? 0 : kPhonePagerTop, bounds().width(), pictures ? kPagerHeight : kPagerHeightWithoutPictures};
  // Made only once. Later adverts reframe the same pager, so the delegate that showAdvert sets
  // just before this call stays on the object that is shown.
  if (!imageView_) {
    imageView_ = std::make_shared<DetailGalleryCycleView>(frame, theme_, isPad_);
    imageView_->setAccessibilityIdentifier("gallery");
    addSubview(imageView_);
  } else {
    imageView_->setFrame(frame);
  }
  placeNoImageButton(theme_.padding() + 2, pictures);
}

void DetailGalleryView::layoutSubviews() {
  DetailPictureHeaderView::layoutSubviews();
  const double w = bounds().width(), y = bounds().height() - theme_.bigPadding() - kButtonHeight;
  if (contactButton_) {
    const double width = std::ceil(contactButton_->sizeThatFits({0, kButtonHeight}).width);
    contactButton_->setFrame({kSideMargin, y, width, kButtonHeight});
  }
  favoriteButton_->setFrame({w - kSideMargin - kFavoriteWidth, y, kFavoriteWidth, kButtonHeight});
  // Only re-centred horizontally; its y stays where placeNoImageButton first put it.
  if (btnNoImage_) btnNoImage_->setCenter({w / 2, btnNoImage_->center().y});
  layoutTitle();
}

void DetailGalleryView::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  showAdvert(std::move(advert));
  updateData();
}

void DetailGalleryView::updateData() {
  // There is nothing to update on the tablet, which has no contact button.
  if (!contactButton_) return;
  const auto link = advert_ ? advert_->externalUrl() : std::nullopt;
  // Hidden whenever the advert's external address is one that Helper::isEmptyText does not count
  // as empty.
  contactButton_->setHidden(!Helper::isEmptyText(link));
}

void DetailGalleryView::layoutTitle() {
  // A label where the section would draw its title: it looks the same and can be read out and found.
  const double width = bounds().width() - 2 * kSideMargin;
  const auto title = pageTitle(advert_);
  const double height = titleHeight(advert_, width, theme_.boldFont19(), ui::TextMeasurer::standard());
  // Hidden without a title or with a zero measured height. The text is still reset, so an earlier
  // advert's title does not stay in the label.
  titleLabel_->setHidden(!title || height <= 0);
  titleLabel_->setText(title.value_or(std::string()));
  // These tops go with the two pager heights chosen in buildImageView and counted in
  // heightOfGalleryViewInDetail.
  const double top = hasImages(advert_) ? kTitleTopWithPictures : kTitleTopWithoutPictures;
  titleLabel_->setFrame({kSideMargin, top, std::max(0.0, width), height});
}

void DetailGalleryView::buttonContactTapped() {
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonContactTapped, argument);
}

// Valid from construction on, because setup makes imageView_ before any showAdvert call.
DetailPicturePager& DetailGalleryView::pager() const { return *imageView_; }

}  // namespace app
