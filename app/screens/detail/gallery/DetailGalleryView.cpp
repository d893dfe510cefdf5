#include "app/screens/detail/gallery/DetailGalleryView.h"

#include <any>
#include <cmath>

#include "app/screens/detail/DetailNotifications.h"
#include "app/screens/detail/gallery/DetailGalleryCycleView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ApplicationThemeManager.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/ImageViewFading.h"
#include "app/toolbox/StringExtended.h"
#include "kit/localization/DVLocalization.h"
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

// The picture sizes: large (falling back to smaller ones) for the pages, medium for the stand-by picture
// and for whether the advert has pictures at all.
constexpr std::int32_t kPageSize = 2;
constexpr std::int32_t kStandbySize = 3;
constexpr double kPagerHeight = 218;
constexpr double kPagerHeightWithoutPictures = 34;
constexpr double kPhonePagerTop = 8;
constexpr double kTitleTopWithPictures = 245;
constexpr double kTitleTopWithoutPictures = 61;
constexpr double kButtonHeight = 28;
constexpr double kFavoriteWidth = 44;
constexpr double kSideMargin = 10;
constexpr std::int32_t kContactButtonStyle = ButtonTypeGrey;
constexpr std::int32_t kNoImageIcon = 7;
constexpr std::int32_t kNoImageAlignment = LinkIconBeforeTitle;

double titleHeight(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width, const ui::Font& font,
                   const ui::TextMeasurer& measurer) {
  const auto title = advert ? advert->title() : std::nullopt;
  if (!title) return 0;
  const auto trimmed = StringExtended::stringByRemovingNewLinesAndWhitespace(*title);
  if (!trimmed) return 0;
  return std::ceil(measurer.boundingSize(*trimmed, font, width).height);
}

}  // namespace

DetailGalleryView::DetailGalleryView(const ui::Rect& frame, ScreenEnvironmentPtr environment)
    : CustomDetailContentView(frame),
      environment_(std::move(environment)),
      theme_(environment_ ? environment_->theme() : ApplicationThemeManager::sharedTheme()),
      isPad_(environment_ && environment_->isPad()) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

DetailGalleryView::~DetailGalleryView() {
  auto& center = platform::NotificationCenter::shared();
  if (favoriteToken_) center.removeObserver(*favoriteToken_);
  if (galleryIndexToken_) center.removeObserver(*galleryIndexToken_);
}

bool DetailGalleryView::hasImages(const std::shared_ptr<velmo::VLAdvertDetail>& advert) {
  return advert && !AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advert, kStandbySize).empty();
}

double DetailGalleryView::heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                      double parentWidth, bool isPad, ApplicationThemeDelegate& theme,
                                                      const ui::TextMeasurer& measurer) {
  const double pictures = hasImages(advert) ? 243 : 59;
  const double title = titleHeight(advert, parentWidth - 2 * kSideMargin, theme.boldFont19(), measurer);
  return pictures + (title > 0 ? title + 10 : 0) + (isPad ? 21 : 49);
}

void DetailGalleryView::setup() {
  // The notifications are observed from the first advert on (before it they could concern no advert),
  // when the view can be held weakly by their callbacks.
  buildImageView();
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(theme_.boldFont19());
  titleLabel_->setTextColor(theme_.mainTextColor());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  addSubview(titleLabel_);
  const double y = bounds().height() - 10 - kButtonHeight;
  if (!isPad_ && !contactButton_) {
    contactButton_ = std::make_shared<ui::Button>(ui::Rect{kSideMargin, y, 44, kButtonHeight});
    theme_.setupButton(contactButton_.get(), kContactButtonStyle, ui::StateNormal);
    contactButton_->setTitle(text("apps.action.contactseller"), ui::StateNormal);
    contactButton_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonContactTapped(); });
    addSubview(contactButton_);
  }
  if (!favoriteButton_) {
    favoriteButton_ =
        std::make_shared<ui::Button>(ui::Rect{bounds().width() - kFavoriteWidth - kSideMargin, y, kFavoriteWidth, kButtonHeight});
    favoriteButton_->setImage(theme_.kivanoIcon(IconTypeFavorite, ThemeStateNormal), ui::StateNormal);
    favoriteButton_->setImage(theme_.kivanoIcon(IconTypeFavorite, ThemeStateSelected), ui::StateSelected);
    favoriteButton_->setAccessibilityIdentifier("favourite");
    favoriteButton_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonFavoriteTapped(); });
    addSubview(favoriteButton_);
  }
}

void DetailGalleryView::observeNotifications() {
  if (favoriteToken_ || weak_from_this().expired()) return;
  auto& center = platform::NotificationCenter::shared();
  std::weak_ptr<DetailGalleryView> weak = std::static_pointer_cast<DetailGalleryView>(weak_from_this().lock());
  favoriteToken_ = center.addObserver(kDetailSetActiveFavoriteButtonForIPhone, nullptr,
                                      [weak](const platform::Notification& notification) {
                                        if (auto self = weak.lock()) self->enableButtonFavorite(notification);
                                      });
  galleryIndexToken_ = center.addObserver(kDetailSetCurrentIndexForGalleryNotification, nullptr,
                                          [weak](const platform::Notification& notification) {
                                            if (auto self = weak.lock()) self->setIndexForGallery(notification);
                                          });
}

void DetailGalleryView::buildImageView() {
  const bool pictures = hasImages(advertDetail_);
  const ui::Rect frame{0, isPad_ ? 0 : kPhonePagerTop, bounds().width(), pictures ? kPagerHeight : kPagerHeightWithoutPictures};
  if (!imageView_) {
    imageView_ = std::make_shared<DetailGalleryCycleView>(frame, theme_, isPad_);
    imageView_->setAccessibilityIdentifier("gallery");
    addSubview(imageView_);
  } else {
    imageView_->setFrame(frame);
  }
  if (!btnNoImage_) {
    btnNoImage_ = std::make_shared<ui::Button>(ui::Rect{0, theme_.padding() + 2, 44, 30});
    addSubview(btnNoImage_);
    theme_.setupLinkButton(btnNoImage_.get(), text("apps.noimageavailable"), kNoImageIcon, kNoImageAlignment,
                           ui::StateNormal);
    btnNoImage_->setTitleColor(theme_.secondaryTextColor(), ui::StateNormal);
    btnNoImage_->setEnabled(false);
  }
  btnNoImage_->setCenter({bounds().width() / 2, btnNoImage_->center().y});
  btnNoImage_->setHidden(pictures);
}

void DetailGalleryView::layoutSubviews() {
  CustomDetailContentView::layoutSubviews();
  const double w = bounds().width(), y = bounds().height() - theme_.bigPadding() - kButtonHeight;
  if (contactButton_) {
    const double width = std::ceil(contactButton_->sizeThatFits({0, kButtonHeight}).width);
    contactButton_->setFrame({kSideMargin, y, width, kButtonHeight});
  }
  favoriteButton_->setFrame({w - kSideMargin - kFavoriteWidth, y, kFavoriteWidth, kButtonHeight});
  if (btnNoImage_) btnNoImage_->setCenter({w / 2, btnNoImage_->center().y});
  layoutTitle();
}

void DetailGalleryView::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  observeNotifications();
  imageView_->setDelegate(
      std::weak_ptr<DetailGalleryCollectionViewDelegate>(std::static_pointer_cast<DetailGalleryView>(weak_from_this().lock())));
  advertDetail_ = std::move(advert);
  favoriteButton_->setSelected(isFavorite());
  favoriteButton_->setUserInteractionEnabled(true);
  buildImageView();

  const auto standby = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advertDetail_, kStandbySize);
  imageView_->placeholder =
      !standby.empty() ? ImageViewFading::cacheImageForURL(standby.front()) : theme_.detailNoImage();

  auto pages = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(advertDetail_, kPageSize);
  const bool fullyPopulated = advertDetail_ && advertDetail_->isFullyPopulated();
  imageView_->isFullyPopulated = fullyPopulated;
  // An advert known only from a result list shows its stand-by picture, not its single list picture.
  if (!fullyPopulated && pages.size() == 1) pages.clear();
  imageView_->setPictures(std::move(pages));
  layoutTitle();
  setNeedsDisplay();
  setNeedsLayout();
  updateData();
}

void DetailGalleryView::updateData() {
  if (!contactButton_) return;
  const auto link = advertDetail_ ? advertDetail_->externalUrl() : std::nullopt;
  contactButton_->setHidden(!Helper::isEmptyText(link));
}

void DetailGalleryView::setIsEnableButton(bool enabled) { favoriteButton_->setUserInteractionEnabled(enabled); }

void DetailGalleryView::drawRect(ui::Painter& painter, const ui::Rect& rect) {
  CustomDetailContentView::drawRect(painter, rect);
  const ui::Rect r = bounds();
  if (auto background = theme_.detailBackgroundImageWithType(0))
    painter.drawImage(*background, {r.minX(), r.minY() + kPhonePagerTop, r.width(), r.height()});
  if (auto line = theme_.detailLine()) painter.drawImage(*line, {kSideMargin, r.height() - 2, r.width() - 2 * kSideMargin, 1});
}

void DetailGalleryView::layoutTitle() {
  // A label where the section would draw its title: it looks the same and can be read out and found.
  const double width = bounds().width() - 2 * kSideMargin;
  const auto title = advertDetail_ && advertDetail_->title()
                         ? StringExtended::stringByRemovingNewLinesAndWhitespace(*advertDetail_->title())
                         : std::nullopt;
  const double height = titleHeight(advertDetail_, width, theme_.boldFont19(), ui::TextMeasurer::standard());
  titleLabel_->setHidden(!title || height <= 0);
  titleLabel_->setText(title.value_or(std::string()));
  const double top = hasImages(advertDetail_) ? kTitleTopWithPictures : kTitleTopWithoutPictures;
  titleLabel_->setFrame({kSideMargin, top, std::max(0.0, width), height});
}

void DetailGalleryView::buttonContactTapped() {
  DetailActionArgument argument;
  argument.advert = advertDetail_;
  executeMethod(DetailAction::ButtonContactTapped, argument);
}

void DetailGalleryView::buttonFavoriteTapped() {
  // A member's tap shows its outcome at once; the button stays locked until the host reports the end of
  // the add or remove. Logged out, the host asks for a log-in first.
  if (isLoggedIn()) {
    favoriteButton_->setUserInteractionEnabled(false);
    favoriteButton_->setSelected(!favoriteButton_->isSelected());
  }
  DetailActionArgument argument;
  argument.advert = advertDetail_;
  executeMethod(DetailAction::ButtonFavoriteTapped, argument);
}

void DetailGalleryView::openGalleryWithImageIndex(std::int32_t index) {
  DetailActionArgument argument;
  argument.index = index;
  executeMethod(DetailAction::OpenGalleryWithImageIndex, argument);
}

bool DetailGalleryView::isShown(const platform::Notification& notification) const {
  // The detail notifications carry the advert they concern as their sender.
  const auto* advert = static_cast<const velmo::VLAdvertDetail*>(notification.sender);
  return advert && advertDetail_ && advert->id() == advertDetail_->id();
}

void DetailGalleryView::enableButtonFavorite(const platform::Notification& notification) {
  if (!isShown(notification)) return;
  favoriteButton_->setSelected(isFavorite());
  const auto value = notification.userInfo.find(kDetailSetActiveFavoriteButtonForIPhone);
  if (value == notification.userInfo.end()) return;
  if (const auto* enabled = std::any_cast<bool>(&value->second)) favoriteButton_->setUserInteractionEnabled(*enabled);
}

void DetailGalleryView::setIndexForGallery(const platform::Notification& notification) {
  if (!isShown(notification)) return;
  const auto value = notification.userInfo.find(kDetailSetCurrentIndexForGalleryNotification);
  if (value == notification.userInfo.end()) return;
  if (const auto* index = std::any_cast<int>(&value->second)) imageView_->setCurrentIndexForGallery(*index);
}

bool DetailGalleryView::isFavorite() const {
  if (!advertDetail_ || !environment_ || !environment_->hasContext()) return false;
  auto favorites = environment_->context()->advertDetailFavoriteList();
  return favorites && favorites->contains(velmo::AdvertId(advertDetail_->id()));
}

bool DetailGalleryView::isLoggedIn() const {
  if (!environment_ || !environment_->hasContext()) return false;
  auto member = environment_->context()->currentMember();
  return member && member->isLoggedIn();
}

std::string DetailGalleryView::text(const char* key) const {
  return environment_ ? environment_->text(key) : kit::DVLocalization::sharedLocalization().localizedTextForKey(key);
}

}  // namespace app
