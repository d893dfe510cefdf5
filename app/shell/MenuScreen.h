#pragma once

#include <memory>

namespace app {

class Menu;

// A screen that starts from a row of the home screen's menu (the search form): the home screen hands it
// the row before the push.
class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
};

}  // namespace app
