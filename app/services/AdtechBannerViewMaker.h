#pragma once

#include <functional>
#include <memory>

namespace app {

class AdtechBannerView;
class Services;

// Makes the banner slots of the screens over the services' ad client, data layer and tracker, for a
// window of that size (the ad requests carry it). A slot of width w starts at (0, 0, w, 0). The maker
// holds the services weakly: once they are gone it makes nothing. Main thread.
std::function<std::shared_ptr<AdtechBannerView>(double width)> adtechBannerViewMaker(
    const std::shared_ptr<Services>& services, double screenWidth, double screenHeight);

}  // namespace app
