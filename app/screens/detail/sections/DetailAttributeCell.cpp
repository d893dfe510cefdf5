/*
 * Hosts a DetailAttributeView, made on the first advert, at x 8 with the page width less 16 and
 * the height of its layout. The static helpers use that same width, so a layout computed for the
 * row height can be handed back through the three-argument setAdVertDetail. The view then reuses
 * it while the widths match.
 */
#include "app/screens/detail/sections/DetailAttributeCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailAttributeCell::DetailAttributeCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailAttributeCell::heightOfAttributeViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                          double pageWidth, const DetailSectionStyle& style) {
  // Clamped at 0 for pages narrower than 16 points; a 320-point page gives 304.
  return DetailAttributeView::heightOfAttributeViewInDetail(advert, std::max(0.0, pageWidth - 16), style);
}

std::pair<DetailAttributeLayout, double> DetailAttributeCell::layoutOfAttributeViewInDetail(
    const std::shared_ptr<velmo::VLAdvertDetail>& advert, double pageWidth, const DetailSectionStyle& style) {
  const double width = std::max(0.0, pageWidth - 16);
  return {DetailAttributeView::layout(advert, width, style), width};
}

void DetailAttributeCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  // ensureView also passes the host on, for a view made after the host is set.
  if (view_) view_->setDetailViewController(std::move(host));
}

void DetailAttributeCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(advert);
  ensureView();
  view_->setAdvertDetail(std::move(advert));
  layoutView();
  setNeedsDisplay();
}

void DetailAttributeCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, DetailAttributeLayout laidOut,
                                          double width) {
  CustomDetailCell::setAdVertDetail(advert);
  ensureView();
  // The view keeps this layout until it is asked for another width.
  view_->setAdvertDetail(std::move(advert), std::move(laidOut), width);
  layoutView();
  setNeedsDisplay();
}

void DetailAttributeCell::ensureView() {
  if (view_) return;
  view_ = std::make_shared<DetailAttributeView>(environment_);
  view_->setDetailViewController(host_);
  contentView().addSubview(view_);
}

void DetailAttributeCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  layoutView();
}

void DetailAttributeCell::layoutView() {
  if (!view_ || !environment_) return;
  // The page width comes from the style at the cell's width. The frame height is the layout's,
  // which is reused when it matches the width handed in.
  const double width = std::max(0.0, DetailSectionStyle::pageWidth(*environment_, bounds().width()) - 16);
  view_->setFrame({8, 0, width, view_->layoutAt(width).height});
}

}  // namespace app
