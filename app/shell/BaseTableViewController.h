#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseControllerDuties.h"
#include "app/shell/LoginViewDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableViewController.h"

namespace app {

// What the tablet popup's height rule reads of a table.
struct PopupTableMetrics {
  double contentHeight = 0;
  double frameTop = 0;
  double insetTop = 0;
  double insetBottom = 0;
};

// The base of every table screen: the duties of BaseViewController (every table screen sends its screen
// view), keyboard observers, the controller that opened it, and the height rule of table popups.
class BaseTableViewController : public ui::TableViewController, public LoginViewDelegate {
 public:
  static constexpr double kMinimumPopupHeight = 358;
  // Kept free of the popup's top position and of the bottom margin.
  static constexpr double kPopupScreenMargin = 60;
  static constexpr double kPopupHeightDuration = 0.2;

  explicit BaseTableViewController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
  ~BaseTableViewController() override;

  static const char* nameOfController() { return "BaseTableViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Set by the presenter when the screen is a tablet popup.
  bool isInPopup = false;
  // The controller that opened this screen; a tablet popup is dismissed through it.
  std::weak_ptr<ui::ViewController> rootViewController;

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
  using ui::TableViewController::navigationController;
  static std::shared_ptr<BaseNavigationController> navigationController(std::shared_ptr<ui::ViewController> root,
                                                                        const std::string& identifier,
                                                                        const std::string& stackName) {
    return BaseControllerDuties::navigationController(std::move(root), identifier, stackName);
  }
  static std::shared_ptr<ui::ViewController> viewControllerFromStoryboard(const std::string& storyboard,
                                                                          const std::string& identifier) {
    return BaseControllerDuties::viewControllerFromStoryboard(storyboard, identifier);
  }
  using ui::TableViewController::dismissViewController;
  using ui::TableViewController::presentViewController;
  void presentViewController(std::shared_ptr<ui::ViewController> controller) {
    duties_.presentViewController(std::move(controller));
  }
  // Tablet: the popup goes through rootViewController when set, else through this screen.
  void dismissViewController();
  // Ends editing (the keyboard goes), then dismissViewController().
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

  // The keyboard's will-show and will-hide notifications, until removed (or this screen goes).
  void setupKeyboardNotification(std::function<void(const platform::Notification&)> willShow,
                                 std::function<void(const platform::Notification&)> willHide);
  void removeKeyboardNotification();

  // The popup height for a table: its content, top and insets plus 15 points, rounded up, at least 358
  // points (tested first) and at most the screen height less 60.
  static double heightOfPopup(const PopupTableMetrics& table, double screenHeight);
  double heightOfPopupWithTableView(const PopupTableMetrics& table) const;
  double heightOfPopupWithTableView(ui::TableView& table) const;
  static PopupTableMetrics metricsOf(ui::TableView& table);
  // Sets the height of the navigation stack's view (or this screen's view), keeping origin and width.
  void updatePopupHeight(double height);
  // Tablet only (nothing on the phone); a duration of 0 applies the height at once.
  void updatePopupHeightWithTableView(const PopupTableMetrics& table, double duration = kPopupHeightDuration);
  void updatePopupHeightWithTableView(ui::TableView& table, double duration = kPopupHeightDuration) {
    updatePopupHeightWithTableView(metricsOf(table), duration);
  }
  void updatePopupWithMinHeight(double duration = kPopupHeightDuration);

 private:
  void applyPopupHeight(double height, double duration);

  BaseControllerDuties duties_;
  std::vector<platform::NotificationCenter::Token> keyboardTokens_;
};

}  // namespace app
