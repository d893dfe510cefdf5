#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/screens/detail/gallery/DetailGalleryCollectionViewDelegate.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/NotificationCenter.h"

namespace ui {
class Button;
class Font;
class Label;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;
class DetailPicturePager;

// What the phone page's gallery section and the tablet's header share: the advert's pictures (or a
// "no image" note), its title and the favourite button. The button follows the host's
// "DetailSetActiveFavoriteButtonForIPhone" and the pager its "DetailSetCurrentIndexForGalleryNotification",
// each only for the view's own advert; taps on pictures and on the button go to the page's host.
// Without an environment the view uses the shared theme and sees no member and no favourites.
// Main thread.
class DetailPictureHeaderView : public CustomDetailContentView, public DetailGalleryCollectionViewDelegate {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  ~DetailPictureHeaderView() override;

  // Whether the size-3 (medium) picture list of the advert has an entry.
  static bool hasImages(const AdvertPtr& advert);

  const AdvertPtr& advertDetail() const { return advert_; }
  // Switches the favourite button's touches on or off.
  void setIsEnableButton(bool enabled);

  ui::Button& favoriteButton() const { return *favoriteButton_; }
  ui::Button& btnNoImage() const { return *btnNoImage_; }
  ui::Label& titleLabel() const { return *titleLabel_; }

  // The picture pager tells a tapped picture; the host is asked to open the gallery there.
  void openGalleryWithImageIndex(std::int32_t index) override;
  // A member's tap shows its outcome at once and locks the button until the host reports the end of the
  // add or remove; logged out, the host asks for a log-in first.
  void buttonFavoriteTapped();
  void enableButtonFavorite(const DetailSetActiveFavoriteButtonForIPhone& notification);
  void setIndexForGallery(const DetailSetCurrentIndexForGalleryNotification& notification);

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 protected:
  // `lineInset`: the bottom line's margin on both sides.
  DetailPictureHeaderView(const ui::Rect& frame, ScreenEnvironmentPtr environment, double lineInset);

  // The view's own parts: its pager, the pager (and the no-image note) placed for the advert, and the
  // title label.
  virtual DetailPicturePager& pager() const = 0;
  virtual void buildImageView() = 0;
  virtual void layoutTitle() = 0;

  // A wrapping title label in the font and the main text colour.
  void addTitleLabel(const ui::Font& font);
  // The favourite button, 44 by 28 points at the bottom right, 10 points in from both edges.
  void addFavoriteButton();
  // The "no image" note, made at y on its first call, centred and shown only without pictures.
  void placeNoImageButton(double y, bool pictures);
  // Starts heeding the notifications, takes the advert, shows whether it is a favourite, rebuilds the
  // pager for it and hands it the pictures: the stand-by picture (the theme's no-image picture without
  // one) and the pages, none for an advert known only from a list, whose single list picture would
  // stand in for the stand-by picture. Then lays the title out.
  void showAdvert(AdvertPtr advert);

  bool isFavorite() const;
  bool isLoggedIn() const;
  std::string text(const char* key) const;
  void hostChanged() override;

  ScreenEnvironmentPtr environment_;
  ApplicationThemeDelegate& theme_;
  AdvertPtr advert_;
  std::shared_ptr<ui::Button> favoriteButton_;
  std::shared_ptr<ui::Button> btnNoImage_;
  std::shared_ptr<ui::Label> titleLabel_;

 private:
  void observeNotifications();
  // Whether a notification about this advert concerns the one shown.
  bool isShown(const AdvertPtr& advert) const;

  double lineInset_;
  platform::Subscription favoriteSubscription_, galleryIndexSubscription_;
};

}  // namespace app
