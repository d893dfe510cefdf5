#pragma once

#include <memory>

namespace ui {
class ViewController;
}

namespace app {

// The member-area menu, which routes every log-in and account request: the account screen for a member
// who is logged in, else the log-in screen with the requester as its delegate.
class AccountOpener {
 public:
  virtual ~AccountOpener() = default;
  virtual void openAccountView(std::shared_ptr<ui::ViewController> requester, int fromScreen) = 0;
};

}  // namespace app
