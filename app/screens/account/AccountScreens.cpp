/*
 * Gives the member-area tab a root factory that builds a new MyKivanoViewController from the
 * environment on each call.
 */
#include "app/screens/account/AccountScreens.h"

#include <memory>

#include "app/screens/account/MyKivanoViewController.h"

namespace app {

RootScreens::Factory accountRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<MyKivanoViewController>(env);
  };
}

}  // namespace app
