#include "app/screens/detail/sections/DetailMoreListingCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailMoreListingView.h"
#include "app/screens/detail/sections/DetailSectionSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailMoreListingCell::DetailMoreListingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {}

double DetailMoreListingCell::heightOfSellerAddressViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                const ScreenEnvironment& environment) {
  const double width = detail::sectionPageWidth(environment, 0);
  return DetailMoreListingView::heightOfMoreListingViewInDetail(advert, std::max(0.0, width - 16), environment.theme());
}

void DetailMoreListingCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

ui::Rect DetailMoreListingCell::hostedFrame() const {
  const double width = detail::sectionPageWidth(*environment_, bounds().width());
  const double height =
      DetailMoreListingView::heightOfMoreListingViewInDetail(advert_, std::max(0.0, width - 16), environment_->theme());
  if (isClearBackground) return {0, 0, width, height};
  auto host = detailViewController();
  const double x = host && host->isContactCard() ? 0 : 8;
  return {x, 0, std::max(0.0, width - 16), height};
}

void DetailMoreListingCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(std::move(advert));
  const auto frame = hostedFrame();
  if (!view_) {
    view_ = std::make_shared<DetailMoreListingView>(environment_, frame);
    view_->setDetailViewController(host_);
    view_->isClearBackground = isClearBackground;
    contentView().addSubview(view_);
  } else {
    view_->setFrame(frame);
  }
  view_->setAdVertDetail(advert_);
}

void DetailMoreListingCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  if (view_) view_->setFrame(hostedFrame());
}

}  // namespace app
