#include "app/shell/theme/ApplicationThemeManager.h"

#include "app/shell/theme/KivanoTheme.h"
#include "platform/ui/ImageStore.h"

namespace app {

ApplicationThemeDelegate& ApplicationThemeManager::sharedTheme() {
  // Made once, thread-safely, on first use, with the built theme images made findable by name; never
  // destroyed, so views torn down late still find it.
  static KivanoTheme* theme = [] {
    ui::ImageStore::shared().addSearchPath(KivanoTheme::imagesFolder());
    return new KivanoTheme();
  }();
  return *theme;
}

}  // namespace app
