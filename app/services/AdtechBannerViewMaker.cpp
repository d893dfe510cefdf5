#include "app/services/AdtechBannerViewMaker.h"

#include "app/services/AdtechBanner.h"
#include "app/services/AdtechBannerView.h"
#include "app/services/Services.h"
#include "app/services/TrackerManager.h"
#include "kit/localization/DVLocalization.h"
#include "kit/settings/DVSettings.h"
#include "platform/MainQueue.h"
#include "platform/ui/UrlOpener.h"

namespace app {

// Returns a factory that builds a banner view of a given width. It wires the view's AdtechBanner
// to the services' ad client, data layer and tracker, the main queue's clock and the shared URL
// opener.
std::function<std::shared_ptr<AdtechBannerView>(double width)> adtechBannerViewMaker(
    const std::shared_ptr<Services>& services, double screenWidth, double screenHeight) {
  std::weak_ptr<Services> weak = services;
  return [weak, screenWidth, screenHeight](double width) -> std::shared_ptr<AdtechBannerView> {
    auto services = weak.lock();
    // The services are held weakly; once they are gone the factory returns null.
    if (!services) return nullptr;
    AdtechBanner::Dependencies d;
    d.client = services->adBannerClient();
    const auto ads = services->configuration().ads;
    // This is called at each load, so the test-ads setting and language are read then, while the
    // ads configuration is the one read when the view was made. screenScale keeps its default of
    // 1, and language falls back to "de".
    d.environment = [ads, screenWidth, screenHeight] {
      ATAdtechManager::Environment e;
      e.ads = ads;
      e.showTestAds = kit::DVSettings::isShowTestAds();
      e.language = kit::DVLocalization::sharedLocalization().appLanguageIsoString().value_or("de");
      e.screenWidth = screenWidth;
      e.screenHeight = screenHeight;
      return e;
    };
    d.clock = platform::MainQueue::shared().clock();
    d.dataLayer = services->dataLayer();
    std::weak_ptr<TrackerManager> tracker = services->tracker();
    d.track = [tracker](const std::string& category, const std::string& action) {
      if (auto t = tracker.lock()) t->trackEvent(category, action, TrackerManager::Parameters{{"adType", "adtech"}});
    };
    d.openUrl = [](const std::string& url) { return ui::UrlOpener::shared().openURL(url); };
    // The height is 0 until the first ad's size arrives through didResizeAd.
    auto banner = std::make_shared<AdtechBanner>(std::move(d), AdtechBanner::Frame{0, 0, width, 0});
    auto view = std::make_shared<AdtechBannerView>(banner);
    view->setFrame({0, 0, width, 0});
    return view;
  };
}

}  // namespace app
