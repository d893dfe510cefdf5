#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/CustomDetailContentView.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionViewDelegate.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/NotificationCenter.h"

namespace ui {
class Button;
class Label;
class TextMeasurer;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;
class DetailGalleryCollectionView;

// The top of the tablet's advert page, over both columns: the picture strip (a thin band with a
// "no image" note for an advert without pictures), the title under it and the favourite button at the
// bottom right. A tap on a picture opens the full-screen gallery through the host. The button follows
// "DetailSetActiveFavoriteButtonForIPhone" for its own advert. Main thread.
class DetailHeaderView : public CustomDetailContentView, public DetailGalleryCollectionViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  static constexpr double kStripTop = 5;
  static constexpr double kStripHeight = 322;
  static constexpr double kStripHeightWithoutPictures = 34;
  static constexpr double kTitleTop = 337;
  static constexpr double kTitleTopWithoutPictures = 49;
  // The title's side margin: it is drawn (and measured) 40 points narrower than the header.
  static constexpr double kTitleInset = 20;

  DetailHeaderView(ScreenEnvironmentPtr environment, const ui::Rect& frame);
  ~DetailHeaderView() override;

  // The header's height at that width: the strip's band, and the title with a padding under it.
  static double heightOfHeaderViewInDetail(const AdvertPtr& advert, double parentWidth, ApplicationThemeDelegate& theme,
                                           const ui::TextMeasurer& measurer);
  // The advert has at least one picture of the medium size (or a smaller one).
  static bool hasImages(const AdvertPtr& advert);
  // The title's height at the drawing width (0 for a blank title).
  static double heightOfTitle(const AdvertPtr& advert, double headerWidth, ApplicationThemeDelegate& theme,
                              const ui::TextMeasurer& measurer);

  void setAdvertDetail(AdvertPtr advert);
  const AdvertPtr& advertDetail() const { return advert_; }
  void setTextMeasurer(const ui::TextMeasurer& measurer) { measurer_ = &measurer; }
  // Whether the favourite button takes taps.
  void setIsEnableButton(bool enabled);

  DetailGalleryCollectionView& imageView() const { return *imageView_; }
  ui::Button& favoriteButton() const { return *favoriteButton_; }
  ui::Button& btnNoImage() const { return *btnNoImage_; }
  ui::Label& titleLabel() const { return *titleLabel_; }

  void openGalleryWithImageIndex(std::int32_t index) override;
  void buttonFavoriteTapped();
  void enableButtonFavorite(const platform::Notification& notification);
  void setIndexForGallery(const platform::Notification& notification);

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void observeNotifications();
  void buildImageView();
  void layoutTitle();
  bool isShown(const platform::Notification& notification) const;
  bool isFavorite() const;
  bool isLoggedIn() const;
  const ui::TextMeasurer& measurer() const;

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<DetailGalleryCollectionView> imageView_;
  std::shared_ptr<ui::Button> favoriteButton_;
  std::shared_ptr<ui::Button> btnNoImage_;
  std::shared_ptr<ui::Label> titleLabel_;
  const ui::TextMeasurer* measurer_ = nullptr;
  std::optional<platform::NotificationCenter::Token> favoriteToken_, galleryIndexToken_;
};

}  // namespace app
