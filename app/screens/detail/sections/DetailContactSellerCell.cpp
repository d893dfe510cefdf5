/*
 * Adapts the seller section to DetailSectionHostCell. The cell supplies the hooks the base class
 * calls: the width, the height at a width, a new DetailContactSellerView, and how to show the
 * advert in it. The static height forwards to the view's own function, so the page can size the
 * row without a cell.
 */
#include "app/screens/detail/sections/DetailContactSellerCell.h"

#include "app/screens/detail/sections/DetailContactSellerView.h"
#include "platform/ui/TextMeasurer.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {
namespace {

constexpr double kPadCellWidth = 320;

}  // namespace

DetailContactSellerCell::DetailContactSellerCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment)
    : DetailSectionHostCell(reuseIdentifier, std::move(environment)) {
  setBackgroundColor(ui::Color::clear());
}

double DetailContactSellerCell::heightOfContactSellerViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                                  double parentWidth, std::int32_t contactType,
                                                                  const ScreenEnvironment& environment,
                                                                  const ui::TextMeasurer& measurer) {
  return DetailContactSellerView::heightOfContactSellerViewInDetail(advert, parentWidth, contactType, environment,
                                                                    measurer);
}

DetailContactSellerView* DetailContactSellerCell::detailContactSellerView() const {
  // makeSectionView only ever builds a DetailContactSellerView, so the downcast of the base
  // class's section view holds.
  return static_cast<DetailContactSellerView*>(sectionView());
}

double DetailContactSellerCell::hostedWidth() const {
  // On the tablet the section keeps a fixed 320-point width whatever the row's width; on the phone
  // the base class's width is used.
  return environment_->isPad() ? kPadCellWidth : DetailSectionHostCell::hostedWidth();
}

double DetailContactSellerCell::hostedHeight(double width) const {
  // The contact type comes from the advert itself, or 0 when there is none; the view's height
  // function returns 0 for a null advert anyway.
  const auto contactType = advert_ ? advert_->contactType() : 0;
  return heightOfContactSellerViewInDetail(advert_, width, contactType, *environment_, ui::TextMeasurer::standard());
}

std::shared_ptr<CustomDetailContentView> DetailContactSellerCell::makeSectionView(const ui::Rect& frame) const {
  return std::make_shared<DetailContactSellerView>(environment_, frame);
}

void DetailContactSellerCell::showAdvert(CustomDetailContentView& view) const {
  // The same downcast as detailContactSellerView; the view handed in is one this cell made.
  static_cast<DetailContactSellerView&>(view).setAdVertDetail(advert_);
}

}  // namespace app
