#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/operations/DVOperationTypes.h"
#include "platform/ui/Geometry.h"

namespace ui {
class ViewController;
class Window;
}  // namespace ui

namespace velmo {
class VLApiClient;
}

namespace app {

class ApplicationThemeDelegate;
class BaseNavigationController;
class Tracker;

// The duties every screen base shares (the plain one and the table one), written once: the tracking
// identity, the Cancel and Back captions, navigation stacks and storyboards, presenting and dismissing as
// a tablet popup or a phone modal, failures to the localized message, one alert at a time, and the route
// to the account or log-in. A base holds one for its controller. Main thread only.
class BaseControllerDuties {
 public:
  explicit BaseControllerDuties(ui::ViewController& owner);

  // Tracking identity; a missing name or category is pushed as "", a missing type as "Standard" (and kept).
  std::optional<std::string> screenName, screenCategory, screenType;
  int fromScreen = 0;

  ApplicationThemeDelegate* theme() const { return theme_; }
  Tracker* trackerManager() const { return tracker_.get(); }
  std::shared_ptr<velmo::VLApiClient> apiClient();

  // The base's part of viewDidLoad: screen view (unless the screen sends its own), theme and background
  // colour, the Cancel caption on the left item when asked, the Back caption above the screen.
  void viewDidLoad(bool sendScreenView, bool cancelCaption);
  void setupGTM();
  void updateDataLayer();

  static std::shared_ptr<BaseNavigationController> navigationController(std::shared_ptr<ui::ViewController> root,
                                                                        const std::string& identifier,
                                                                        const std::string& stackName);
  static std::shared_ptr<ui::ViewController> viewControllerFromStoryboard(const std::string& storyboard,
                                                                          const std::string& identifier);

  // Tablet: a popup that comes up from below and closes on a background tap; phone: a modal screen.
  void presentViewController(std::shared_ptr<ui::ViewController> controller);
  // Tablet: the popup slides out through the bottom, dismissed through popupOwner when given (the
  // controller that opened it) or else through this one; phone: the presented screen goes, animated.
  void dismissViewController(ui::ViewController* popupOwner = nullptr);
  bool isModal() const;
  ui::Rect frameOfView() const;

  static bool isNoInternet();
  static bool isConnectionTimeout(const kit::DVOptionalError& error);
  static int updateStatus(int status, const kit::DVOptionalError& error);
  static std::string errorMessageWithStatus(int status);
  void showError(const kit::DVOptionalError& error, int status);
  void showErrorWithStatus(int status);
  void showSendingError(const kit::DVOptionalError& error, int status);
  void showLoginError(const kit::DVOptionalError& error, int status);

  bool visibleAlertView() const;
  // Dropped while another alert shows.
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& buttonTitle,
                          std::function<void(int buttonIndex)> onClicked = {});

  // Through the member-area menu: the account for a logged-in member, else the log-in screen.
  void openAccountView();

  ui::Window* window() const;

 private:
  ui::ViewController& owner_;
  ApplicationThemeDelegate* theme_ = nullptr;
  std::shared_ptr<Tracker> tracker_;
  std::weak_ptr<velmo::VLApiClient> apiClient_;
};

}  // namespace app
