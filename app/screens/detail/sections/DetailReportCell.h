#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class DetailReportView;
struct DetailSectionStyle;

// The row of the phone advert page that hosts the report section at x = 8 over the page width less 16.
// The row is 15 points taller than the section: an empty band at the end of the page.
class DetailReportCell : public CustomDetailCell {
 public:
  DetailReportCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfReportViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double pageWidth,
                                           const DetailSectionStyle& style);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  // Null until the first advert.
  DetailReportView* detailReportView() const { return view_.get(); }

 private:
  void layoutView();

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailReportView> view_;
};

}  // namespace app
