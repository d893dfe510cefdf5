/*
 * Chooses between popups on the tablet and modal presentation on the phone for opening and closing
 * screens. The popup controller, built over the same window provider, does the tablet work. The
 * member area's stack is resolved lazily through a provider that whoever builds the tabs installs.
 */
#include "app/shell/Navigator.h"

#include "app/shell/PopvaneViewController.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

Navigator::Navigator(bool isPad, std::function<ui::Window*()> window)
    : isPad_(isPad), window_(window), popups_(std::make_unique<PopvaneViewController>(std::move(window))) {}

Navigator::~Navigator() = default;

void Navigator::present(ui::ViewController& presenter, std::shared_ptr<ui::ViewController> controller) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A null controller is ignored.
  if (!controller) return;
  if (isPad_)
    popups_->presentPopupViewController(presenter, std::move(controller), PopupSlideUpThrough, true);
  else
    presenter.presentViewController(std::move(controller), true);
}

void Navigator::dismiss(ui::ViewController& screen, ui::ViewController* popupOwner) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (isPad_)
    popups_->dismissPopupViewController(popupOwner ? *popupOwner : screen, PopupSlideUpAndBack);
  else
    screen.dismissViewController(true);
}

void Navigator::close(ui::ViewController& screen) {
  KIVANO_ASSERT_MAIN_THREAD();
  // On the tablet a screen shown as a popup is not presented: its Cancel closes the popup.
  if (isPad_ && !screen.presentedViewController()) {
    auto* w = popups_->windowFor(screen);
    auto* view = screen.viewIfLoaded();
    if (w && view)
      for (const auto& popup : w->popupPresenter().popups())
        if (!popup.leaving && (view == popup.view.get() || view->isDescendantOf(popup.view.get())))
          return popups_->dismissPopupViewController(screen, PopupSlideUpAndBack);
  }
  // This is also the fallback when the screen is in no live popup or its view is not loaded.
  screen.dismissViewController(true);
}

ui::NavigationController* Navigator::memberArea() const {
  KIVANO_ASSERT_MAIN_THREAD();
  if (!memberAreaRoot_) return nullptr;
  // The tab's controller: a stack in the app (the tabs are stacks), nothing else.
  return dynamic_cast<ui::NavigationController*>(memberAreaRoot_().get());
}

}  // namespace app
