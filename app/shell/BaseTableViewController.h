#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ScreenBase.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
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
class BaseTableViewController : public ScreenBase<ui::TableViewController> {
 public:
  static constexpr double kMinimumPopupHeight = 358;
  // Kept free of the popup's top position and of the bottom margin.
  static constexpr double kPopupScreenMargin = 60;
  static constexpr double kPopupHeightDuration = 0.2;

  explicit BaseTableViewController(ScreenEnvironmentPtr environment,
                                   ui::TableViewStyle style = ui::TableViewStyle::Plain);
  ~BaseTableViewController() override;

  static const char* nameOfController() { return "BaseTableViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Set by the presenter when the screen is a tablet popup.
  bool isInPopup = false;
  // The controller that opened this screen; a tablet popup is dismissed through it.
  std::weak_ptr<ui::ViewController> rootViewController;

  using ScreenBase::dismissViewController;
  // Tablet: the popup goes through rootViewController when set, else through this screen.
  void dismissViewController();
  // Ends editing (the keyboard goes), then dismissViewController().
  void dismissView();
  void loginViewDidLogin() override { dismissViewController(); }
  void loginViewDidClose() override { dismissViewController(); }

  // The keyboard's will-show and will-hide notifications, until removed (or this screen goes).
  void setupKeyboardNotification(std::function<void(const ui::Keyboard::WillShowNotification&)> willShow,
                                 std::function<void(const ui::Keyboard::WillHideNotification&)> willHide);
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

  std::vector<platform::Subscription> keyboardSubscriptions_;
};

}  // namespace app
