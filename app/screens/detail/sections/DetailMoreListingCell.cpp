/*
 * A table cell hosts a DetailMoreListingView through DetailSectionHostCell's hooks: it makes the
 * view, hands it the cell's advert and reports the height the view needs. The static helper
 * measures the same height without a cell.
 */
#include "app/screens/detail/sections/DetailMoreListingCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/common/DetailSectionSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailMoreListingCell::DetailMoreListingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : DetailSectionHostCell(reuseIdentifier, std::move(environment)) {}

double DetailMoreListingCell::heightOfSellerAddressViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                const ScreenEnvironment& environment) {
  // Without a cell, 0 is passed as the cell width to the page-width helper; the result less 16 is
  // floored at 0.
  const double width = detail::sectionPageWidth(environment, 0);
  return DetailMoreListingView::heightOfMoreListingViewInDetail(advert, std::max(0.0, width - 16), environment.theme());
}

DetailMoreListingView* DetailMoreListingCell::detailSellerAddressView() const {
  // The cast holds because makeSectionView below makes only DetailMoreListingView instances.
  return static_cast<DetailMoreListingView*>(sectionView());
}

double DetailMoreListingCell::hostedHeight(double width) const {
  // Measured at the width the host cell supplies, with the cell's current advert.
  return DetailMoreListingView::heightOfMoreListingViewInDetail(advert_, width, environment_->theme());
}

std::shared_ptr<CustomDetailContentView> DetailMoreListingCell::makeSectionView(const ui::Rect& frame) const {
  return std::make_shared<DetailMoreListingView>(environment_, frame);
}

void DetailMoreListingCell::showAdvert(CustomDetailContentView& view) const {
  static_cast<DetailMoreListingView&>(view).setAdVertDetail(advert_);
}

}  // namespace app
