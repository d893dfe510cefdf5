#include "app/screens/detail/tablet/DetailHeaderView.h"

#include <any>
#include <cmath>

#include "app/screens/detail/DetailNotifications.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/ImageViewFading.h"
#include "app/toolbox/StringExtended.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Painter.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {
namespace {

// Picture sizes: large (or the next smaller one) for the strip, medium for the stand-by picture and for
// whether the advert has pictures at all.
constexpr std::int32_t kStripSize = 2;
constexpr std::int32_t kStandbySize = 3;
constexpr double kButtonHeight = 28;
constexpr double kFavoriteWidth = 44;
constexpr double kSideMargin = 10;
constexpr double kBackgroundTop = 8;
constexpr std::int32_t kNoImageIcon = 7;

std::optional<std::string> trimmedTitle(const DetailHeaderView::AdvertPtr& advert) {
  const auto title = advert ? advert->title() : std::nullopt;
  return title ? StringExtended::stringByRemovingNewLinesAndWhitespace(*title) : std::nullopt;
}

}  // namespace

DetailHeaderView::DetailHeaderView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setAccessibilityIdentifier("DetailHeader");
  buildImageView();
  auto& theme = environment_->theme();
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(theme.regularFont14());
  titleLabel_->setTextColor(theme.mainTextColor());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setAccessibilityIdentifier("DetailPaneTitle");
  addSubview(titleLabel_);
  favoriteButton_ = std::make_shared<ui::Button>(ui::Rect{frame.width() - kFavoriteWidth - kSideMargin,
                                                          frame.height() - kSideMargin - kButtonHeight, kFavoriteWidth,
                                                          kButtonHeight});
  favoriteButton_->setImage(theme.kivanoIcon(IconTypeFavorite, ThemeStateNormal), ui::StateNormal);
  favoriteButton_->setImage(theme.kivanoIcon(IconTypeFavorite, ThemeStateSelected), ui::StateSelected);
  favoriteButton_->setAccessibilityIdentifier("favourite");
  favoriteButton_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonFavoriteTapped(); });
  addSubview(favoriteButton_);
}

DetailHeaderView::~DetailHeaderView() {
  auto& center = platform::NotificationCenter::shared();
  if (favoriteToken_) center.removeObserver(*favoriteToken_);
  if (galleryIndexToken_) center.removeObserver(*galleryIndexToken_);
}

bool DetailHeaderView::hasImages(const AdvertPtr& advert) {
  return advert && !AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kStandbySize).empty();
}

double DetailHeaderView::heightOfTitle(const AdvertPtr& advert, double headerWidth, ApplicationThemeDelegate& theme,
                                       const ui::TextMeasurer& measurer) {
  const auto title = trimmedTitle(advert);
  const double width = headerWidth - 2 * kTitleInset;
  if (!title || width <= 0) return 0;
  return std::ceil(measurer.boundingSize(*title, theme.regularFont14(), width).height);
}

double DetailHeaderView::heightOfHeaderViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                    ApplicationThemeDelegate& theme, const ui::TextMeasurer& measurer) {
  const double base = hasImages(advert) ? kTitleTop : kTitleTopWithoutPictures;
  // Measured at the width the title is drawn with, so that a long title gets all its lines.
  const double title = heightOfTitle(advert, parentWidth, theme, measurer);
  return title > 0 ? base + title + theme.bigPadding() : base;
}

const ui::TextMeasurer& DetailHeaderView::measurer() const {
  return measurer_ ? *measurer_ : ui::TextMeasurer::standard();
}

void DetailHeaderView::observeNotifications() {
  // Observed from the first advert on, when the view can be held weakly by the callbacks.
  if (favoriteToken_ || weak_from_this().expired()) return;
  auto& center = platform::NotificationCenter::shared();
  std::weak_ptr<DetailHeaderView> weak = std::static_pointer_cast<DetailHeaderView>(weak_from_this().lock());
  favoriteToken_ = center.addObserver(kDetailSetActiveFavoriteButtonForIPhone, nullptr,
                                      [weak](const platform::Notification& notification) {
                                        if (auto self = weak.lock()) self->enableButtonFavorite(notification);
                                      });
  galleryIndexToken_ = center.addObserver(kDetailSetCurrentIndexForGalleryNotification, nullptr,
                                          [weak](const platform::Notification& notification) {
                                            if (auto self = weak.lock()) self->setIndexForGallery(notification);
                                          });
}

void DetailHeaderView::buildImageView() {
  auto& theme = environment_->theme();
  const bool pictures = hasImages(advert_);
  const ui::Rect frame{kStripTop, kStripTop, bounds().width() - 2 * kStripTop,
                       pictures ? kStripHeight : kStripHeightWithoutPictures};
  if (!imageView_) {
    imageView_ = std::make_shared<DetailGalleryCollectionView>(frame, theme);
    imageView_->setAccessibilityIdentifier("gallery");
    imageView_->setup();
    addSubview(imageView_);
  } else {
    imageView_->setFrame(frame);
  }
  if (!btnNoImage_) {
    btnNoImage_ = std::make_shared<ui::Button>(ui::Rect{0, 7, 44, 30});
    addSubview(btnNoImage_);
    theme.setupLinkButton(btnNoImage_.get(), environment_->text("apps.noimageavailable"), kNoImageIcon,
                          LinkIconBeforeTitle, ui::StateNormal);
    btnNoImage_->setTitleColor(theme.secondaryTextColor(), ui::StateNormal);
    btnNoImage_->setEnabled(false);
  }
  btnNoImage_->setCenter({bounds().width() / 2, btnNoImage_->center().y});
  btnNoImage_->setHidden(pictures);
}

void DetailHeaderView::setAdvertDetail(AdvertPtr advert) {
  observeNotifications();
  imageView_->setDelegate(std::weak_ptr<DetailGalleryCollectionViewDelegate>(
      std::static_pointer_cast<DetailHeaderView>(weak_from_this().lock())));
  advert_ = std::move(advert);
  favoriteButton_->setSelected(isFavorite());
  favoriteButton_->setUserInteractionEnabled(true);
  buildImageView();

  const auto standby = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert_, kStandbySize);
  imageView_->placeholder =
      !standby.empty() ? ImageViewFading::cacheImageForURL(standby.front()) : environment_->theme().detailNoImage();
  auto pictures = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert_, kStripSize);
  const bool fullyPopulated = advert_ && advert_->isFullyPopulated();
  imageView_->isFullyPopulated = fullyPopulated;
  // A list's advert carries only its list picture: the stand-by picture shows until the full advert came.
  if (!fullyPopulated && pictures.size() == 1) pictures.clear();
  imageView_->setPictures(std::move(pictures));
  layoutTitle();
  setNeedsLayout();
  setNeedsDisplay();
}

void DetailHeaderView::setIsEnableButton(bool enabled) { favoriteButton_->setUserInteractionEnabled(enabled); }

void DetailHeaderView::layoutSubviews() {
  CustomDetailContentView::layoutSubviews();
  const auto b = bounds();
  favoriteButton_->setFrame({b.width() - kSideMargin - kFavoriteWidth, b.height() - environment_->theme().padding() - kButtonHeight,
                             kFavoriteWidth, kButtonHeight});
  btnNoImage_->setCenter({b.width() / 2, btnNoImage_->center().y});
  layoutTitle();
}

void DetailHeaderView::layoutTitle() {
  // A label where the header draws its title: it looks the same and can be read out and found.
  auto& theme = environment_->theme();
  const auto title = trimmedTitle(advert_);
  const double width = std::max(0.0, bounds().width() - 2 * kTitleInset);
  const double height = heightOfTitle(advert_, bounds().width(), theme, measurer());
  titleLabel_->setHidden(!title || height <= 0);
  titleLabel_->setText(title.value_or(std::string()));
  titleLabel_->setFrame({kTitleInset, hasImages(advert_) ? kTitleTop : kTitleTopWithoutPictures, width, height});
}

void DetailHeaderView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  CustomDetailContentView::drawRect(painter, rect);
  auto& theme = environment_->theme();
  const auto r = bounds();
  if (auto background = theme.detailBackgroundImageWithType(0))
    painter.drawImage(*background, {r.minX(), r.minY() + kBackgroundTop, r.width(), r.height()});
  if (auto line = theme.detailLine())
    painter.drawImage(*line, {kTitleInset, r.height() - 2, r.width() - 2 * kTitleInset, 1});
}

void DetailHeaderView::buttonFavoriteTapped() {
  // A member's tap shows its outcome at once and locks the button until the host reports the end of the
  // add or remove. A visitor's tap changes nothing here: the host asks for the log-in first.
  if (isLoggedIn()) {
    favoriteButton_->setUserInteractionEnabled(false);
    favoriteButton_->setSelected(!favoriteButton_->isSelected());
  }
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonFavoriteTapped, argument);
}

void DetailHeaderView::openGalleryWithImageIndex(std::int32_t index) {
  DetailActionArgument argument;
  argument.index = index;
  executeMethod(DetailAction::OpenGalleryWithImageIndex, argument);
}

bool DetailHeaderView::isShown(const platform::Notification& notification) const {
  // The detail notifications carry the advert they concern as their sender.
  const auto* advert = static_cast<const velmo::VLAdvertDetail*>(notification.sender);
  return advert && advert_ && advert->id() == advert_->id();
}

void DetailHeaderView::enableButtonFavorite(const platform::Notification& notification) {
  if (!isShown(notification)) return;
  const auto value = notification.userInfo.find(kDetailSetActiveFavoriteButtonForIPhone);
  if (value != notification.userInfo.end())
    if (const auto* enabled = std::any_cast<bool>(&value->second)) favoriteButton_->setUserInteractionEnabled(*enabled);
  favoriteButton_->setSelected(isFavorite());
}

void DetailHeaderView::setIndexForGallery(const platform::Notification& notification) {
  if (!isShown(notification)) return;
  const auto value = notification.userInfo.find(kDetailSetCurrentIndexForGalleryNotification);
  if (value == notification.userInfo.end()) return;
  if (const auto* index = std::any_cast<int>(&value->second)) imageView_->setCurrentIndexForGallery(*index);
}

bool DetailHeaderView::isFavorite() const {
  if (!advert_ || !environment_->hasContext()) return false;
  auto favorites = environment_->context()->advertDetailFavoriteList();
  return favorites && favorites->contains(velmo::AdvertId(advert_->id()));
}

bool DetailHeaderView::isLoggedIn() const {
  if (!environment_->hasContext()) return false;
  auto member = environment_->context()->currentMember();
  return member && member->isLoggedIn();
}

}  // namespace app
