/*
 * Draws an advert as a card row: a thumbnail on the left, then the title, the price with a state
 * badge, a status line, and a corner band for premium or prestige adverts. buildUI creates the
 * subviews once, setUI fills them from the advert held in the cell's data, and layoutSubviews
 * places them inside the card, which is inset from the row. heightShowingTitle repeats the
 * layout's width arithmetic without a cell, so a table can make a row tall enough for a two-line
 * title. Subclasses may supply a fallback picture path; the base class supplies none.
 */
#include "app/screens/insertion/BaseAdvertTableViewCell.h"

#include <algorithm>

#include "app/screens/insertion/OwnAdvertStatusText.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AdvertDetailHelper.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/ImageViewFading.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {

constexpr double kCardInset = 8;
constexpr double kThumbWidth = 90;
constexpr double kBadgeWidth = 80;
constexpr double kBadgeHeight = 18;
constexpr double kBandWidth = 46;
constexpr double kBandHeight = 14;

// Creates a view with a zero frame, adds it to the parent and returns it, so the cell keeps its
// own pointer to it.
template <class T>
std::shared_ptr<T> add(ui::View& parent) {
  auto view = std::make_shared<T>(ui::Rect{});
  parent.addSubview(view);
  return view;
}

}  // namespace

BaseAdvertTableViewCell::BaseAdvertTableViewCell(ApplicationThemeDelegate& appTheme, std::string reuseIdentifier)
    : BaseTableViewCell(appTheme, ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void BaseAdvertTableViewCell::buildUI() {
  auto& t = *theme();
  auto& content = contentView();
  setBackgroundColor(ui::Color::clear());
  content.setBackgroundColor(ui::Color::clear());
  backgroundImage_ = add<ui::ImageView>(content);
  thumbView_ = add<ui::ImageView>(content);
  thumbView_->setBackgroundColor(t.detailImageBackgroundColor());
  thumbView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  thumbView_->setClipsToBounds(true);
  thumbView_->setCornerRadius(2);
  topView_ = add<ui::ImageView>(content);
  lblTitle_ = add<ui::Label>(content);
  lblTitle_->setTextColor(t.secondaryBlueColor());
  lblTitle_->setFont(t.regularFont14());
  lblTitle_->setNumberOfLines(2);
  lblPrice_ = add<ui::Label>(content);
  lblPrice_->setFont(t.lightFont12());
  lblPrice_->setTextColor(t.mainTextColor());
  lblDate_ = add<ui::Label>(content);
  lblDate_->setFont(t.lightFont12());
  lblDate_->setTextColor(t.mainTextColor());
  btnState_ = add<ui::Button>(content);
  btnState_->setCornerRadius(2);
  btnState_->setTitleFont(t.lightFont12());
  btnState_->setTitleColor(ui::Color::white());
  btnState_->setUserInteractionEnabled(false);
  setupBackground();
}

void BaseAdvertTableViewCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double w = b.size.width, h = b.size.height;
  // The card sits 8 in from each side and 4 from the top and bottom; for example, a 320×81 row
  // gives a card at (8,4) that is 304×73.
  const ui::Rect card{kCardInset, kCardInset / 2, std::max(0.0, w - 2 * kCardInset), std::max(0.0, h - kCardInset)};
  backgroundImage_->setFrame(card);
  thumbView_->setFrame({card.origin.x, card.origin.y, kThumbWidth, card.size.height});
  const double textLeft = card.origin.x + kThumbWidth + kCardInset;
  const double textWidth = std::max(0.0, card.origin.x + card.size.width - textLeft - kCardInset);
  topView_->setFrame({card.origin.x + card.size.width - kBandWidth, card.origin.y, kBandWidth, kBandHeight});
  const double bottom = card.origin.y + card.size.height;
  // Two title lines where the card has room for them above the price, one in the shorter summary.
  const double titleHeight = std::clamp(bottom - 40 - (card.origin.y + 4), 0.0, 36.0);
  // With the 81 summary the bottom is at 77 and 77-40-8 = 29, which gives one line; with an 88 row
  // the bottom is at 84 and 84-48 = 36, which gives two.
  lblTitle_->setNumberOfLines(titleHeight >= 34 ? 2 : 1);
  // The title keeps clear of the premium or prestige band; without one it has the whole width.
  const double titleWidth = topView_->isHidden() ? textWidth : textWidth - kBandWidth + kCardInset;
  lblTitle_->setFrame({textLeft, card.origin.y + 4, std::max(0.0, titleWidth), titleHeight});
  // The badge beside the price, so the online-until date has the whole width of its line.
  lblPrice_->setFrame({textLeft, bottom - 40, std::max(0.0, textWidth - kBadgeWidth - 4), 18});
  btnState_->setFrame({textLeft + textWidth - kBadgeWidth, bottom - 40, kBadgeWidth, kBadgeHeight});
  lblDate_->setFrame({textLeft, bottom - 21, textWidth, 16});
}

double BaseAdvertTableViewCell::heightShowingTitle(ApplicationThemeDelegate& theme,
                                                  const std::shared_ptr<velmo::VLAdvertDetail>& advert, double rowWidth,
                                                  double height) {
  // Without an advert, the row keeps the height it was given.
  if (!advert) return height;
  // The title's width as layoutSubviews gives it.
  const double cardWidth = std::max(0.0, rowWidth - 2 * kCardInset);
  // These are the same widths as in layoutSubviews: a 320 row gives a card of 304 and a title
  // width of 304-90-16 = 198, or 198-46+8 = 160 with a band.
  const double textWidth = std::max(0.0, cardWidth - kThumbWidth - 2 * kCardInset);
  const bool banded = AdvertDetailHelper::isPremiumAdvertDetail(advert) || AdvertDetailHelper::isPrestigeAdvertDetail(advert);
  const double titleWidth = banded ? textWidth - kBandWidth + kCardInset : textWidth;
  const auto& font = theme.regularFont14();
  // A title that fits on one line, within a one-point tolerance, keeps the given height.
  if (Helper::heightForText(advert->title(), titleWidth, font) <= font.lineHeight() + 1) return height;
  // Two lines take 36 points between the card's top (half an inset down, 4 more) and the price line 40
  // points above the card's bottom (half an inset above the row's).
  return std::max(height, 36 + 4 + 40 + kCardInset);
}

std::shared_ptr<velmo::VLAdvertDetail> BaseAdvertTableViewCell::advert() const {
  // The pointer form of any_cast yields null when the data holds nothing or some other type, so
  // such a cell shows no advert.
  const auto* value = std::any_cast<std::shared_ptr<velmo::VLAdvertDetail>>(&data());
  return value ? *value : nullptr;
}

std::string BaseAdvertTableViewCell::fallbackPicturePath(velmo::VLAdvertDetail&) const { return {}; }

void BaseAdvertTableViewCell::setUI() {
  auto& t = *theme();
  const auto a = advert();
  // Any image request still running for this thumbnail is cancelled and the URL cleared before the
  // new advert is read, even when there is no advert.
  ImageViewFading::cancelImageRequestOperation(*thumbView_);
  thumbnailUrl_.clear();
  if (!a) return;

  const double price = a->price();
  // Prices of 0.001 or less, including zero and negative ones, hide the label and clear its text.
  lblPrice_->setHidden(!(price > 0.001));
  lblPrice_->setText(price > 0.001 ? Helper::formattedPrice(price) : std::string());

  const auto pictures = AdvertDetailHelper::chooseSuitableImagesForAdvertDetail(a, kPictureSizeMedium);
  // The first suitable picture is used, otherwise the subclass fallback; an empty result shows the
  // no-image placeholder.
  thumbnailUrl_ = !pictures.empty() ? pictures.front() : fallbackPicturePath(*a);
  if (!thumbnailUrl_.empty()) {
    ImageViewFading::setImageWithURL(*thumbView_, thumbnailUrl_, t.itemLoadingImage(), true);
  } else {
    thumbView_->setImage(ui::ImageStore::shared().named("ListNoImage"));
  }

  const bool premium = AdvertDetailHelper::isPremiumAdvertDetail(a);
  // Premium takes precedence: an advert that is both premium and prestige gets the premium band.
  const bool prestige = !premium && AdvertDetailHelper::isPrestigeAdvertDetail(a);
  topView_->setHidden(!premium && !prestige);
  setNeedsLayout();  // the title's width follows the band
  if (premium || prestige) topView_->setImage(t.image(premium ? ImageTypeTopMarkPremium : ImageTypeTopMarkPrestige));
  lblPrice_->setFont(premium || prestige ? t.regularFont14() : t.lightFont14());

  lblTitle_->setText(a->title().value_or(std::string()));
  // When no time was set on the cell, the status line is worked out against the system clock.
  lblDate_->setText(OwnAdvertStatusText::rowLine(*a, now_.value_or(std::chrono::system_clock::now()),
                                                 [&t](const std::string& key) { return t.localizedText(key); }));
  t.setupButtonState(btnState_.get(), a->state());
}

void BaseAdvertTableViewCell::prepareForReuse() {
  // A pending image request is cancelled before the base class resets the cell for its next use.
  ImageViewFading::cancelImageRequestOperation(*thumbView_);
  BaseTableViewCell::prepareForReuse();
}

}  // namespace app
