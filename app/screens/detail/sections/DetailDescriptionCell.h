#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class DetailDescriptionView;
class DetailDescriptionViewDelegate;
struct DetailSectionStyle;

// The row of the phone advert page that hosts the description: at x = 8 over the page width less 16
// (x = 10, less 20 on the tablet), in the expanded state the page keeps.
class DetailDescriptionCell : public CustomDetailCell {
 public:
  DetailDescriptionCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfDescriptionViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, bool isFull,
                                                double pageWidth, const DetailSectionStyle& style);

  // Handed to the view when it is made.
  void setDelegate(std::weak_ptr<DetailDescriptionViewDelegate> delegate) { delegate_ = std::move(delegate); }
  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  // Only stores the advert; the page shows it with the expanded state.
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, bool isFull);
  void layoutSubviews() override;
  // Null until the first advert.
  DetailDescriptionView* detailDescriptionView() const { return view_.get(); }

 private:
  void layoutView();

  ScreenEnvironmentPtr environment_;
  std::weak_ptr<DetailDescriptionViewDelegate> delegate_;
  std::shared_ptr<DetailDescriptionView> view_;
  bool isFull_ = false;
};

}  // namespace app
