#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/BaseControllerDuties.h"
#include "app/shell/LoginViewDelegate.h"
#include "app/shell/ScreenEnvironment.h"
#include "kit/operations/Observation.h"

namespace app {

// The one base of every screen, over any of the toolkit's controller kinds (plain, table): it holds the
// screen's environment and the shared duties, and says each forwarding once. A screen is made with its
// environment; making one without is a programming error that fails at once.
//   class SortViewController : public BaseViewController { ... };   // ScreenBase<ui::ViewController>
// Main thread only.
template <class Kind>
class ScreenBase : public Kind, public LoginViewDelegate {
 public:
  template <class... Args>
  explicit ScreenBase(ScreenEnvironmentPtr environment, Args&&... args)
      : Kind(std::forward<Args>(args)...),
        environment_(requireEnvironment(environment, "ScreenBase")),
        duties_(*this, *environment_) {}

  const ScreenEnvironment& env() const { return *environment_; }
  const ScreenEnvironmentPtr& environment() const { return environment_; }
  BaseControllerDuties& duties() { return duties_; }
  const BaseControllerDuties& duties() const { return duties_; }

  // Tracking identity.
  std::optional<std::string>& screenName() { return duties_.screenName; }
  std::optional<std::string>& screenCategory() { return duties_.screenCategory; }
  std::optional<std::string>& screenType() { return duties_.screenType; }
  int fromScreen() const { return duties_.fromScreen; }
  void setFromScreen(int value) { duties_.fromScreen = value; }
  void setupGTM() { duties_.setupGTM(); }
  void updateDataLayer() { duties_.updateDataLayer(); }

  // Set once the view loaded.
  ApplicationThemeDelegate* theme() const { return duties_.theme(); }
  std::shared_ptr<velmo::VLApiClient> apiClient() const { return duties_.apiClient(); }
  std::string text(const std::string& key) const { return environment_->text(key); }

  using Kind::navigationController;
  // A stack of this screen's environment.
  std::shared_ptr<BaseNavigationController> navigationController(std::shared_ptr<ui::ViewController> root,
                                                                 const std::string& identifier,
                                                                 const std::string& stackName) const {
    return BaseControllerDuties::navigationController(*environment_, std::move(root), identifier, stackName);
  }

  using Kind::dismissViewController;
  using Kind::presentViewController;
  // Tablet popup or phone modal.
  void presentViewController(std::shared_ptr<ui::ViewController> controller) {
    duties_.presentViewController(std::move(controller));
  }
  bool isModal() const { return duties_.isModal(); }
  ui::Rect frameOfView() const { return duties_.frameOfView(); }

  bool isNoInternet() const { return duties_.isNoInternet(); }
  static bool isConnectionTimeout(const kit::DVOptionalError& error) {
    return BaseControllerDuties::isConnectionTimeout(error);
  }
  int updateStatus(int status, const kit::DVOptionalError& error) const { return duties_.updateStatus(status, error); }
  std::string errorMessageWithStatus(int status) const { return duties_.errorMessageWithStatus(status); }
  std::string errorMessage(const kit::DVOptionalError& error, int status) const {
    return duties_.errorMessage(error, status);
  }
  void showError(const kit::DVOptionalError& error, int status) { duties_.showError(error, status); }
  void showErrorWithStatus(int status) { duties_.showErrorWithStatus(status); }
  void showSendingError(const kit::DVOptionalError& error, int status) { duties_.showSendingError(error, status); }
  void showLoginError(const kit::DVOptionalError& error, int status) { duties_.showLoginError(error, status); }
  bool visibleAlertView() const { return duties_.visibleAlertView(); }
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& buttonTitle,
                          std::function<void(int)> onClicked = {}) {
    duties_.showAlertWithTitle(title, message, buttonTitle, std::move(onClicked));
  }
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                          std::vector<std::string> otherButtonTitles, std::function<void(int)> onClicked,
                          int destructiveIndex = -1) {
    duties_.showAlertWithTitle(title, message, cancelButtonTitle, std::move(otherButtonTitles), std::move(onClicked),
                               destructiveIndex);
  }
  // This screen as the log-in form's delegate.
  std::weak_ptr<LoginViewDelegate> loginDelegate() {
    return std::shared_ptr<LoginViewDelegate>(this->shared_from_this(), static_cast<LoginViewDelegate*>(this));
  }

  // This screen as its own class, for weak binding of callbacks.
  template <class Self>
  std::shared_ptr<Self> selfAs() {
    return std::static_pointer_cast<Self>(this->shared_from_this());
  }

 private:
  ScreenEnvironmentPtr environment_;
  BaseControllerDuties duties_;
};

}  // namespace app
