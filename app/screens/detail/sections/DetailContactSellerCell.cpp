#include "app/screens/detail/sections/DetailContactSellerCell.h"

#include <algorithm>

#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "app/screens/detail/sections/DetailSectionSupport.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kPadCellWidth = 320;

}  // namespace

DetailContactSellerCell::DetailContactSellerCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailContactSellerCell::heightOfContactSellerViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                  double parentWidth, std::int32_t contactType,
                                                                  const ScreenEnvironment& environment,
                                                                  const ui::TextMeasurer& measurer) {
  return DetailContactSellerView::heightOfContactSellerViewInDetail(advert, parentWidth, contactType, environment,
                                                                    measurer);
}

void DetailContactSellerCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

ui::Rect DetailContactSellerCell::hostedFrame() const {
  const double width = environment_->isPad() ? kPadCellWidth : detail::sectionPageWidth(*environment_, bounds().width());
  const auto contactType = advert_ ? advert_->contactType() : 0;
  const double height = heightOfContactSellerViewInDetail(advert_, std::max(0.0, width - 16), contactType, *environment_,
                                                          ui::TextMeasurer::standard());
  if (isClearBackground) return {0, 0, width, height};
  auto host = detailViewController();
  const double x = host && host->isContactCard() ? 0 : 8;
  return {x, 0, std::max(0.0, width - 16), height};
}

void DetailContactSellerCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(std::move(advert));
  const auto frame = hostedFrame();
  if (!view_) {
    view_ = std::make_shared<DetailContactSellerView>(environment_, frame);
    view_->setDetailViewController(host_);
    view_->isClearBackground = isClearBackground;
    contentView().addSubview(view_);
  } else {
    view_->setFrame(frame);
  }
  view_->setAdVertDetail(advert_);
}

void DetailContactSellerCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  if (view_) view_->setFrame(hostedFrame());
}

}  // namespace app
