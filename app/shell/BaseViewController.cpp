/*
 * Ties the base screen's load and appear steps to its shared duties, and closes the screen through
 * the navigator.
 */
#include "app/shell/BaseViewController.h"

#include "app/shell/Navigator.h"

namespace app {

BaseViewController::BaseViewController(ScreenEnvironmentPtr environment) : ScreenBase(std::move(environment)) {}

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The screen view is sent here only for screens that do not send their own.
  duties().viewDidLoad(!sendsOwnScreenView(), isModal());
}

void BaseViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  duties().updateDataLayer();
}

void BaseViewController::dismissView() { env().navigator().close(*this); }

}  // namespace app
