/*
 * Sets the main tab bar's titles and images from a fixed table and, on the tablet, clears the
 * detail pane whenever a tab is chosen. setupTabBars reads the shared localization and the shared
 * image store, so the texts must be loaded before it runs. viewDidLoad routes the tab bar's
 * selection callback to didSelect.
 */
#include "app/shell/TabBarViewController.h"

#include "app/shell/AppState.h"
#include "app/shell/DetailPane.h"
#include "app/shell/ScreenEnvironment.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/ImageStore.h"

namespace app {

TabBarViewController::TabBarViewController(std::shared_ptr<ScreenEnvironment> environment)
    : environment_(requireEnvironment(environment, "TabBarViewController")) {}

void TabBarViewController::viewDidLoad() {
  didSelectViewController = [this](ui::TabBarController&, ui::ViewController&) { didSelect(); };
}

void TabBarViewController::setupTabBars() {
  auto& texts = kit::DVLocalization::sharedLocalization();
  auto& images = ui::ImageStore::shared();
  struct Tab {
    const char* title;
    const char* image;
    const char* selectedImage;
  };
  // The texts of the three tabs and their images (grey, and blue when selected).
  const Tab tabs[] = {{"apps.search", "TabIconSearch", "IconSearchBlue"},
                      {"apps.insertion", "TabIconInsert", "IconInsertBlue"},
                      {"apps.account", "TabIconMyKivano", "IconMyKivanoBlue"}};
  const auto& controllers = viewControllers();
  // Controllers and table entries are paired up to the shorter list; extra controllers keep their
  // existing items.
  for (size_t i = 0; i < controllers.size() && i < std::size(tabs); ++i) {
    // The item is changed as a copy and written back with setTabBarItem.
    auto item = controllers[i]->tabBarItem();
    item.title = texts.localizedTextForKey(tabs[i].title);
    item.image = images.named(tabs[i].image);
    item.selectedImage = images.named(tabs[i].selectedImage);
    controllers[i]->setTabBarItem(item);
  }
  // Called once, after every item has been set.
  tabItemsChanged();
}

void TabBarViewController::didSelect() {
  // Phones return here; on the tablet the selected advert detail is cleared only when a detail
  // pane exists.
  if (!environment_->isPad()) return;
  if (auto pane = environment_->state().advertDetailViewController()) pane->setSelectedAdvertDetail(nullptr);
}

}  // namespace app
