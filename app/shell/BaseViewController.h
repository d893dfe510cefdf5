#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseControllerDuties.h"
#include "app/shell/LoginViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace app {

// The base of every full screen that is not a table screen: tracking identity, captions, navigation
// stacks, tablet popups or phone modals, failure messages, one alert at a time, the route to the log-in.
// Subclasses set the tracking identity before the base's viewDidLoad runs.
class BaseViewController : public ui::ViewController, public LoginViewDelegate {
 public:
  BaseViewController();

  // A screen's storyboard identifier is its class name.
  static const char* nameOfController() { return "BaseViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The home screen, the tablet detail pane and the no-results screen send their screen views themselves.
  virtual bool sendsOwnScreenView() const { return false; }

  BaseControllerDuties& duties() { return duties_; }
  std::optional<std::string>& screenName() { return duties_.screenName; }
  std::optional<std::string>& screenCategory() { return duties_.screenCategory; }
  std::optional<std::string>& screenType() { return duties_.screenType; }
  int fromScreen() const { return duties_.fromScreen; }
  void setFromScreen(int value) { duties_.fromScreen = value; }
  ApplicationThemeDelegate* theme() const { return duties_.theme(); }
  std::shared_ptr<velmo::VLApiClient> apiClient() { return duties_.apiClient(); }

  void setupGTM() { duties_.setupGTM(); }
  void updateDataLayer() { duties_.updateDataLayer(); }
  static std::shared_ptr<BaseNavigationController> navigationController(std::shared_ptr<ui::ViewController> root,
                                                                        const std::string& identifier,
                                                                        const std::string& stackName) {
    return BaseControllerDuties::navigationController(std::move(root), identifier, stackName);
  }
  using ui::ViewController::navigationController;
  static std::shared_ptr<ui::ViewController> viewControllerFromStoryboard(const std::string& storyboard,
                                                                          const std::string& identifier) {
    return BaseControllerDuties::viewControllerFromStoryboard(storyboard, identifier);
  }

  using ui::ViewController::dismissViewController;
  using ui::ViewController::presentViewController;
  void presentViewController(std::shared_ptr<ui::ViewController> controller) {
    duties_.presentViewController(std::move(controller));
  }
  void dismissViewController() { duties_.dismissViewController(); }
  // The Cancel buttons' action: closes the screen this one presented, or on the tablet the popup this
  // screen stands in.
  void dismissView();
  bool isModal() const { return duties_.isModal(); }
  ui::Rect frameOfView() const { return duties_.frameOfView(); }

  static bool isNoInternet() { return BaseControllerDuties::isNoInternet(); }
  static bool isConnectionTimeout(const kit::DVOptionalError& error) { return BaseControllerDuties::isConnectionTimeout(error); }
  static int updateStatus(int status, const kit::DVOptionalError& error) { return BaseControllerDuties::updateStatus(status, error); }
  static std::string errorMessageWithStatus(int status) { return BaseControllerDuties::errorMessageWithStatus(status); }
  void showError(const kit::DVOptionalError& error, int status) { duties_.showError(error, status); }
  void showErrorWithStatus(int status) { duties_.showErrorWithStatus(status); }
  void showSendingError(const kit::DVOptionalError& error, int status) { duties_.showSendingError(error, status); }
  void showLoginError(const kit::DVOptionalError& error, int status) { duties_.showLoginError(error, status); }
  bool visibleAlertView() const { return duties_.visibleAlertView(); }
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& buttonTitle,
                          std::function<void(int)> onClicked = {}) {
    duties_.showAlertWithTitle(title, message, buttonTitle, std::move(onClicked));
  }

  void openAccountView() { duties_.openAccountView(); }
  void loginViewDidLogin() override { dismissViewController(); }
  void loginViewDidClose() override { dismissViewController(); }

 private:
  BaseControllerDuties duties_;
};

}  // namespace app
