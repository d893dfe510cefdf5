/*
 * A favourite toggle button sits in a fixed 60-point band, and its selected state mirrors whether
 * the advert's id is in the client's favourite list. For a logged-in member a tap flips the button
 * and disables it, and the tap always goes on to the host through executeMethod. When the host
 * later announces that the change ended, favoriteChangeEnded reads the list again and takes the
 * enabled state from the announcement. The subscription to those announcements belongs to the
 * current host and is rebuilt by hostChanged.
 */
#include "app/screens/detail/sections/DetailFavoriteView.h"

#include <algorithm>

#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivFunctionButton.h"
#include "platform/ui/Painter.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace app {
namespace {

constexpr std::int32_t kFavoriteToggleType = 7;
// Fixed whatever the advert or width; heightOfFavoriteViewInDetail returns it as is.
constexpr double kHeight = 60;

}  // namespace

DetailFavoriteView::DetailFavoriteView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

DetailFavoriteView::~DetailFavoriteView() = default;

double DetailFavoriteView::heightOfFavoriteViewInDetail(const AdvertPtr&, double) { return kHeight; }

void DetailFavoriteView::setup() {
  // Returns early once the button exists, so a repeated call adds no second button.
  if (buttonFavorite_) return;
  buttonFavorite_ = std::make_shared<KivFunctionButton>(environment_->theme(), ui::Rect{10, 14, 44, 28});
  buttonFavorite_->setDontUseConstraint(true);
  buttonFavorite_->setAccessibilityIdentifier("DetailFavoriteButton");
  // The button belongs to this view, so its action never outlives it.
  buttonFavorite_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonFavoriteTapped(); });
  buttonFavorite_->funtionButtonSetupWithType(kFavoriteToggleType, 0);
  addSubview(buttonFavorite_);
}

void DetailFavoriteView::hostChanged() {
  // Drops the old host's subscription first: observeFavoriteAnnouncements returns early while one
  // is active, so without the reset the view would keep listening to the previous host.
  favoriteSubscription_.reset();
  if (advert_) observeFavoriteAnnouncements();
}

// On the host of the moment, once the view is owned (it needs a weak link to itself) and has an advert:
// an announcement before it could not be told apart anyway.
void DetailFavoriteView::observeFavoriteAnnouncements() {
  auto host = detailViewController();
  // An active subscription is kept, so repeated setAdVertDetail calls subscribe only once per
  // host.
  if (favoriteSubscription_.isActive() || !host || weak_from_this().expired()) return;
  std::weak_ptr<DetailFavoriteView> weak = std::static_pointer_cast<DetailFavoriteView>(shared_from_this());
  // The closure holds only a weak pointer, so the subscription never keeps the view alive, and an
  // announcement after the view is gone is ignored.
  favoriteSubscription_ = host->observeFavoriteState([weak](const DetailSetActiveFavoriteButtonForIPhone& notification) {
    if (auto self = weak.lock()) self->favoriteChangeEnded(notification);
  });
}

bool DetailFavoriteView::isFavorite() const {
  // No advert or no client context reads as not favourite, so the toggle shows unselected.
  if (!advert_ || !environment_->hasContext()) return false;
  auto favorites = environment_->client()->advertDetailFavoriteList();
  // A missing list also counts as not favourite.
  return favorites && favorites->contains(velmo::AdvertId(advert_->id()));
}

void DetailFavoriteView::setAdVertDetail(AdvertPtr advert) {
  advert_ = std::move(advert);
  // Subscribes here when the host came before the advert; hostChanged covers the opposite order.
  observeFavoriteAnnouncements();
  // Selection is read from the list afresh, and the toggle is enabled again even if an earlier tap
  // left it disabled.
  buttonFavorite_->setSelected(isFavorite());
  buttonFavorite_->setEnabled(true);
  buttonFavorite_->fitButton(0);
  setNeedsDisplay();
}

void DetailFavoriteView::buttonFavoriteTapped() {
  // The host may let the page go while it acts.
  const auto keepAlive = weak_from_this().lock();
  auto member = environment_->hasContext() ? environment_->client()->currentMember() : nullptr;
  // Without a logged-in member the button stays as it is, but the tap still goes to the host
  // below.
  if (member && member->isLoggedIn()) {
    // No second tap while the change is under way; the toggle shows the outcome the member asked for.
    buttonFavorite_->setEnabled(false);
    buttonFavorite_->setSelected(!buttonFavorite_->isSelected());
  }
  // The host gets the advert through the argument; the view does not change the list itself.
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonFavoriteTapped, argument);
}

void DetailFavoriteView::favoriteChangeEnded(const DetailSetActiveFavoriteButtonForIPhone& notification) {
  const auto& advert = notification.advert;
  // Announcements about another advert's id, or with either advert null, are ignored.
  if (!advert || !advert_ || advert->id() != advert_->id()) return;
  // The list, not the flip made at tap time, decides the final selection; the announcement decides
  // whether the button can be tapped again.
  buttonFavorite_->setSelected(isFavorite());
  buttonFavorite_->setEnabled(notification.enabled);
}

void DetailFavoriteView::drawRect(ui::Painter& painter, const ui::Rect&) {
  auto& theme = environment_->theme();
  const auto b = bounds();
  if (auto background = theme.detailBackgroundImageWithType(1)) painter.drawImage(*background, b);
  auto line = theme.detailLine();
  if (!line) return;
  // The line spans the width less 10 on each side, floored at 0: at 300 wide it runs from x 10 to
  // 290.
  const double width = std::max(0.0, b.width() - 20);
  // The top line is skipped when notNeedToDrawLine is set; the lower one sits 2 points above the
  // bottom and only with drawLastLine.
  if (!notNeedToDrawLine) painter.drawImage(*line, {10, 0, width, 1});
  if (drawLastLine) painter.drawImage(*line, {10, b.height() - 2, width, 1});
}

}  // namespace app
