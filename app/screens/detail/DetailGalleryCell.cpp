/*
 * Hosts a DetailGalleryView in a table cell and passes the cell's action host and advert on to it,
 * so both always hold the same ones.
 */
#include "app/screens/detail/DetailGalleryCell.h"

#include "app/screens/detail/DetailGalleryView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailGalleryCell::DetailGalleryCell(const std::string& reuseIdentifier, ApplicationThemeDelegate& theme)
    : CustomDetailCell(reuseIdentifier), view_(std::make_shared<DetailGalleryView>(theme)) {
  contentView().addSubview(view_);
}

void DetailGalleryCell::setDetailViewController(std::weak_ptr<DetailActionHost> host) {
  CustomDetailCell::setDetailViewController(host);
  view_->setDetailViewController(std::move(host));
}

void DetailGalleryCell::setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  CustomDetailCell::setAdVertDetail(advert);
  view_->setAdvertDetail(std::move(advert));
  // Forces a relayout so the gallery view is sized and filled for the new advert.
  setNeedsLayout();
}

void DetailGalleryCell::layoutSubviews() {
  CustomDetailCell::layoutSubviews();
  const auto b = bounds();
  // The width is clamped at 0; a 320-wide cell gives a 304-wide view at x 8.
  view_->setFrame({8, 0, std::max(0.0, b.width() - 16), b.height()});
}

}  // namespace app
