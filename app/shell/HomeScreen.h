#pragma once

namespace app {

// The first screen of the search tab; the delegate builds its data once the client and the language are
// ready.
class HomeScreen {
 public:
  virtual ~HomeScreen() = default;
  virtual void initAllData() = 0;
};

}  // namespace app
