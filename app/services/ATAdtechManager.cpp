/*
 * Builds the request settings for an ad banner from the placement, an optional category and the
 * app's environment. The server and network ids come from the ads configuration, and the alias
 * comes from placement, test mode and language. The user keys come from the screen size and the
 * category path.
 */
#include "app/services/ATAdtechManager.h"

#include "app/toolbox/CategoryHelper.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

std::string ATAdtechManager::aliasInPlacement(AdPlacement placement, const Environment& environment) {
  // Every placement other than the detail footer is named as the list placement; for example, list
  // with no test ads and language "de" gives "kivano.iphone.app.list.inlist.de".
  const std::string where = placement == AdPlacementDetailFooter ? "detail.footer" : "list.inlist";
  return std::string("kivano.iphone.app.") + (environment.showTestAds ? "test." : "") + where + "." +
         environment.language;
}

AdConfiguration ATAdtechManager::adtechAdConfigurationInPlacement(AdPlacement placement,
                                                                  const Environment& environment) {
  AdConfiguration configuration;
  configuration.server = environment.ads.endpoint;
  configuration.networkId = environment.ads.networkId;
  configuration.subNetworkId = environment.ads.subNetworkId;
  configuration.alias = aliasInPlacement(placement, environment);
  return configuration;
}

AdConfiguration ATAdtechManager::adtechAdConfigurationInPlacement(AdPlacement placement,
                                                                  const std::shared_ptr<velmo::VLCategory>& category,
                                                                  const Environment& environment) {
  auto configuration = adtechAdConfigurationInPlacement(placement, environment);
  addUserKeysToAdConfiguration(configuration, category, environment);
  return configuration;
}

void ATAdtechManager::addUserKeysToAdConfiguration(AdConfiguration& configuration,
                                                   const std::shared_ptr<velmo::VLCategory>& category,
                                                   const Environment& environment) {
  // Points are multiplied by scale and truncated to whole pixels: width 375 at scale 3 gives
  // "1125".
  configuration.userKeys["screen_width"] = {
      std::to_string(static_cast<long long>(environment.screenWidth * environment.screenScale))};
  configuration.userKeys["screen_height"] = {
      std::to_string(static_cast<long long>(environment.screenHeight * environment.screenScale))};
  const auto path = category ? CategoryHelper::hierarchyOfCategory(category) : std::vector<CategoryHelper::CategoryPtr>();
  // Exactly three level keys are written whatever the path length. A null category or a shorter
  // path gives "" for the missing levels, and levels past the third are not sent.
  for (std::size_t level = 0; level < 3; ++level) {
    const auto& entry = level < path.size() ? path[level] : nullptr;
    configuration.userKeys["kivanocatlvl0" + std::to_string(level + 1)] = {entry ? std::to_string(entry->id()) : ""};
  }
}

}  // namespace app
