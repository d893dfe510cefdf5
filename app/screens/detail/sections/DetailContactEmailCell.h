#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailCell.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class TextMeasurer;
}

namespace app {

class DetailContactEmailView;

// The row that would host the e-mail block. No id of the phone page selects it, so the page registers
// no row for it; it exists with its height function for a page that may want the block. Main thread.
class DetailContactEmailCell : public CustomDetailCell {
 public:
  DetailContactEmailCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  // The view's height at the page width (the window's) less 16.
  static double heightOfContactEmailViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                 const ScreenEnvironment& environment,
                                                 const ui::TextMeasurer& measurer);

  void setDetailViewController(std::weak_ptr<DetailActionHost> host) override;
  void setAdVertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  // Null until the first advert.
  DetailContactEmailView* detailContactEmailView() const { return view_.get(); }

 private:
  ScreenEnvironmentPtr environment_;
  std::shared_ptr<DetailContactEmailView> view_;
};

}  // namespace app
