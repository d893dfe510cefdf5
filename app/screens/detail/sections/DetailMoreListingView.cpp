/*
 * A single row holds a text button linking to the seller's other adverts and a disclosure image at
 * its right edge. The static helper gives the row's height, and a zero-height frame hides both
 * subviews when the advert is set. layoutSubviews centres the button vertically in the theme row
 * and pins the image to the right. A tap hands the advert to the host and then logs an interaction
 * with the seller's user id.
 */
#include "app/screens/detail/sections/DetailMoreListingView.h"

#include <cmath>

#include "app/screens/detail/common/DetailSectionSupport.h"
#include "app/services/TrackerManager.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/KivClearTextButton.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/ImageView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kButtonHeight = 29;
constexpr double kInset = 10;

}  // namespace

DetailMoreListingView::DetailMoreListingView(ScreenEnvironmentPtr environment, const ui::Rect& frame)
    : CustomDetailContentView(frame), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
  setup();
}

double DetailMoreListingView::heightOfMoreListingViewInDetail(const AdvertPtr& advert, double,
                                                              ApplicationThemeDelegate& theme) {
  // A null advert or one with an external link gets no row.
  if (!advert || !Helper::isEmptyText(advert->externalUrl())) return 0;
  return theme.rowHeight();
}

void DetailMoreListingView::setup() {
  if (btnMoreListings_) return;
  auto& theme = environment_->theme();
  // The first frame puts the button 6 points above the view's bottom; layoutSubviews later moves
  // it to the row's vertical centre.
  btnMoreListings_ = std::make_shared<KivClearTextButton>(
      theme, ui::Rect{kInset, frame().height() - kButtonHeight - 6, 100, kButtonHeight});
  // The button belongs to this view, so its action never outlives it.
  btnMoreListings_->addTarget(ui::TouchUpInside, [this](ui::Control&) { buttonMoreListingsTapped(); });
  btnMoreListings_->setTitle(environment_->text("apps.action.showmorelistings"));
  addSubview(btnMoreListings_);
  btnMoreListings_->setDontUseConstraint(true);
  // Runs after setTitle, so the fit takes the localised title into account.
  btnMoreListings_->fitButton(0);
  indicatorView_ = std::make_shared<ui::ImageView>(theme.tableViewCellAccessoryImageWithType(0));
  indicatorView_->setAccessibilityIdentifier("DetailMoreListingsIndicator");
  addSubview(indicatorView_);
}

void DetailMoreListingView::setAdVertDetail(AdvertPtr advert) {
  advert_ = std::move(advert);
  // Written as !(h > 0) so that a NaN height hides the subviews as well as 0 does.
  const bool hidden = !(frame().height() > 0);
  btnMoreListings_->setHidden(hidden);
  indicatorView_->setHidden(hidden);
  setNeedsDisplay();
  setNeedsLayout();
}

void DetailMoreListingView::layoutSubviews() {
  auto& theme = environment_->theme();
  auto buttonFrame = btnMoreListings_->frame();
  // The button's top is half of what the row leaves beyond 29 points, floored: a 44-point row
  // gives floor(7.5) = 7.
  buttonFrame.origin = {kInset, std::floor((theme.rowHeight() - kButtonHeight) * 0.5)};
  buttonFrame.size.height = kButtonHeight;
  btnMoreListings_->setFrame(buttonFrame);
  const auto image = indicatorView_->image();
  // Without an image the size is zero, and the image view collapses at the right margin.
  const ui::Size size = image ? image->size() : ui::Size{};
  const double margin = environment_->isPad() ? 20 : theme.bigPadding();
  // The image centres in a fixed 44-point band, not in the theme row height that the button uses.
  indicatorView_->setFrame({bounds().width() - size.width - margin, (44 - size.height) * 0.5, size.width, size.height});
}

void DetailMoreListingView::drawRect(ui::Painter& painter, const ui::Rect&) {
  const bool pad = environment_->isPad();
  // Line insets are 9 / 20 on the tablet and 10 / 10 on the phone; the line is skipped when
  // notNeedToDrawLine is set.
  detail::drawSectionBackgroundAndLine(painter, environment_->theme(), bounds(), true, 1, isClearBackground,
                                       !notNeedToDrawLine, pad ? 9 : 10, pad ? 20 : 10);
}

void DetailMoreListingView::buttonMoreListingsTapped() {
  // The host may let the page go while it acts.
  const auto keepAlive = weak_from_this().lock();
  // No advert means no action and no tracking.
  if (!advert_) return;
  // Taken before the host acts, so the event carries the tapped advert's seller id whatever the
  // host then does to this view.
  const std::int32_t userId = advert_->userId();
  DetailActionArgument argument;
  argument.advert = advert_;
  executeMethod(DetailAction::ButtonMoreListingsTapped, argument);
  // Tracked only when a tracker exists, and only after the host has been told.
  if (auto* tracker = environment_->tracker())
    tracker->trackEvent("app_Interaction_PI-Detail", std::string("MoreListings"),
                        TrackerManager::Parameters{{"userId", std::to_string(userId)}});
}

}  // namespace app
