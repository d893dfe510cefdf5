#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseViewController.h"
#include "app/toolbox/Helper.h"
#include "tests/support/screen/RecordingRoutes.h"

namespace screentest {

// A screen that asks for the log-in and counts what the log-in screen tells it (closing nothing). Also
// the filler of the tabs a test does not look at.
class AskingScreen : public app::BaseViewController {
 public:
  using BaseViewController::BaseViewController;
  void loginViewDidLogin() override { ++didLogin; }
  void loginViewDidClose() override { ++didClose; }
  int didLogin = 0;
  int didClose = 0;
};

// Catches every link the screens hand to the system while it lives (nothing leaves the test), in order;
// the system answers `answers` (whether it could open the link).
class OpenedLinks {
 public:
  OpenedLinks() {
    app::Helper::setUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return answers;
    });
  }
  ~OpenedLinks() { app::Helper::setUrlOpener(nullptr); }
  OpenedLinks(const OpenedLinks&) = delete;
  OpenedLinks& operator=(const OpenedLinks&) = delete;

  std::vector<std::string> opened;
  bool answers = true;
};

}  // namespace screentest
