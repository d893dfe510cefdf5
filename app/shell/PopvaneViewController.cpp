#include "app/shell/PopvaneViewController.h"

#include <algorithm>

#include "app/shell/AppDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

namespace {

PopupSettings* settings() {
  auto* delegate = AppDelegate::shared();
  return delegate ? &delegate->popupSettings() : nullptr;
}

ui::PopupOptions optionsNow() {
  ui::PopupOptions options;
  if (auto* s = settings()) {
    options.top = s->yPositionOfPopup;
    options.backgroundDismisses = s->transparentViewClickable;
    options.fullScreen = s->isPopupFullscreen;
    // The one position that asks for no dimming.
    if (s->yPositionOfPopup == 147) options.backgroundColor = ui::Color::clear();
  }
  return options;
}

void tagNewest(ui::Window& window) {
  window.popupLayer().setTag(PopupSourceViewTag);
  auto* top = window.popupPresenter().top();
  if (!top) return;
  top->view->setTag(PopupViewTag);
  top->background->setTag(PopupBackgroundViewTag);
  top->overlay->setTag(PopupOverlayViewTag);
}

void forget(PopupSettings& s, const ui::PopupPresenter& presenter) {
  std::erase_if(s.presented, [&](const PopupSettings::Presented& p) {
    auto view = p.view.lock();
    if (!view) return true;
    return std::none_of(presenter.popups().begin(), presenter.popups().end(),
                        [&](const ui::PopupPresenter::Popup& shown) { return shown.view == view && !shown.leaving; });
  });
}

}  // namespace

ui::Window* PopvaneViewController::windowFor(const ui::ViewController& receiver) {
  if (auto* w = receiver.window()) return w;
  if (auto* delegate = AppDelegate::shared(); delegate && delegate->window()) return delegate->window();
  auto* application = ui::Application::shared();
  return application ? &application->window() : nullptr;
}

void PopvaneViewController::presentPopupViewController(ui::ViewController& receiver,
                                                       std::shared_ptr<ui::ViewController> popup,
                                                       PopupAnimationType type, bool transparentClickable) {
  if (auto* s = settings()) s->transparentViewClickable = transparentClickable;
  presentPopupViewController(receiver, std::move(popup), type);
}

void PopvaneViewController::presentPopupViewController(ui::ViewController& receiver,
                                                       std::shared_ptr<ui::ViewController> popup,
                                                       PopupAnimationType type) {
  auto* window = windowFor(receiver);
  if (!window || !popup) return;
  auto& presenter = window->popupPresenter();
  if (presenter.popupFor(popup.get())) return;
  if (auto* s = settings()) {
    forget(*s, presenter);
    s->rootViewController = popup;
    s->presented.push_back({&receiver, popup, popup->view()});
  }
  presenter.present(popup, static_cast<ui::PopupAnimation>(type), optionsNow());
  tagNewest(*window);
}

void PopvaneViewController::presentPopupView(ui::ViewController& receiver, std::shared_ptr<ui::View> view,
                                             PopupAnimationType type) {
  auto* window = windowFor(receiver);
  if (!window || !view) return;
  auto& presenter = window->popupPresenter();
  if (auto* s = settings()) {
    forget(*s, presenter);
    s->presented.push_back({&receiver, {}, view});
  }
  presenter.presentView(view, static_cast<ui::PopupAnimation>(type), optionsNow());
  tagNewest(*window);
}

void PopvaneViewController::dismissPopupViewController(ui::ViewController& receiver, PopupAnimationType type) {
  auto* window = windowFor(receiver);
  if (!window) return;
  auto& presenter = window->popupPresenter();
  const auto animation = static_cast<ui::PopupAnimation>(type);
  auto shown = [&](const std::shared_ptr<ui::View>& view) {
    return std::any_of(presenter.popups().begin(), presenter.popups().end(),
                       [&](const ui::PopupPresenter::Popup& p) { return p.view == view && !p.leaving; });
  };
  // The newest popup this controller presented.
  if (auto* s = settings()) {
    for (auto it = s->presented.rbegin(); it != s->presented.rend(); ++it) {
      auto view = it->view.lock();
      if (it->presenter != &receiver || !view || !shown(view)) continue;
      s->presented.erase(std::next(it).base());
      return presenter.dismissView(view.get(), animation);
    }
  }
  // Else the popup this controller stands in.
  if (auto* own = receiver.viewIfLoaded()) {
    const auto& popups = presenter.popups();
    for (auto it = popups.rbegin(); it != popups.rend(); ++it)
      if (!it->leaving && (own == it->view.get() || own->isDescendantOf(it->view.get())))
        return presenter.dismissView(it->view.get(), animation);
  }
  // Else the newest one over the window (a slide-out without any popup still ends notification mode).
  presenter.dismissTop(animation);
}

void PopvaneViewController::useNotificationForBackgroundDismiss(bool use) {
  auto* delegate = AppDelegate::shared();
  ui::Window* window = delegate ? delegate->window() : nullptr;
  if (!window && ui::Application::shared()) window = &ui::Application::shared()->window();
  if (window) window->popupPresenter().setNotifiesOnBackgroundTap(use);
}

void PopvaneViewController::setFullScreen(bool fullScreen) {
  if (auto* s = settings()) s->isPopupFullscreen = fullScreen;
}

void PopvaneViewController::setYPositionForPopup(double y) {
  if (auto* s = settings()) s->yPositionOfPopup = y;
}

void PopvaneViewController::resetYPositionForPopup() { setYPositionForPopup(20); }

void PopvaneViewController::updatePopupPosition() {
  auto* delegate = AppDelegate::shared();
  if (!delegate || !delegate->window()) return;
  delegate->window()->popupPresenter().updatePositions();
}

void PopvaneViewController::addShadow(ui::View& popup, bool add) {
  if (!add) return;
  ui::Shadow shadow;
  shadow.color = ui::Color::black().withAlpha(0.5);
  shadow.offset = {1, 1};
  shadow.radius = 4;
  shadow.opacity = 1;
  popup.setShadow(shadow);
  popup.setClipsToBounds(false);
}

void PopvaneViewController::willAnimateRotation(double duration) {
  updatePopupPosition();
  platform::NotificationCenter::shared().post(WillAnimateRotationNotification{duration});
}

}  // namespace app
