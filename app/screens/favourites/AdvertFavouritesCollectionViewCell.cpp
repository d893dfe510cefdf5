/*
 * A favourites list cell that adds a confirmation overlay over the results cell: a tinted mask, a
 * question label and Delete and Cancel buttons. Tapping the favourite toggle shows the overlay,
 * Cancel hides it, and Delete passes the advert to the weakly held list delegate, which does the
 * removal. setConfirmationVisible keeps confirmationVisible_ as the wanted state, so a fade that
 * ends after a later change leaves the views as that change wants. Filling the cell with an advert
 * always closes the overlay without animation.
 */
#include "app/screens/favourites/AdvertFavouritesCollectionViewCell.h"

#include "app/screens/common/AdvertListBackgroundTitleView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

namespace {
// Side margin of the overlay, and the height and gap of the two buttons that share the bottom row.
constexpr double kSide = 10;
constexpr double kButtonHeight = 30, kButtonGap = 10;
}  // namespace

AdvertFavouritesCollectionViewCell::AdvertFavouritesCollectionViewCell(ApplicationThemeDelegate& appTheme, const TextLookup& text)
    : AdvertListCollectionViewCell(appTheme) {
  auto& t = *theme();
  auto& content = contentView();
  // Covers the whole content view once laid out, so the overlay hides the item beneath it.
  maskView_ = std::make_shared<ui::ImageView>(t.image(ImageTypeBgMask));
  // The mask only tints: on its own the item's title would read through the question.
  maskView_->setBackgroundColor(ui::Color::white());
  maskView_->setCornerRadius(2);
  maskView_->setClipsToBounds(true);
  content.addSubview(maskView_);

  lblConfirm_ = std::make_shared<ui::Label>();
  lblConfirm_->setFont(t.boldFont12());
  lblConfirm_->setTextColor(t.mainTextColor());
  lblConfirm_->setTextAlignment(ui::TextAlignment::Center);
  // Without a lookup the question stays blank instead of showing the key.
  lblConfirm_->setText(text ? text("apps.action.delete_from_favourites") : std::string());
  content.addSubview(lblConfirm_);

  btnDelete_ = std::make_shared<ui::Button>();
  t.setupButton(btnDelete_.get(), ButtonTypeDelete, ThemeStateNormal);
  t.setupButton(btnDelete_.get(), ButtonTypeDelete, ThemeStateHighlighted);
  btnDelete_->setAccessibilityIdentifier("btnDelete");
  btnDelete_->addTarget(ui::TouchUpInside, [this](ui::Control&) { deleteAdvertDetail(); });
  content.addSubview(btnDelete_);

  btnCancel_ = std::make_shared<ui::Button>();
  t.setupButton(btnCancel_.get(), ButtonTypeCancel, ThemeStateNormal);
  t.setupButton(btnCancel_.get(), ButtonTypeCancel, ThemeStateHighlighted);
  btnCancel_->setAccessibilityIdentifier("btnCancel");
  btnCancel_->addTarget(ui::TouchUpInside, [this](ui::Control&) { cancelDeleting(); });
  content.addSubview(btnCancel_);

  // The favourite toggle is the delete control here.
  btnFavorite().addTarget(ui::TouchUpInside, [this](ui::Control&) { confirmDeleteAdvert(); });
  // A favourites item never shows the visited highlight.
  visitedView().setHighlighted(false);
  // The cell starts with the overlay hidden, at full alpha, without animation.
  setConfirmationVisible(false, false);
}

AdvertFavouritesCollectionViewCell::~AdvertFavouritesCollectionViewCell() = default;

void AdvertFavouritesCollectionViewCell::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // The base fills the item first; the accessibility label then reads the title, or an empty
  // string for a missing advert or title.
  AdvertListCollectionViewCell::setAdvertDetail(std::move(advert));
  // The title is drawn, not a label: named so that it can be read and tapped like one.
  titleView().setAccessibilityLabel(advertDetail() ? advertDetail()->title().value_or("") : std::string());
  // A reused cell may still have the overlay up from its last advert.
  setConfirmationVisible(false, false);
}

void AdvertFavouritesCollectionViewCell::confirmDeleteAdvert() {
  // An empty cell has nothing to remove, so the toggle does nothing there.
  if (advertDetail()) setConfirmationVisible(true, true);
}

void AdvertFavouritesCollectionViewCell::cancelDeleting() { setConfirmationVisible(false, true); }

void AdvertFavouritesCollectionViewCell::deleteAdvertDetail() {
  // The overlay stays until the list answers: a failed removal leaves it for the member to cancel.
  if (auto delegate = delegate_.lock(); delegate && advertDetail())
    delegate->buttonFavoriteTapped(advertDetail());
}

void AdvertFavouritesCollectionViewCell::setConfirmationVisible(bool visible, bool animated) {
  // Set before any animation starts, so that the completion of an older fade can compare against
  // the newest wish.
  confirmationVisible_ = visible;
  ui::View* overlay[] = {maskView_.get(), lblConfirm_.get(), btnDelete_.get(), btnCancel_.get()};
  // Without animation every view is opaque and only its hidden flag changes.
  if (!animated) {
    for (auto* v : overlay) {
      v->setAlpha(1);
      v->setHidden(!visible);
    }
    return;
  }
  if (visible) {
    for (auto* v : overlay) {
      // Only views that were hidden start from alpha 0; a view still fading out keeps its alpha,
      // so the fade turns back from where it is.
      if (v->isHidden()) v->setAlpha(0);
      v->setHidden(false);
    }
  }
  // Held weakly so that a fade finishing after the cell is freed does nothing.
  std::weak_ptr<ui::View> weak = shared_from_this();
  ui::Animator::animate(
      kConfirmTransition,
      [&] {
        for (auto* v : overlay) v->setAlpha(visible ? 1 : 0);
      },
      [this, weak, visible](bool) {
        // A later change of mind wins over this fade's end.
        auto self = weak.lock();
        // For example show, hide, then show again within kConfirmTransition: the hide's completion
        // sees confirmationVisible_ true and leaves the views shown.
        if (!self || visible || confirmationVisible_) return;
        ui::View* views[] = {maskView_.get(), lblConfirm_.get(), btnDelete_.get(), btnCancel_.get()};
        for (auto* v : views) {
          v->setHidden(true);
          // Hidden at full alpha, the same state the non-animated path leaves, so a later show
          // starts from a known alpha.
          v->setAlpha(1);
        }
      });
}

void AdvertFavouritesCollectionViewCell::layoutSubviews() {
  AdvertListCollectionViewCell::layoutSubviews();
  const auto b = contentView().bounds();
  const double w = b.size.width, h = b.size.height;
  maskView_->setFrame(b);
  lblConfirm_->setFrame({kSide, 10, w - 2 * kSide, 20});
  // For a 300-point item: (300 - 20 - 10) / 2 = 135, so Delete spans x 10 to 145 and Cancel x 155
  // to 290, both 10 points above the bottom.
  const double buttonWidth = (w - 2 * kSide - kButtonGap) / 2;
  const double top = h - kButtonHeight - 10;
  btnDelete_->setFrame({kSide, top, buttonWidth, kButtonHeight});
  btnCancel_->setFrame({kSide + buttonWidth + kButtonGap, top, buttonWidth, kButtonHeight});
}

}  // namespace app
