#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

namespace app {

class ScreenEnvironment;

// The screens the main storyboard would hold: the roots of the three tabs and the tablet's detail pane.
// Each is made with the screens' environment. A missing factory gives an empty screen with the tab's title.
struct RootScreens {
  using Factory = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<ScreenEnvironment>&)>;
  Factory home, insertion, myArea, detail;
};

}  // namespace app
