#pragma once

#include <memory>
#include <string>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/shell/ScreenEnvironment.h"

namespace ui {
class ImageView;
}
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;
class KivClearTextButton;

// One row with the link to all adverts of the advert's seller and a disclosure image; none for adverts
// handled on another site. On the phone a tap prepares the seller search of the "member" list before the
// host shows that list. Main thread.
class DetailMoreListingView : public CustomDetailContentView {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  DetailMoreListingView(ScreenEnvironmentPtr environment, const ui::Rect& frame);

  // The theme's row height for an advert without an external link, 0 otherwise (the width is not used).
  static double heightOfMoreListingViewInDetail(const AdvertPtr& advert, double parentWidth,
                                                ApplicationThemeDelegate& theme);

  void setAdVertDetail(AdvertPtr advert);
  const AdvertPtr& adVertDetail() const { return advert_; }
  KivClearTextButton& btnMoreListings() const { return *btnMoreListings_; }
  ui::ImageView& indicatorView() const { return *indicatorView_; }

  void buttonMoreListingsTapped();

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void setup();

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<KivClearTextButton> btnMoreListings_;
  std::shared_ptr<ui::ImageView> indicatorView_;
};

}  // namespace app
