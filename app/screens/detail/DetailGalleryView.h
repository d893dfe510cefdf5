#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/CustomDetailContentView.h"
#include "platform/ui/Geometry.h"

namespace ui {
class ImageView;
class Label;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;

// Where the top section of an advert page puts its parts at a width: the first picture (empty when the
// advert has none), the title, the price and the place (each empty when the advert has none). The view
// and the height function both use it, so the row is exactly as tall as what is drawn.
struct DetailGalleryLayout {
  std::optional<std::string> pictureUrl, title, price, place;
  ui::Rect picture, titleFrame, priceFrame, placeFrame;
  double height = 0;

  static DetailGalleryLayout make(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width, ApplicationThemeDelegate& theme,
                                  const ui::TextMeasurer& measurer);
};

// The top section of the phone advert page: the advert's first picture, its title, price and place.
class DetailGalleryView : public CustomDetailContentView {
 public:
  explicit DetailGalleryView(ApplicationThemeDelegate& theme);

  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }
  void layoutSubviews() override;

  static double heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double width,
                                            ApplicationThemeDelegate& theme, const ui::TextMeasurer& measurer);

 private:
  ApplicationThemeDelegate& theme_;
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::string shownPicture_;
  std::shared_ptr<ui::ImageView> picture_;
  std::shared_ptr<ui::Label> title_, price_, place_;
};

}  // namespace app
