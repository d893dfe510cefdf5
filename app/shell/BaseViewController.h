#pragma once

#include <memory>
#include <string>

#include "app/shell/ScreenBase.h"
#include "platform/ui/ViewController.h"

namespace app {

// The base of every full screen that is not a table screen: tracking identity, captions, navigation
// stacks, tablet popups or phone modals, failure messages, one alert at a time, the log-in form's
// delegate (ScreenBase). Subclasses set the tracking identity before the base's viewDidLoad runs.
class BaseViewController : public ScreenBase<ui::ViewController> {
 public:
  explicit BaseViewController(ScreenEnvironmentPtr environment);

  // A screen's storyboard identifier is its class name.
  static const char* nameOfController() { return "BaseViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The home screen, the tablet detail pane and the no-results screen send their screen views themselves.
  virtual bool sendsOwnScreenView() const { return false; }

  using ScreenBase::dismissViewController;
  // Tablet: the popup goes through the screen that opened it; phone: the presented screen goes.
  void dismissViewController() { duties().dismissViewController(); }
  // The Cancel buttons' action: closes the screen this one presented, or on the tablet the popup this
  // screen stands in.
  void dismissView();

  void loginViewDidLogin() override { dismissViewController(); }
  void loginViewDidClose() override { dismissViewController(); }
};

}  // namespace app
