#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/ServiceConfiguration.h"

namespace velmo {
class VLCategory;
}

namespace app {

enum AdPlacement : std::int32_t { AdPlacementList = 0, AdPlacementDetailFooter = 1 };

// One ad request of the banner client: server, network, alias and user keys.
struct AdConfiguration {
  ServiceEndpoint server;
  std::int32_t networkId = 0;
  std::int32_t subNetworkId = 0;
  std::string alias;
  bool imageBannerResizing = true;
  std::map<std::string, std::vector<std::string>> userKeys;
  // A configuration the client can load: a server and an alias.
  bool isValid() const { return !server.host.empty() && !alias.empty(); }
};

// Builds the ad requests of the banners: the alias names placement, test mode and language; the user
// keys carry the screen size in pixels and the category path.
class ATAdtechManager {
 public:
  struct Environment {
    ServiceConfiguration::Ads ads;
    bool showTestAds = false;
    std::string language;      // the app's two-letter language
    double screenWidth = 320;  // points, in the current orientation
    double screenHeight = 568;
    double screenScale = 1;
  };

  // "kivano.iphone.app[.test].<detail.footer|list.inlist>.<language>".
  static std::string aliasInPlacement(AdPlacement placement, const Environment& environment);
  static AdConfiguration adtechAdConfigurationInPlacement(AdPlacement placement, const Environment& environment);
  static AdConfiguration adtechAdConfigurationInPlacement(AdPlacement placement,
                                                          const std::shared_ptr<velmo::VLCategory>& category,
                                                          const Environment& environment);
  // "screen_width"/"screen_height" in whole pixels and "kivanocatlvl01".."kivanocatlvl03" with the ids of
  // the category path from the root ("" where the path is shorter).
  static void addUserKeysToAdConfiguration(AdConfiguration& configuration,
                                           const std::shared_ptr<velmo::VLCategory>& category,
                                           const Environment& environment);
};

}  // namespace app
