#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/AdBannerClient.h"
#include "app/services/ATAdtechManager.h"

namespace platform {
class Clock;
}
namespace velmo {
class VLCategory;
}

namespace app {

class GTMDataLayer;

// The owner's side of a banner: told when an ad arrived or failed and when the banner needs a new size.
struct AdtechBannerDelegate {
  std::function<void(bool success)> didFetchAd;
  std::function<void(double width, double height)> resizeAdtechBannerViewToSize;
};

// What a banner slot does, apart from drawing: loads one ad per call for a placement and a category,
// keeps its own size and the ad's position in step with the ad, tells its owner of outcomes and sizes,
// measures load and view times for the data layer and sends the two ad events. The view that draws the
// ad's picture stands on it. Main thread.
class AdtechBanner : public std::enable_shared_from_this<AdtechBanner> {
 public:
  struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
  };
  struct Dependencies {
    std::shared_ptr<AdBannerClient> client;
    std::function<ATAdtechManager::Environment()> environment;
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<GTMDataLayer> dataLayer;
    std::function<void(const std::string& category, const std::string& action)> track;  // with {"adType": "adtech"}
    std::function<bool(const std::string& url)> openUrl;
  };

  AdtechBanner(Dependencies dependencies, Frame frame);

  // The owner; held weakly.
  void setDelegate(const std::shared_ptr<AdtechBannerDelegate>& delegate) { delegate_ = delegate; }
  // Configures and loads one ad. Each load re-arms the owner's link and starts the failure count anew,
  // so a banner that failed once still reports and shows a later ad.
  void setRootViewController(AdPlacement placement, const std::shared_ptr<velmo::VLCategory>& category);
  void setAvailableWidth(double width);
  void setVisible(bool visible) { visible_ = visible; }
  // Detaches from the banner client unless an ad is open full screen.
  void cleanUpAd();

  // The banner client's callbacks.
  void didFetchNextAd(const AdCreative& ad);
  void didFetchDefaultAd(const AdCreative& ad);
  void didFailFetchingAd();
  void didStopOnCustomMediation();
  void didResizeAd(double adWidth, double adHeight);
  bool shouldOpenLandingPageForAd(const std::string& url) const;
  void shouldSuspendForAd();
  void shouldResumeForAd();
  void willLeaveApplicationForAd();
  // The user tapped the ad: opens its landing page (http and https only) and reports it.
  void openAd();

  const Frame& frame() const { return frame_; }
  const Frame& bannerFrame() const { return bannerFrame_; }
  const std::optional<AdCreative>& ad() const { return ad_; }
  int retryTimes() const { return retryTimes_; }
  bool isVisible() const { return visible_; }
  bool isAttached() const { return attached_; }
  bool isOpeningAdInModalView() const { return openInModal_; }
  double adLoadTimeElapsed() const { return adLoadTimeElapsed_; }
  double adViewTimeElapsed() const { return adViewTimeElapsed_; }

 private:
  void didFetchAd(bool success);
  void resizeAdtechBannerViewToSize(double width, double height);
  std::string eventCategory() const;
  double now() const;

  Dependencies d_;
  Frame frame_;
  Frame bannerFrame_;
  double maxWidth_ = 0;
  AdPlacement placement_ = AdPlacementList;
  std::weak_ptr<AdtechBannerDelegate> delegate_;
  bool ownerArmed_ = true;
  int retryTimes_ = 0;
  bool visible_ = false;
  bool attached_ = false;
  bool openInModal_ = false;
  bool loadTimed_ = false;
  double startTime_ = 0;
  double adLoadTimeElapsed_ = 0;
  double adViewTimeElapsed_ = 0;
  std::optional<AdCreative> ad_;
  std::uint64_t load_ = 0;  // replies of an earlier load are dropped
};

}  // namespace app
