/*
 * Wraps a DetailDescriptionView in a table row. The cell makes the view on the first advert that
 * comes with an expanded state, and hands it the cell's drawing flags, host and delegate at that
 * moment. On every layout it sizes the view to the page width less the side margins. The static
 * height measures at that same width, so the row's height and the view's frame agree. The
 * one-argument setAdVertDetail only stores the advert and makes no view.
 */
#include "app/screens/detail/sections/DetailDescriptionCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailDescriptionView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

// 20 on the tablet and 16 on the phone; with the view at x = 10 or 8, the margin is split evenly
// between both sides.
double sideMargins(bool isPad) { return isPad ? 20 : 16; }

}  // namespace

DetailDescriptionCell::DetailDescriptionCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailDescriptionCell::heightOfDescriptionViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                              bool isFull, double pageWidth,
                                                              const DetailSectionStyle& style) {
  // Clamped at zero, so a page narrower than the margins measures at width 0 instead of a negative
  // width.
  return DetailDescriptionView::heightOfDescriptionViewInDetail(
      advert, std::max(0.0, pageWidth - sideMargins(style.isPad)), isFull, style);
}

void DetailDescriptionCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

void DetailDescriptionCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(std::move(advert));
}

void DetailDescriptionCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, bool isFull) {
  CustomDetailCell::setAdVertDetail(advert);
  isFull_ = isFull;
  // The flags, host and delegate are copied only here, when the view is made. Only a later host
  // set through setDetailViewController reaches an existing view; a later delegate does not.
  if (!view_) {
    view_ = std::make_shared<DetailDescriptionView>(environment_);
    view_->isClearBackground = isClearBackground;
    view_->notNeedToDrawLine = notNeedToDrawLine;
    view_->setDetailViewController(host_);
    view_->setDelegate(delegate_);
    contentView().addSubview(view_);
  }
  // Reads advert_ and isFull_, which are stored just above, so the frame already fits the new
  // advert and state when the view takes them.
  layoutView();
  view_->setAdVertDetail(std::move(advert), isFull);
}

void DetailDescriptionCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  layoutView();
}

void DetailDescriptionCell::layoutView() {
  if (!view_ || !environment_) return;
  const auto style = DetailSectionStyle::of(*environment_);
  // For example, a phone page 375 wide gives a view 359 wide at x = 8.
  const double width =
      std::max(0.0, DetailSectionStyle::pageWidth(*environment_, bounds().width()) - sideMargins(style.isPad));
  const double height = DetailDescriptionView::heightOfDescriptionViewInDetail(advert_, width, isFull_, style);
  view_->setFrame({style.isPad ? 10.0 : 8.0, 0, width, height});
}

}  // namespace app
