#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class DetailSharingView;
struct DetailSectionStyle;

// The row of the phone advert page that hosts the sharing section at x = 8 over the page width less 16.
class DetailSharingCell : public CustomDetailCell {
 public:
  DetailSharingCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfSharingViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double pageWidth,
                                           const DetailSectionStyle& style);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  // Null until the first advert.
  DetailSharingView* detailSharingView() const { return view_.get(); }

 private:
  void layoutView();

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailSharingView> view_;
};

}  // namespace app
