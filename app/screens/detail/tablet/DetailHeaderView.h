#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/gallery/DetailPictureHeaderView.h"

namespace ui {
class TextMeasurer;
}

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryCollectionView;

// The top of the tablet's advert page, over both columns: the picture strip (a thin band with a
// "no image" note for an advert without pictures), the title under it and the favourite button at the
// bottom right. Main thread.
class DetailHeaderView : public DetailPictureHeaderView {
 public:
  static constexpr double kStripTop = 5;
  static constexpr double kStripHeight = 322;
  static constexpr double kStripHeightWithoutPictures = 34;
  static constexpr double kTitleTop = 337;
  static constexpr double kTitleTopWithoutPictures = 49;
  // The title's left margin (and the bottom line's on both sides).
  static constexpr double kTitleInset = 20;

  DetailHeaderView(ScreenEnvironmentPtr environment, const ui::Rect& frame);

  // The header's height at that width: the strip's band, and the title with a padding under it.
  static double heightOfHeaderViewInDetail(const AdvertPtr& advert, double parentWidth, ApplicationThemeDelegate& theme,
                                           const ui::TextMeasurer& measurer);
  // The width the title is drawn (and measured) with in a header of that width: from its margin to the
  // favourite button, which shares the title's last lines, less a gap, so that the title wraps before it.
  static double titleWidth(double headerWidth);
  // The title's height at the drawing width (0 for a blank title).
  static double heightOfTitle(const AdvertPtr& advert, double headerWidth, ApplicationThemeDelegate& theme,
                              const ui::TextMeasurer& measurer);

  void setAdvertDetail(AdvertPtr advert);
  void setTextMeasurer(const ui::TextMeasurer& measurer) { measurer_ = &measurer; }

  DetailGalleryCollectionView& imageView() const { return *imageView_; }

  void layoutSubviews() override;

 private:
  DetailPicturePager& pager() const override;
  void buildImageView() override;
  void layoutTitle() override;
  const ui::TextMeasurer& measurer() const;

  std::shared_ptr<DetailGalleryCollectionView> imageView_;
  const ui::TextMeasurer* measurer_ = nullptr;
};

}  // namespace app
