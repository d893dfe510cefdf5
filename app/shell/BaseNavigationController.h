#pragma once

#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

namespace ui {
class NavigationBar;
}

namespace app {

class ApplicationThemeDelegate;
class ScreenEnvironment;

// Marks the full-screen photo browser: the one screen of a stack that may turn to any orientation.
class FullScreenPhotoBrowser {
 public:
  virtual ~FullScreenPhotoBrowser() = default;
};

// The navigation controller of every stack the screens build: an identifier and a stack name, the app's
// bar look, and the orientation rule (portrait only, except while the photo browser is on top). The bar's
// look and the app-wide orientation flag come from the environment the stack is made in; the stack holds
// it weakly, since a popup's settings may keep the stack as long as the environment lives.
class BaseNavigationController : public ui::NavigationController {
 public:
  BaseNavigationController(std::shared_ptr<ui::ViewController> root, const ScreenEnvironment& environment);

  std::string identifier;
  std::string stackName;

  // The app's bar: the theme's bar colour (white on the tablet), its secondary blue for the buttons and
  // its main text colour for the title.
  static void applyAppearance(ui::NavigationBar& bar, ApplicationThemeDelegate& theme, bool isPad);

  void viewDidLoad() override;
  // Also tells the app-wide state whether the next orientation query may answer every orientation.
  bool shouldAutorotate();
  int supportedInterfaceOrientations() const;
  // Orientation values: 1 portrait, 2 upside down, 3 and 4 landscape.
  bool shouldAutorotateToInterfaceOrientation(int orientation) const;

 private:
  bool photoBrowserOnTop() const;

  std::weak_ptr<const ScreenEnvironment> environment_;
};

}  // namespace app
