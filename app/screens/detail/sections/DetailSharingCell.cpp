/*
 * Hosts one DetailSharingView inside a row of the page. The view is created on the first advert.
 * Every advert and every layout pass then re-frames it at x = 8, using the page width less 16 and
 * the height the sharing layout gives for that width.
 */
#include "app/screens/detail/sections/DetailSharingCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailSectionStyle.h"
#include "app/screens/detail/sections/DetailSharingView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailSharingCell::DetailSharingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailSharingCell::heightOfSharingViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                      double pageWidth, const DetailSectionStyle& style) {
  // Converts the page width to the section's width, clamped at 0, so that the row and its view
  // measure at the same width.
  return DetailSharingView::heightOfSharingViewInDetail(advert, std::max(0.0, pageWidth - 16), style);
}

void DetailSharingCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

void DetailSharingCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // The advert is passed by copy because it is still needed below for the view.
  CustomDetailCell::setAdVertDetail(advert);
  if (!view_) {
    view_ = std::make_shared<DetailSharingView>(environment_);
    view_->setDetailViewController(host_);
    contentView().addSubview(view_);
  }
  // The frame is set before the view gets the advert; the height does not depend on the advert,
  // because the view's height query ignores it.
  layoutView();
  view_->setAdVertDetail(std::move(advert));
}

void DetailSharingCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  layoutView();
}

void DetailSharingCell::layoutView() {
  // Does nothing until both the view and an environment exist.
  if (!view_ || !environment_) return;
  const double width = std::max(0.0, DetailSectionStyle::pageWidth(*environment_, bounds().width()) - 16);
  const auto style = DetailSectionStyle::of(*environment_);
  view_->setFrame({8, 0, width, DetailSharingView::heightOfSharingViewInDetail(advert_, width, style)});
}

}  // namespace app
