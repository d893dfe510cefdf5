#pragma once

#include <cstdint>
#include <memory>
#include <optional>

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

class DetailGalleryCycleView;

// The first section of the phone advert page: the advert's pictures in an endless pager with a counter
// (or a short strip with a no-image notice), the title under them, and the contact (phone only) and
// favourite buttons at the bottom. Its actions go to the page's host; the host answers through the two
// detail notifications, which the section heeds only for its own advert. Main thread.
class DetailGalleryView : public CustomDetailContentView, public DetailGalleryCollectionViewDelegate {
 public:
  // Without an environment it uses the shared theme, lays out for the phone and sees no favourites.
  DetailGalleryView(const ui::Rect& frame, ScreenEnvironmentPtr environment);
  ~DetailGalleryView() override;

  // Whether the size-3 picture list of the advert has an entry.
  static bool hasImages(const std::shared_ptr<velmo::VLAdvertDetail>& advert);
  // The section's height at a width, with the text measurements of its drawing.
  static double heightOfGalleryViewInDetail(const std::shared_ptr<velmo::VLAdvertDetail>& advert, double parentWidth,
                                            bool isPad, ApplicationThemeDelegate& theme,
                                            const ui::TextMeasurer& measurer);

  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advertDetail_; }
  // Switches the favourite button's touches on or off.
  void setIsEnableButton(bool enabled);

  // The picture pager tells a tapped picture; the host is asked to open the gallery there.
  void openGalleryWithImageIndex(std::int32_t index) override;

  DetailGalleryCycleView& imageView() { return *imageView_; }
  // Null on the tablet.
  ui::Button* contactButton() { return contactButton_.get(); }
  ui::Button& favoriteButton() { return *favoriteButton_; }
  ui::Button& btnNoImage() { return *btnNoImage_; }
  ui::Label& titleLabel() { return *titleLabel_; }

  void layoutSubviews() override;
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  void setup();
  void observeNotifications();
  void buildImageView();
  void updateData();
  void layoutTitle();
  void buttonContactTapped();
  void buttonFavoriteTapped();
  bool isShown(const platform::Notification& notification) const;
  void enableButtonFavorite(const platform::Notification& notification);
  void setIndexForGallery(const platform::Notification& notification);
  bool isFavorite() const;
  bool isLoggedIn() const;
  std::string text(const char* key) const;

  ScreenEnvironmentPtr environment_;
  ApplicationThemeDelegate& theme_;
  bool isPad_;
  std::shared_ptr<velmo::VLAdvertDetail> advertDetail_;
  std::shared_ptr<DetailGalleryCycleView> imageView_;
  std::shared_ptr<ui::Button> contactButton_;
  std::shared_ptr<ui::Button> favoriteButton_;
  std::shared_ptr<ui::Button> btnNoImage_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::optional<platform::NotificationCenter::Token> favoriteToken_, galleryIndexToken_;
};

}  // namespace app
