#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/detail/sections/DetailSectionHostCell.h"

namespace ui {
class TextMeasurer;
}

namespace app {

class DetailContactSellerView;

// The row of an advert page (phone page, contact card) that hosts the seller section: 320 points wide on
// the tablet, the page width on the phone. Main thread.
class DetailContactSellerCell : public DetailSectionHostCell {
 public:
  DetailContactSellerCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfContactSellerViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                  double parentWidth, std::int32_t contactType,
                                                  const ScreenEnvironment& environment,
                                                  const ui::TextMeasurer& measurer);

  // Null until the first advert.
  DetailContactSellerView* detailContactSellerView() const;

 private:
  double hostedWidth() const override;
  double hostedHeight(double width) const override;
  std::shared_ptr<CustomDetailContentView> makeSectionView(const ui::Rect& frame) const override;
  void showAdvert(CustomDetailContentView& view) const override;
};

}  // namespace app
