#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/detail/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class TextMeasurer;
}

namespace app {

class DetailContactSellerView;

// The row of an advert page (phone page, contact card) that hosts the seller section: 320 points wide on
// the tablet, the page width on the phone; the view at x 8 (0 in the contact card) over that width
// less 16, or over the whole width on a clear background. Main thread.
class DetailContactSellerCell : public CustomDetailCell {
 public:
  DetailContactSellerCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfContactSellerViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                  double parentWidth, std::int32_t contactType,
                                                  const ScreenEnvironment& environment,
                                                  const ui::TextMeasurer& measurer);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  // Null until the first advert.
  DetailContactSellerView* detailContactSellerView() const { return view_.get(); }

 private:
  ui::Rect hostedFrame() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailContactSellerView> view_;
};

}  // namespace app
