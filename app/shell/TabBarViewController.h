#pragma once

#include "platform/ui/TabBarController.h"

namespace app {

// The main tab bar (tabs in TabBarIndex order). On the tablet every tab change clears the detail pane.
class TabBarViewController : public ui::TabBarController {
 public:
  TabBarViewController();

  // The tabs' titles and selected images, once the texts are available.
  void setupTabBars();

  void viewDidLoad() override;

 private:
  void didSelect();
};

}  // namespace app
