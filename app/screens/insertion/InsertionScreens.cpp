/*
 * Supplies the insertion tab's root: each call of the returned factory builds a new
 * NewAdViewController for the environment it is given.
 */
#include "app/screens/insertion/InsertionScreens.h"

#include <memory>

#include "app/screens/insertion/NewAdViewController.h"

namespace app {

RootScreens::Factory insertionRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<NewAdViewController>(env);
  };
}

}  // namespace app
