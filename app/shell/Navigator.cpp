#include "app/shell/Navigator.h"

#include "app/shell/AccountOpener.h"
#include "app/shell/AppState.h"
#include "app/shell/PopvaneViewController.h"
#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

Navigator::Navigator(bool isPad, AppState& state, std::function<ui::Window*()> window)
    : isPad_(isPad), state_(state), window_(window), popups_(std::make_unique<PopvaneViewController>(std::move(window))) {}

Navigator::~Navigator() = default;

void Navigator::present(ui::ViewController& presenter, std::shared_ptr<ui::ViewController> controller) {
  KIVANO_ASSERT_MAIN_THREAD();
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
  screen.dismissViewController(true);
}

void Navigator::openAccount(const std::shared_ptr<ui::ViewController>& requester, int fromScreen) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto menu = state_.myKivanoViewController();
  if (!menu && memberAreaRoot_) {
    menu = memberAreaRoot_();
    if (auto* nav = dynamic_cast<ui::NavigationController*>(menu.get()))
      menu = nav->viewControllers().empty() ? nullptr : nav->viewControllers().front();
    if (menu) state_.setMyKivanoViewController(menu);
  }
  auto* opener = dynamic_cast<AccountOpener*>(menu.get());
  if (!opener) {
    platform::log("No member-area menu to open the account from");
    return;
  }
  opener->openAccountView(requester, fromScreen);
}

}  // namespace app
