#pragma once

#include <memory>
#include <string>

#include "platform/ui/NavigationController.h"

namespace app {

// Marks the full-screen photo browser: the one screen of a stack that may turn to any orientation.
class FullScreenPhotoBrowser {
 public:
  virtual ~FullScreenPhotoBrowser() = default;
};

// The navigation controller of every stack the screens build: an identifier and a stack name, the app's
// bar look, and the orientation rule (portrait only, except while the photo browser is on top).
class BaseNavigationController : public ui::NavigationController {
 public:
  explicit BaseNavigationController(std::shared_ptr<ui::ViewController> root = nullptr);

  std::string identifier;
  std::string stackName;

  void viewDidLoad() override;
  // Also tells the application delegate whether the next orientation query may answer every orientation.
  bool shouldAutorotate();
  int supportedInterfaceOrientations() const;
  // Orientation values: 1 portrait, 2 upside down, 3 and 4 landscape.
  bool shouldAutorotateToInterfaceOrientation(int orientation) const;

 private:
  bool photoBrowserOnTop() const;
};

}  // namespace app
