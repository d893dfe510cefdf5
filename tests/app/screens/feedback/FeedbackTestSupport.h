#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseNavigationController.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/LaunchConfiguration.h"
#include "tests/app/screens/account/AccountTestSupport.h"
#include "tests/support/screen/TestDoubles.h"

namespace feedbacktest {

// The screen that opens the feedback screens, as the home screen does (a plain screen at the root of the
// first tab's stack).
class HostScreen : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
};

// The feedback screens registered, a configuration whose own mail domain is "kivano.test", and every
// link the screens open caught.
class FeedbackScreenTest : public accounttest::AccountScreenTest {
 protected:
  void SetUp() override {
    AccountScreenTest::SetUp();
    configure();
  }
  // After useDevice, which makes a new environment.
  void configure() {
    auto configuration = std::make_shared<app::LaunchConfiguration>();
    configuration->ownMailDomain = "kivano.test";
    env()->setConfiguration(configuration);
  }
  std::shared_ptr<HostScreen> showHost() {
    auto host = make<HostScreen>();
    show(host);
    return host;
  }

  screentest::OpenedLinks links;
};

}  // namespace feedbacktest
