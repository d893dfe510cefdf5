/*
 * Shows the alert for a blocked category and decides whether a category lies under the blocked
 * one; both screens use these before searching or picking.
 */
#include "app/screens/search/CategoryBlockedAlert.h"

#include "app/shell/ScreenEnvironment.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/CategoryHelper.h"
#include "app/toolbox/Helper.h"
#include "platform/ui/AlertView.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace app {

void showCategoryBlockedAlert(const ScreenEnvironment& env, std::function<void()> beforeOpeningWeb) {
  const std::string link = env.text(env.isPad() ? "apps.links.home.tablet" : "apps.links.home.phone");
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      "", env.text("apps.message.noerotic"),
      [link, before = std::move(beforeOpeningWeb)](int buttonIndex, ui::AlertView&) {
        // Only button index 1 opens the site; the callback runs before the link opens.
        if (buttonIndex != 1) return;
        if (before) before();
        Helper::openURL(link);
      },
      env.text("apps.action.cancel"), {env.text("apps.action.openweb")});
  alert->setAccessibilityIdentifier("CategoryBlockedAlert");
  alert->show(env.window());
}

bool isBlockedCategory(const std::shared_ptr<velmo::VLCategory>& category) {
  // Walks the category's hierarchy, skipping null levels; a match at any level blocks it.
  for (const auto& level : CategoryHelper::hierarchyOfCategory(category))
    if (level && level->id() == kBlockedCategoryId) return true;
  return false;
}

}  // namespace app
