#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/sections/DetailSectionHostCell.h"

namespace app {

class DetailMoreListingView;

// The row of an advert page (phone page, contact card) that hosts the more-listings link. Main thread.
class DetailMoreListingCell : public DetailSectionHostCell {
 public:
  DetailMoreListingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The view's height at the page width less 16.
  static double heightOfSellerAddressViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                  const ScreenEnvironment& environment);

  // Null until the first advert.
  DetailMoreListingView* detailSellerAddressView() const;

 private:
  double hostedHeight(double width) const override;
  std::shared_ptr<CustomDetailContentView> makeSectionView(const ui::Rect& frame) const override;
  void showAdvert(CustomDetailContentView& view) const override;
};

}  // namespace app
