#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace app {

class ApplicationThemeDelegate;
class DetailPhoneNumberView;

// The row of an advert page (phone page, contact card) that hosts the phone section: the view at x 8
// (0 in the contact card) over the page width less 16 (the cell's own width on the tablet), or over the
// whole width on a clear background. Main thread.
class DetailPhoneNumberCell : public CustomDetailCell {
 public:
  DetailPhoneNumberCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfPhoneNumberViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                ApplicationThemeDelegate& theme);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  void layoutSubviews() override;
  // Null until the first advert.
  DetailPhoneNumberView* detailPhoneNumberView() const { return view_.get(); }

 private:
  ui::Rect hostedFrame() const;

  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailPhoneNumberView> view_;
};

}  // namespace app
