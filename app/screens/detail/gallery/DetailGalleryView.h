#pragma once

#include <cstdint>
#include <memory>

#include "app/screens/detail/gallery/DetailPictureHeaderView.h"

namespace ui {
class Button;
class TextMeasurer;
}  // namespace ui

namespace app {

class DetailGalleryCycleView;

// The first section of the phone advert page: the advert's pictures in an endless pager with a counter
// (or a short strip with a no-image notice), the title under them, and the contact (phone only) and
// favourite buttons at the bottom. Main thread.
class DetailGalleryView : public DetailPictureHeaderView {
 public:
  // Without an environment it uses the shared theme, lays out for the phone and sees no favourites.
  DetailGalleryView(const ui::Rect& frame, ScreenEnvironmentPtr environment);

  // The section's height at a width, with the text measurements of its drawing.
  static double heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double parentWidth,
                                            bool isPad, ApplicationThemeDelegate& theme,
                                            const ui::TextMeasurer& measurer);

  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);

  DetailGalleryCycleView& imageView() { return *imageView_; }
  // Null on the tablet.
  ui::Button* contactButton() { return contactButton_.get(); }

  void layoutSubviews() override;

 private:
  void setup();
  DetailPicturePager& pager() const override;
  void buildImageView() override;
  void updateData();
  void layoutTitle() override;
  void buttonContactTapped();

  bool isPad_;
  std::shared_ptr<DetailGalleryCycleView> imageView_;
  std::shared_ptr<ui::Button> contactButton_;
};

}  // namespace app
