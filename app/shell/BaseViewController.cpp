#include "app/shell/BaseViewController.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/PopvaneViewController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Window.h"

namespace app {

BaseViewController::BaseViewController() : duties_(*this) {}

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  duties_.viewDidLoad(!sendsOwnScreenView(), isModal());
}

void BaseViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  duties_.updateDataLayer();
}

void BaseViewController::dismissView() {
  // On the tablet a screen shown as a popup is not presented: its Cancel closes the popup.
  auto* delegate = AppDelegate::shared();
  if (delegate && delegate->isiPad() && !presentedViewController()) {
    if (auto* window = duties_.window())
      for (const auto& popup : window->popupPresenter().popups())
        if (!popup.leaving && viewIfLoaded() && (viewIfLoaded() == popup.view.get() || viewIfLoaded()->isDescendantOf(popup.view.get())))
          return PopvaneViewController::dismissPopupViewController(*this, PopupSlideUpAndBack);
  }
  ui::ViewController::dismissViewController(true);
}

}  // namespace app
