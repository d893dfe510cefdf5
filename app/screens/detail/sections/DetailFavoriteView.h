#pragma once

#include <memory>
#include <optional>

#include "app/screens/detail/common/CustomDetailContentView.h"
#include "app/screens/detail/common/DetailNotifications.h"
#include "app/shell/ScreenEnvironment.h"
#include "platform/NotificationCenter.h"

namespace velmo {
class VLAdvertDetail;
}

namespace app {

class ApplicationThemeDelegate;
class KivFunctionButton;

// The favourite toggle of the e-mail block (tablet only). It follows its host's announcements of ended
// favourite changes for its own advert. No page shows it. Main thread.
class DetailFavoriteView : public CustomDetailContentView {
 public:
  using AdvertPtr = std::shared_ptr<velmo::VLAdvertDetail>;

  DetailFavoriteView(ScreenEnvironmentPtr environment, const ui::Rect& frame);
  ~DetailFavoriteView() override;

  static double heightOfFavoriteViewInDetail(const AdvertPtr& advert, double parentWidth);

  void setAdVertDetail(AdvertPtr advert);
  const AdvertPtr& adVertDetail() const { return advert_; }
  KivFunctionButton& buttonFavorite() const { return *buttonFavorite_; }
  bool drawLastLine = false;

  void buttonFavoriteTapped();
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 protected:
  void hostChanged() override;

 private:
  void setup();
  void observeFavoriteAnnouncements();
  void favoriteChangeEnded(const DetailSetActiveFavoriteButtonForIPhone& notification);
  bool isFavorite() const;

  ScreenEnvironmentPtr environment_;
  AdvertPtr advert_;
  std::shared_ptr<KivFunctionButton> buttonFavorite_;
  platform::Subscription favoriteSubscription_;
};

}  // namespace app
