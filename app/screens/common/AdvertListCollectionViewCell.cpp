/*
 * Builds one advert card from a background image, thumbnail, drawn title, price label, top mark,
 * visited mark and favourite button, and fills them all in setAdvertDetail. The favourite and
 * visited marks are read from the weakly held context's member, favourites and history. When no
 * context is alive, both marks stay off. layoutSubviews places every element from the content
 * view's width and height. A favourite tap hands the shown advert to the weakly held delegate. On
 * a tablet, selecting the cell also records the advert in the history.
 */
#include "app/screens/common/AdvertListCollectionViewCell.h"

#include "app/screens/common/AdvertListBackgroundTitleView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/ImageViewFading.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/lists/VLAdvertDetailHistoryList.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {
constexpr double kThumbWidth = 81;
// Text starts 10 points right of the 81-point thumbnail, at x = 91.
constexpr double kTextLeft = kThumbWidth + 10;
constexpr double kMarkWidth = 62, kMarkHeight = 18;
// The size code handed to chooseSuitableImagesForAdvertDetail when picking the thumbnail.
constexpr int kPictureSizeMedium = 3;
}  // namespace

// The starting 300 by kHeight frame is provisional; layoutSubviews sets every frame again from the
// real bounds.
AdvertListCollectionViewCell::AdvertListCollectionViewCell(ApplicationThemeDelegate& appTheme) : BaseCollectionViewCell(appTheme, ui::Rect{0, 0, 300, kHeight}) {
  auto& t = *theme();
  auto& content = contentView();
  backgroundImage_ = std::make_shared<ui::ImageView>(content.bounds());
  backgroundImage_->setImage(t.itemBackgroundImage());
  content.addSubview(backgroundImage_);

  thumbView_ = std::make_shared<ui::ImageView>();
  // The picture's left corners follow the card's; the right edge meets the text.
  thumbView_->setCornerRadius(2);
  thumbView_->setBackgroundColor(t.detailImageBackgroundColor());
  thumbView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  thumbView_->setClipsToBounds(true);
  thumbView_->setAccessibilityIdentifier("thumbView");
  content.addSubview(thumbView_);

  titleView_ = std::make_shared<AdvertListBackgroundTitleView>(t);
  content.addSubview(titleView_);

  lblPrice_ = std::make_shared<ui::Label>();
  lblPrice_->setFont(t.lightFont12());
  lblPrice_->setTextColor(t.mainTextColor());
  content.addSubview(lblPrice_);

  topView_ = std::make_shared<ui::ImageView>();
  topView_->setHidden(true);
  content.addSubview(topView_);

  visitedView_ = std::make_shared<ui::ImageView>();
  visitedView_->setImage(t.kivanoIcon(IconTypeVisited, ThemeStateNormal));
  visitedView_->setHighlighted(false);
  visitedView_->setAccessibilityIdentifier("visitedView");
  content.addSubview(visitedView_);

  btnFavorite_ = std::make_shared<ui::Button>();
  btnFavorite_->setImage(t.kivanoIcon(IconTypeFavorite, ThemeStateNormal), ui::StateNormal);
  btnFavorite_->setImage(t.kivanoIcon(IconTypeFavorite, ThemeStateHighlighted), ui::StateHighlighted);
  btnFavorite_->setImage(t.kivanoIcon(IconTypeFavorite, ThemeStateSelected), ui::StateSelected);
  btnFavorite_->setAccessibilityIdentifier("btnFavorite");
  // Taps reach save(), which ignores them when there is no live delegate or no advert.
  btnFavorite_->addTarget(ui::TouchUpInside, [this](ui::Control&) { save(); });
  content.addSubview(btnFavorite_);
}

AdvertListCollectionViewCell::~AdvertListCollectionViewCell() = default;

void AdvertListCollectionViewCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double w = b.size.width, h = b.size.height;
  backgroundImage_->setFrame(b);
  // The thumbnail sits 1 point inside the card at top, bottom and left; on an 81-point card it is
  // 80 by 79.
  thumbView_->setFrame({1, 1, kThumbWidth - 1, h - 2});
  // The favourite button takes the top-right 40 by 34 corner, with the visited mark below it at y
  // = 36. The title stops 40 points short of the right edge to leave that column free.
  btnFavorite_->setFrame({w - 40, 0, 40, 34});
  visitedView_->setFrame({w - 28, 36, 16, 16});
  titleView_->setFrame({kTextLeft, 8, w - kTextLeft - 40, 34});
  topView_->setFrame({w - kMarkWidth - 10, h - kMarkHeight - 8, kMarkWidth, kMarkHeight});
  // The price stops short of the mark's width plus 16, so it never runs under the top mark. For
  // example, a 300-point card gives 300 - 91 - 62 - 16 = 131 points.
  lblPrice_->setFrame({kTextLeft, h - 28, w - kTextLeft - kMarkWidth - 16, 20});
}

void AdvertListCollectionViewCell::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  auto& t = *theme();
  advertDetail_ = std::move(advert);
  const auto& a = advertDetail_;

  // A missing advert counts as price 0. Any price not above 0.001 hides the label and clears its
  // text, so a reused card shows no earlier price.
  const double price = a ? a->price() : 0;
  lblPrice_->setHidden(!(price > 0.001));
  lblPrice_->setText(price > 0.001 ? Helper::formattedPrice(price) : std::string());

  // The earlier request is cancelled first, so a late download for the card's previous advert
  // cannot land on this one.
  ImageViewFading::cancelImageRequestOperation(*thumbView_);
  thumbnailUrl_.clear();
  const auto pictures = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(a, kPictureSizeMedium);
  // The first suitable picture is used. An advert with none gets the no-image picture; no advert
  // at all gets the loading image.
  if (!pictures.empty()) {
    thumbnailUrl_ = pictures.front();
    ImageViewFading::setImageWithURL(*thumbView_, thumbnailUrl_, t.itemLoadingImage(), true);
  } else if (a) {
    thumbView_->setImage(ui::ImageStore::shared().named("ListNoImage"));
  } else {
    // A position whose advert is not stored: an empty card, no marks.
    thumbView_->setImage(t.itemLoadingImage());
  }

  const auto id = velmo::AdvertId(a ? a->id() : 0);
  bool favourite = false, visited = false;
  if (auto context = context_.lock(); a && context) {
    auto member = context->currentMember();
    auto favourites = context->advertDetailFavoriteList();
    // Favourite is shown only for a logged-in member whose favourite list holds the id. Visited
    // needs only the history.
    favourite = member && member->isLoggedIn() && favourites && favourites->contains(id);
    auto history = context->advertDetailHistoryList();
    visited = history && history->contains(id);
  }
  btnFavorite_->setSelected(favourite);
  // The placeholder card has no favourite button.
  btnFavorite_->setHidden(!a);
  visitedView_->setHidden(!visited);

  const bool premium = AdvertDetailHelper::isPremiumAdvertDetail(a);
  // Premium wins over prestige, so an advert that is both gets the premium mark.
  const bool prestige = !premium && AdvertDetailHelper::isPrestigeAdvertDetail(a);
  if (premium || prestige) {
    backgroundImage_->setImage(t.itemTopBackgroundImage());
    topView_->setImage(t.image(premium ? ImageTypeTopMarkPremium : ImageTypeTopMarkPrestige));
    topView_->setHidden(false);
    lblPrice_->setFont(t.regularFont14());
  } else {
    backgroundImage_->setImage(t.itemBackgroundImage());
    topView_->setHidden(true);
    lblPrice_->setFont(t.lightFont14());
  }
  // Both calls mark the title view's cached lines stale. A null advert passes no title, so nothing
  // is drawn.
  titleView_->setIsHighlight(premium || prestige);
  titleView_->setTitle(a ? a->title() : std::nullopt);
}

void AdvertListCollectionViewCell::setSelected(bool selected) {
  BaseCollectionViewCell::setSelected(selected);
  // Only the tablet shows selection on the visited mark and records the view; elsewhere selection
  // changes nothing here.
  if (!isPad_) return;
  visitedView_->setHighlightedImage(theme()->kivanoIcon(IconTypeVisited, ThemeStateSelected));
  visitedView_->setHighlighted(selected);
  auto context = context_.lock();
  if (selected && advertDetail_ && context) {
    // Selecting records the advert and shows the visited mark at once, without waiting for the
    // next setAdvertDetail.
    if (auto history = context->advertDetailHistoryList()) history->addToHistory(velmo::AdvertId(advertDetail_->id()));
    visitedView_->setHidden(false);
  }
}

void AdvertListCollectionViewCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  // Stops the outgoing thumbnail load; everything else is reset by the next setAdvertDetail.
  ImageViewFading::cancelImageRequestOperation(*thumbView_);
}

void AdvertListCollectionViewCell::save() {
  if (auto delegate = delegate_.lock(); delegate && advertDetail_) delegate->buttonFavoriteTapped(advertDetail_);
}

}  // namespace app
