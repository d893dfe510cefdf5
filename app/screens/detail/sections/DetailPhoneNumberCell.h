#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/sections/DetailSectionHostCell.h"

namespace app {

class ApplicationThemeDelegate;
class DetailPhoneNumberView;

// The row of an advert page (phone page, contact card) that hosts the phone section. Main thread.
class DetailPhoneNumberCell : public DetailSectionHostCell {
 public:
  DetailPhoneNumberCell(const std::string& reuseIdentifier, ScreenEnvironmentPtr environment);

  static double heightOfPhoneNumberViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert,
                                                ApplicationThemeDelegate& theme);

  // Null until the first advert.
  DetailPhoneNumberView* detailPhoneNumberView() const;

 private:
  double hostedHeight(double width) const override;
  std::shared_ptr<CustomDetailContentView> makeSectionView(const ui::Rect& frame) const override;
  void showAdvert(CustomDetailContentView& view) const override;
};

}  // namespace app
