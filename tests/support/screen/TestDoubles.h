#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/AccountOpener.h"
#include "app/shell/BaseViewController.h"
#include "app/toolbox/Helper.h"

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

// Stands in for the member-area menu: records the requests to open the log-in or the account.
class LoginRouter : public app::BaseViewController, public app::AccountOpener {
 public:
  using BaseViewController::BaseViewController;
  void openAccountView(std::shared_ptr<ui::ViewController> requester, int fromScreen) override {
    ++calls;
    lastRequester = requester;
    lastFromScreen = fromScreen;
  }
  int calls = 0;
  int lastFromScreen = -1;
  std::weak_ptr<ui::ViewController> lastRequester;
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
