#pragma once

#include <functional>

namespace app {

// The first screen of the search tab; the delegate builds its data once the client and the language are
// ready.
class HomeScreen {
 public:
  virtual ~HomeScreen() = default;
  virtual void initAllData() = 0;

  // Titles the tab bar; given by the delegate that builds the tabs, run last by initAllData.
  std::function<void()> setupTabs;
};

}  // namespace app
