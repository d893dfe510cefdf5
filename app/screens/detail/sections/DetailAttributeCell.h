#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/screens/detail/sections/DetailAttributeView.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

struct DetailSectionStyle;

// The row of the phone advert page that hosts the attribute table at x = 8 over the page width less 16.
class DetailAttributeCell : public CustomDetailCell {
 public:
  DetailAttributeCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The row height: the table's height at the page width less 16.
  static double heightOfAttributeViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double pageWidth,
                                              const DetailSectionStyle& style);
  // The table's rows at the page width less 16 (whose height is the row height), and that width.
  static std::pair<DetailAttributeLayout, double> layoutOfAttributeViewInDetail(
      const std::shared_ptr<velmo::VLAdvertDetail>& advert, double pageWidth, const DetailSectionStyle& style);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  // With the rows laid out for the row's height (layoutOfAttributeViewInDetail), kept by the table.
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert, DetailAttributeLayout laidOut, double width);
  void layoutSubviews() override;
  // Null until the first advert.
  DetailAttributeView* detailAttributeView() const { return view_.get(); }

 private:
  void layoutView();
  void ensureView();

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailAttributeView> view_;
};

}  // namespace app
