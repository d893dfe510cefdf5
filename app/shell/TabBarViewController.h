#pragma once

#include <memory>

#include "platform/ui/TabBarController.h"

namespace app {

class ScreenEnvironment;

// The main tab bar (tabs in TabBarIndex order). On the tablet every tab change clears the detail pane.
class TabBarViewController : public ui::TabBarController {
 public:
  explicit TabBarViewController(std::shared_ptr<ScreenEnvironment> environment);

  // The tabs' titles and selected images, once the texts are available.
  void setupTabBars();

  void viewDidLoad() override;

 private:
  void didSelect();

  std::shared_ptr<ScreenEnvironment> environment_;
};

}  // namespace app
