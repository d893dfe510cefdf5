#include "app/screens/account/AccountScreens.h"

#include <memory>

#include "app/screens/account/AccountViewController.h"
#include "app/screens/account/LoginViewController.h"
#include "app/screens/account/MyKivanoViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerAccountScreens(ScreenRegistry& registry) {
  registry.add<LoginViewController>("AccountStoryboard", "LoginViewController");
  registry.add<AccountViewController>("AccountStoryboard", "AccountViewController");
}

RootScreens::Factory accountRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<MyKivanoViewController>(env);
  };
}

}  // namespace app
