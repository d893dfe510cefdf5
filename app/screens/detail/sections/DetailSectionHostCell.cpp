/*
 * Base for rows that host one section view. The row computes the section frame from its page width
 * through hostedWidth and from the subclass's height through hostedHeight. On the first advert it
 * asks the subclass to make the view and adds it to the content view; later adverts and layout
 * passes only reset the frame. The host is forwarded to the view whenever it changes. The advert
 * always reaches the view through showAdvert.
 */
#include "app/screens/detail/sections/DetailSectionHostCell.h"

#include <algorithm>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/common/DetailSectionSupport.h"

namespace app {

DetailSectionHostCell::DetailSectionHostCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : CustomDetailCell(reuseIdentifier), environment_(std::move(environment)) {}

void DetailSectionHostCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  if (view_) view_->setDetailViewController(std::move(host));
}

double DetailSectionHostCell::hostedWidth() const { return detail::sectionPageWidth(*environment_, bounds().width()); }

// Example: a page width of 320 gives {8, 0, 304, h}, or {0, 0, 320, h} on a clear background; in
// every case h is measured at the width less 16, clamped at 0.
ui::Rect DetailSectionHostCell::hostedFrame() const {
  const double width = hostedWidth();
  const double height = hostedHeight(std::max(0.0, width - 16));
  if (isClearBackground) return {0, 0, width, height};
  auto host = detailViewController();
  // A null host counts as not being a contact card.
  const double x = host && host->isContactCard() ? 0 : 8;
  return {x, 0, std::max(0.0, width - 16), height};
}

void DetailSectionHostCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // The base call happens first, so the frame and showAdvert below run after the row has taken the
  // advert.
  CustomDetailCell::setAdVertDetail(std::move(advert));
  const auto frame = hostedFrame();
  if (!view_) {
    view_ = makeSectionView(frame);
    view_->setDetailViewController(host_);
    // The clear-background flag is copied only when the view is made; a later change on the row
    // does not reach it.
    view_->isClearBackground = isClearBackground;
    contentView().addSubview(view_);
  } else {
    view_->setFrame(frame);
  }
  showAdvert(*view_);
}

void DetailSectionHostCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  if (view_) view_->setFrame(hostedFrame());
}

}  // namespace app
