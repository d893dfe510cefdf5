#pragma once

namespace app {

// Told by the log-in screen how it ended (both optional).
class LoginViewDelegate {
 public:
  virtual ~LoginViewDelegate() = default;
  virtual void loginViewDidLogin() {}
  virtual void loginViewDidClose() {}
};

// Which screen asks for the log-in (handed on to the log-in screen).
enum AccountOpenedFromScreen {
  AccountOpenedFromMyArea = 0,
  AccountOpenedFromFavourites = 1,
  AccountOpenedFromSearchJobs = 2,
  AccountOpenedFromDetail = 3,
  AccountOpenedFromList = 4,
  AccountOpenedFromMyAdverts = 5,
};

}  // namespace app
