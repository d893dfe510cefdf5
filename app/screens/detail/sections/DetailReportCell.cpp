/*
 * A cell owns a DetailReportView, created on the first advert, and keeps it at x 8, as wide as the
 * page less 16. The cell passes its host link down to the view. The row is the view's height plus
 * a 15-point empty band below. setAdVertDetail does nothing when the same advert comes again once
 * the view exists.
 */
#include "app/screens/detail/sections/DetailReportCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailReportView.h"
#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

// The empty band under the last section of the page.
constexpr double kBandBelow = 15;

}  // namespace

DetailReportCell::DetailReportCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailReportCell::heightOfReportViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                    double pageWidth, const DetailSectionStyle& style) {
  // Example: a 320-point page measures the view at 304 and then adds 15.
  return DetailReportView::heightOfReportViewInDetail(advert, std::max(0.0, pageWidth - 16), style) + kBandBelow;
}

void DetailReportCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  // Only an existing view gets the host here; a view made later takes host_ in setAdVertDetail.
  if (view_) view_->setDetailViewController(std::move(host));
}

void DetailReportCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // The same shared_ptr, compared by pointer, with a view present needs no work. The first call
  // always goes on, even with null, so the view gets created.
  if (view_ && advert == advert_) return;
  CustomDetailCell::setAdVertDetail(advert);
  if (!view_) {
    view_ = std::make_shared<DetailReportView>(environment_);
    view_->setDetailViewController(host_);
    contentView().addSubview(view_);
  }
  // The frame is set first, so the view already has its size when it receives the advert.
  layoutView();
  view_->setAdVertDetail(std::move(advert));
}

void DetailReportCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  layoutView();
}

void DetailReportCell::layoutView() {
  // Before the first advert there is no view, and without an environment there is nothing to
  // measure with.
  if (!view_ || !environment_) return;
  // pageWidth gets the cell's own width; with x at 8 and 16 taken off, the view has 8 points on
  // each side.
  const double width = std::max(0.0, DetailSectionStyle::pageWidth(*environment_, bounds().width()) - 16);
  const auto style = DetailSectionStyle::of(*environment_);
  view_->setFrame({8, 0, width, DetailReportView::heightOfReportViewInDetail(advert_, width, style)});
}

}  // namespace app
