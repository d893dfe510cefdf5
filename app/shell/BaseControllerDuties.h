#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class ScreenEnvironment;
class TrackerManager;

// The duties every screen base shares, written once and reached through the screen's environment: the
// tracking identity, the Cancel and Back captions, navigation stacks, presenting and dismissing as a
// tablet popup or a phone modal, failures to the localized message, one alert at a time. A base holds one for its controller. Main thread only.
class BaseControllerDuties {
 public:
  BaseControllerDuties(ui::ViewController& owner, const ScreenEnvironment& environment);

  // Tracking identity; a missing name or category is pushed as "", a missing type as "Standard" (and kept).
  std::optional<std::string> screenName, screenCategory, screenType;
  int fromScreen = 0;

  // Set once the view loaded (null before, as for a screen that never showed).
  ApplicationThemeDelegate* theme() const { return theme_; }
  TrackerManager* trackerManager() const;
  std::shared_ptr<velmo::VLApiClient> apiClient() const;

  // The base's part of viewDidLoad: screen view (unless the screen sends its own), theme and background
  // colour, the Cancel caption on the left item when asked, the Back caption above the screen.
  void viewDidLoad(bool sendScreenView, bool cancelCaption);
  void setupGTM();
  void updateDataLayer();

  // A stack of the environment's look.
  static std::shared_ptr<BaseNavigationController> navigationController(const ScreenEnvironment& environment,
                                                                        std::shared_ptr<ui::ViewController> root,
                                                                        const std::string& identifier,
                                                                        const std::string& stackName);

  void presentViewController(std::shared_ptr<ui::ViewController> controller);
  void dismissViewController(ui::ViewController* popupOwner = nullptr);
  bool isModal() const;
  ui::Rect frameOfView() const;

  bool isNoInternet() const;
  static bool isConnectionTimeout(const kit::DVOptionalError& error);
  int updateStatus(int status, const kit::DVOptionalError& error) const;
  std::string errorMessageWithStatus(int status) const;
  // The text of a failure as showError shows it: the corrected status's text, or for a refused
  // signature whose reply is dated far from the device's clock, that the clock may be wrong.
  std::string errorMessage(const kit::DVOptionalError& error, int status) const;
  void showError(const kit::DVOptionalError& error, int status);
  void showErrorWithStatus(int status);
  void showSendingError(const kit::DVOptionalError& error, int status);
  void showLoginError(const kit::DVOptionalError& error, int status);
  // A failed publication or change of an own advert (ErrorMessages::advertMessageKey).
  void showAdvertError(const kit::DVOptionalError& error, int status, bool publication);

  bool visibleAlertView() const;
  // Dropped while another alert shows.
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& buttonTitle,
                          std::function<void(int buttonIndex)> onClicked = {});
  // The same with a cancel button (index 0, on the left of two) and the other buttons from index 1; the
  // button at `destructiveIndex` (-1: none) is marked as one that cannot be undone.
  void showAlertWithTitle(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                          std::vector<std::string> otherButtonTitles, std::function<void(int buttonIndex)> onClicked,
                          int destructiveIndex = -1);

  ui::Window* window() const;

 private:
  ui::ViewController& owner_;
  const ScreenEnvironment& env_;
  ApplicationThemeDelegate* theme_ = nullptr;
};

}  // namespace app
