#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class DetailMoreListingView;

// The row of an advert page (phone page, contact card) that hosts the more-listings link: the view at
// x 8 (0 in the contact card) over the page width less 16 (the cell's own width on the tablet), or over
// the whole width on a clear background. Main thread.
class DetailMoreListingCell : public CustomDetailCell {
 public:
  DetailMoreListingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The view's height at the page width less 16.
  static double heightOfSellerAddressViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                  const ScreenEnvironment& environment);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  // Null until the first advert.
  DetailMoreListingView* detailSellerAddressView() const { return view_.get(); }

 private:
  ui::Rect hostedFrame() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailMoreListingView> view_;
};

}  // namespace app
