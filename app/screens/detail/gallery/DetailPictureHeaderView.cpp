/*
 * Holds what the phone gallery section and the tablet header share, and drives their updates.
 * showAdvert is the entry point: it makes this view the pager's delegate, subscribes to the host's
 * favourite and gallery-index notifications and keeps the advert. It then has the subclass rebuild
 * its pager (buildImageView) around the picture lists it hands over, and lay out its title
 * (layoutTitle). The subscriptions hold the view weakly and are renewed when the host changes. A
 * member's favourite tap flips the button at once and locks it; a notification for the same advert
 * later re-reads the favourites list and sets whether the button takes touches.
 */
#include "app/screens/detail/gallery/DetailPictureHeaderView.h"


#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/gallery/DetailPicturePager.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/ImageViewFading.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {
namespace {

// The picture sizes: large (falling back to smaller ones) for the pages, medium for the stand-by picture
// and for whether the advert has pictures at all.
constexpr std::int32_t kPageSize = 2;
constexpr std::int32_t kStandbySize = 3;
constexpr double kButtonHeight = 28;
constexpr double kFavoriteWidth = 44;
constexpr double kSideMargin = 10;
constexpr double kBackgroundTop = 8;
constexpr std::int32_t kNoImageIcon = 7;

}  // namespace

// theme_ binds to the environment's theme, so environment_ must be declared, and hence
// initialised, before it.
DetailPictureHeaderView::DetailPictureHeaderView(const ui::Rect& frame, ScreenEnvironmentPtr environment,
                                                 double lineInset)
    : CustomDetailContentView(frame),
      environment_(requireEnvironment(environment, "DetailPictureHeaderView")),
      theme_(environment_->theme()),
      lineInset_(lineInset) {
  setBackgroundColor(ui::Color::clear());
}

DetailPictureHeaderView::~DetailPictureHeaderView() = default;

bool DetailPictureHeaderView::hasImages(const AdvertPtr& advert) {
  // A null advert counts as having none. The medium list decides, as it also does for the stand-by
  // picture.
  return advert && !AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kStandbySize).empty();
}

void DetailPictureHeaderView::showAdvert(AdvertPtr advert) {
  // Needs the view to be owned by a shared_ptr; otherwise the lock yields null and the pager gets
  // no delegate. It is set before buildImageView, which in DetailGalleryView keeps the same pager.
  pager().setDelegate(std::static_pointer_cast<DetailPictureHeaderView>(weak_from_this().lock()));
  observeNotifications();
  advert_ = std::move(advert);
  favoriteButton_->setSelected(isFavorite());
  favoriteButton_->setUserInteractionEnabled(true);
  buildImageView();
  auto& pictures = pager();
  const auto standby = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert_, kStandbySize);
  // A cached copy of the first medium picture, or the theme's no-image picture when there is none.
  pictures.placeholder = !standby.empty() ? ImageViewFading::cacheImageForURL(standby.front()) : theme_.detailNoImage();
  auto pages = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert_, kPageSize);
  pictures.isFullyPopulated = advert_ && advert_->isFullyPopulated();
  // Example: an advert known only from a list with 1 large picture gets no pages, so the pager
  // shows the stand-by picture; one with 3 pictures keeps all 3.
  if (!pictures.isFullyPopulated && pages.size() == 1) pages.clear();
  pictures.setPictures(std::move(pages));
  // Runs after setPictures, because the title's top depends on whether the advert has pictures.
  layoutTitle();
  setNeedsLayout();
  setNeedsDisplay();
}

void DetailPictureHeaderView::addTitleLabel(const ui::Font& font) {
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(font);
  titleLabel_->setTextColor(theme_.mainTextColor());
  titleLabel_->setNumberOfLines(0);
  addSubview(titleLabel_);
}

void DetailPictureHeaderView::addFavoriteButton() {
  const auto b = bounds();
  favoriteButton_ = std::make_shared<ui::Button>(
      ui::Rect{b.width() - kFavoriteWidth - kSideMargin, b.height() - kSideMargin - kButtonHeight, kFavoriteWidth,
               kButtonHeight});
  favoriteButton_->setImage(theme_.kivanoIcon(IconTypeFavorite, ThemeStateNormal), ui::StateNormal);
  favoriteButton_->setImage(theme_.kivanoIcon(IconTypeFavorite, ThemeStateSelected), ui::StateSelected);
  favoriteButton_->setAccessibilityIdentifier("favourite");
  favoriteButton_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonFavoriteTapped(); });
  addSubview(favoriteButton_);
}

void DetailPictureHeaderView::placeNoImageButton(double y, bool pictures) {
  // Created once, at the first call's y. Later calls ignore y and only re-centre the note and show
  // or hide it. Being disabled, it works as a note, not a control.
  if (!btnNoImage_) {
    btnNoImage_ = std::make_shared<ui::Button>(ui::Rect{0, y, 44, 30});
    addSubview(btnNoImage_);
    theme_.setupLinkButton(btnNoImage_.get(), text("apps.noimageavailable"), kNoImageIcon, LinkIconBeforeTitle,
                           ui::StateNormal);
    btnNoImage_->setTitleColor(theme_.secondaryTextColor(), ui::StateNormal);
    btnNoImage_->setEnabled(false);
  }
  btnNoImage_->setCenter({bounds().width() / 2, btnNoImage_->center().y});
  btnNoImage_->setHidden(pictures);
}

void DetailPictureHeaderView::hostChanged() {
  // Both are dropped first, because observeNotifications does nothing while the favourite
  // subscription is active.
  favoriteSubscription_.reset();
  galleryIndexSubscription_.reset();
  observeNotifications();
}

void DetailPictureHeaderView::observeNotifications() {
  // The host's announcements, once the view can be held weakly by the callbacks (from the first advert on
  // at the latest).
  auto host = detailViewController();
  // The two subscriptions are made together and reset together, so testing one covers both.
  if (favoriteSubscription_.isActive() || !host || weak_from_this().expired()) return;
  std::weak_ptr<DetailPictureHeaderView> weak =
      std::static_pointer_cast<DetailPictureHeaderView>(weak_from_this().lock());
  // The callbacks hold the view weakly; once it is gone they do nothing.
  favoriteSubscription_ = host->observeFavoriteState([weak](const DetailSetActiveFavoriteButtonForIPhone& notification) {
    if (auto self = weak.lock()) self->enableButtonFavorite(notification);
  });
  galleryIndexSubscription_ =
      host->observeGalleryIndex([weak](const DetailSetCurrentIndexForGalleryNotification& notification) {
        if (auto self = weak.lock()) self->setIndexForGallery(notification);
      });
}

void DetailPictureHeaderView::setIsEnableButton(bool enabled) { favoriteButton_->setUserInteractionEnabled(enabled); }

void DetailPictureHeaderView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  CustomDetailContentView::drawRect(painter, rect);
  const auto r = bounds();
  // The background starts 8 points down. The bottom line is 1 point tall, 2 above the bottom edge
  // and inset lineInset_ on both sides: an inset of 10 at width 320 gives a 300-point line.
  if (auto background = theme_.detailBackgroundImageWithType(0))
    painter.drawImage(*background, {r.minX(), r.minY() + kBackgroundTop, r.width(), r.height()});
  if (auto line = theme_.detailLine())
    painter.drawImage(*line, {lineInset_, r.height() - 2, r.width() - 2 * lineInset_, 1});
}

void DetailPictureHeaderView::buttonFavoriteTapped() {
  // When logged out, the button stays as it is and only the host hears of the tap.
  if (isLoggedIn()) {
    favoriteButton_->setUserInteractionEnabled(false);
    favoriteButton_->setSelected(!favoriteButton_->isSelected());
  }
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonFavoriteTapped, argument);
}

void DetailPictureHeaderView::openGalleryWithImageIndex(std::int32_t index) {
  DetailActionArgument argument;
  argument.index = index;
  executeMethod(DetailAction::OpenGalleryWithImageIndex, argument);
}

bool DetailPictureHeaderView::isShown(const AdvertPtr& advert) const {
  // False when either advert is null. Matching is by id, so a fresh copy of the same advert still
  // counts.
  return advert && advert_ && advert->id() == advert_->id();
}

void DetailPictureHeaderView::enableButtonFavorite(const DetailSetActiveFavoriteButtonForIPhone& notification) {
  if (!isShown(notification.advert)) return;
  // Reads the favourites list again instead of keeping the tap's flip, so the button shows the
  // stored state.
  favoriteButton_->setSelected(isFavorite());
  favoriteButton_->setUserInteractionEnabled(notification.enabled);
}

void DetailPictureHeaderView::setIndexForGallery(const DetailSetCurrentIndexForGalleryNotification& notification) {
  if (!isShown(notification.advert)) return;
  pager().setCurrentIndexForGallery(notification.index);
}

bool DetailPictureHeaderView::isFavorite() const {
  // False without an advert or without a context.
  if (!advert_ || !environment_->hasContext()) return false;
  auto favorites = environment_->context()->advertDetailFavoriteList();
  return favorites && favorites->contains(velmo::AdvertId(advert_->id()));
}

bool DetailPictureHeaderView::isLoggedIn() const {
  if (!environment_->hasContext()) return false;
  auto member = environment_->context()->currentMember();
  return member && member->isLoggedIn();
}

std::string DetailPictureHeaderView::text(const char* key) const {
  return environment_->text(key);
}

}  // namespace app
