#pragma once

#include <memory>

#include "app/services/AdtechBanner.h"
#include "platform/ui/View.h"

namespace ui {
class ImageLoader;
class ImageView;
}  // namespace ui
namespace velmo {
class VLCategory;
}

namespace app {

// The owner's side of a banner view: told when an ad arrived or failed and when the view needs a new size.
using AdtechBannerViewDelegate = AdtechBannerDelegate;

// The banner slot on screen: draws the ad of its `AdtechBanner` through an image view placed where the banner
// puts it, stays hidden while there is no ad to show, and passes a tap on to the banner (which opens the
// landing page). Main thread.
class AdtechBannerView : public ui::View {
 public:
  // `loader` null: the process's image loader at the time of each use. A given loader must outlive the view.
  explicit AdtechBannerView(std::shared_ptr<AdtechBanner> banner, ui::ImageLoader* loader = nullptr);
  ~AdtechBannerView() override;

  // The owner; held weakly.
  void setDelegate(const std::shared_ptr<AdtechBannerViewDelegate>& delegate) { delegate_ = delegate; }
  // Loads one ad for the placement and category.
  void setRootViewController(AdPlacement placement, const std::shared_ptr<velmo::VLCategory>& category);
  void cleanUpAd();

  const std::shared_ptr<AdtechBanner>& banner() const { return banner_; }
  const std::shared_ptr<ui::ImageView>& bannerView() const { return bannerView_; }

 private:
  void didFetchAd(bool success);
  void resizeToSize(double width, double height);
  void showAd();
  void hideAd();
  void placeBannerView();
  ui::ImageLoader& loader() const;

  std::shared_ptr<AdtechBanner> banner_;
  ui::ImageLoader* const loader_;
  std::shared_ptr<ui::ImageView> bannerView_;
  std::shared_ptr<AdtechBannerDelegate> link_;  // what the banner calls; the view's own
  std::weak_ptr<AdtechBannerViewDelegate> delegate_;
};

}  // namespace app
