/*
 * A table cell hosts a DetailPhoneNumberView through DetailSectionHostCell's hooks: it creates the
 * view, hands it the cell's advert and sizes the row. The height helpers defer wholly to the
 * view's, so the row is one theme row or 0.
 */
#include "app/screens/detail/sections/DetailPhoneNumberCell.h"

#include "app/screens/detail/sections/DetailPhoneNumberView.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

DetailPhoneNumberCell::DetailPhoneNumberCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : DetailSectionHostCell(reuseIdentifier, std::move(environment)) {}

double DetailPhoneNumberCell::heightOfPhoneNumberViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                              ApplicationThemeDelegate& theme) {
  // Forwarded unchanged; the cell adds no margin or band of its own.
  return DetailPhoneNumberView::heightOfPhoneNumberViewInDetail(advert, theme);
}

DetailPhoneNumberView* DetailPhoneNumberCell::detailPhoneNumberView() const {
  // The cast holds because makeSectionView below creates only DetailPhoneNumberView instances.
  return static_cast<DetailPhoneNumberView*>(sectionView());
}

// One row tall whatever the width.
double DetailPhoneNumberCell::hostedHeight(double) const {
  return heightOfPhoneNumberViewInDetail(advert_, environment_->theme());
}

std::shared_ptr<CustomDetailContentView> DetailPhoneNumberCell::makeSectionView(const ui::Rect& frame) const {
  return std::make_shared<DetailPhoneNumberView>(environment_, frame);
}

void DetailPhoneNumberCell::showAdvert(CustomDetailContentView& view) const {
  // The view then shows or hides its call button for this advert.
  static_cast<DetailPhoneNumberView&>(view).setAdVertDetail(advert_);
}

}  // namespace app
