#include "app/screens/detail/sections/DetailPhoneNumberCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "app/screens/detail/sections/DetailSectionSupport.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailPhoneNumberCell::DetailPhoneNumberCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {}

double DetailPhoneNumberCell::heightOfPhoneNumberViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                              ApplicationThemeDelegate& theme) {
  return DetailPhoneNumberView::heightOfPhoneNumberViewInDetail(advert, theme);
}

void DetailPhoneNumberCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

ui::Rect DetailPhoneNumberCell::hostedFrame() const {
  const double width = detail::sectionPageWidth(*environment_, bounds().width());
  const double height = heightOfPhoneNumberViewInDetail(advert_, environment_->theme());
  if (isClearBackground) return {0, 0, width, height};
  auto host = detailViewController();
  const double x = host && host->isContactCard() ? 0 : 8;
  return {x, 0, std::max(0.0, width - 16), height};
}

void DetailPhoneNumberCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(std::move(advert));
  const auto frame = hostedFrame();
  if (!view_) {
    view_ = std::make_shared<DetailPhoneNumberView>(environment_, frame);
    view_->setDetailViewController(host_);
    view_->isClearBackground = isClearBackground;
    contentView().addSubview(view_);
  } else {
    view_->setFrame(frame);
  }
  view_->setAdVertDetail(advert_);
}

void DetailPhoneNumberCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  if (view_) view_->setFrame(hostedFrame());
}

}  // namespace app
