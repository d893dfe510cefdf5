/*
 * Puts tablet popups up and takes them down through the popup presenter of a window. The window is
 * the presenting controller's own, or else the one from the constructor's callback. Each present
 * first prunes settings_.presented, then records the receiver, controller and view weakly, so that
 * a dismissal can find the popup that receiver put up. On every present the shared settings become
 * presenter options, so later popups keep the last values set. The newest popup's views then get
 * the fixed tags. The methods without a receiver act only on the callback's window.
 */
#include "app/shell/PopvaneViewController.h"

#include <algorithm>

#include "platform/ThreadCheck.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

namespace {

// Read afresh at each present, so a setter called between two presents changes only the later
// popup.
ui::PopupOptions optionsOf(const PopupSettings& s) {
  ui::PopupOptions options;
  options.top = s.yPositionOfPopup;
  options.backgroundDismisses = s.transparentViewClickable;
  options.fullScreen = s.isPopupFullscreen;
  // The one position that asks for no dimming.
  if (s.yPositionOfPopup == 147) options.backgroundColor = ui::Color::clear();
  return options;
}

// Must run after the present, so that top() is the popup just added and not an older one beneath
// it.
void tagNewest(ui::Window& window) {
  window.popupLayer().setTag(PopupSourceViewTag);
  auto* top = window.popupPresenter().top();
  if (!top) return;
  top->view->setTag(PopupViewTag);
  top->background->setTag(PopupBackgroundViewTag);
  top->overlay->setTag(PopupOverlayViewTag);
}

// Drops each record whose view is gone or whose popup is no longer shown or is leaving. Example:
// records A (view freed), B (shown), C (leaving) leave only B. Without this, dismissal could match
// stale records and the list would keep growing.
void forget(PopupSettings& s, const ui::PopupPresenter& presenter) {
  std::erase_if(s.presented, [&](const PopupSettings::Presented& p) {
    auto view = p.view.lock();
    if (!view) return true;
    return std::none_of(presenter.popups().begin(), presenter.popups().end(),
                        [&](const ui::PopupPresenter::Popup& shown) { return shown.view == view && !shown.leaving; });
  });
}

}  // namespace

PopvaneViewController::PopvaneViewController(std::function<ui::Window*()> window) : window_(std::move(window)) {}

// The controller's own window wins; with neither a window nor a callback, the present and dismiss
// methods do nothing.
ui::Window* PopvaneViewController::windowFor(const ui::ViewController& receiver) const {
  if (auto* w = receiver.window()) return w;
  return window_ ? window_() : nullptr;
}

void PopvaneViewController::presentPopupViewController(ui::ViewController& receiver,
                                                       std::shared_ptr<ui::ViewController> popup,
                                                       PopupAnimationType type, bool transparentClickable) {
  // Stored in the shared settings, so it holds for later popups too, not only this one.
  settings_.transparentViewClickable = transparentClickable;
  presentPopupViewController(receiver, std::move(popup), type);
}

void PopvaneViewController::presentPopupViewController(ui::ViewController& receiver,
                                                       std::shared_ptr<ui::ViewController> popup,
                                                       PopupAnimationType type) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto* window = windowFor(receiver);
  if (!window || !popup) return;
  auto& presenter = window->popupPresenter();
  // A controller that is already shown is not presented a second time.
  if (presenter.popupFor(popup.get())) return;
  forget(settings_, presenter);
  // Kept weakly, so the presenter's hold is what keeps the popup alive.
  settings_.rootViewController = popup;
  settings_.presented.push_back({&receiver, popup, popup->view()});
  // The animation type is cast by number, so PopupAnimationType and ui::PopupAnimation must keep
  // the same values.
  presenter.present(popup, static_cast<ui::PopupAnimation>(type), optionsOf(settings_));
  tagNewest(*window);
}

void PopvaneViewController::presentPopupView(ui::ViewController& receiver, std::shared_ptr<ui::View> view,
                                             PopupAnimationType type) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto* window = windowFor(receiver);
  if (!window || !view) return;
  auto& presenter = window->popupPresenter();
  forget(settings_, presenter);
  // A bare view has no controller, so the controller slot stays empty.
  settings_.presented.push_back({&receiver, {}, view});
  presenter.presentView(view, static_cast<ui::PopupAnimation>(type), optionsOf(settings_));
  tagNewest(*window);
}

void PopvaneViewController::dismissPopupViewController(ui::ViewController& receiver, PopupAnimationType type) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto* window = windowFor(receiver);
  if (!window) return;
  auto& presenter = window->popupPresenter();
  const auto animation = static_cast<ui::PopupAnimation>(type);
  auto shown = [&](const std::shared_ptr<ui::View>& view) {
    return std::any_of(presenter.popups().begin(), presenter.popups().end(),
                       [&](const ui::PopupPresenter::Popup& p) { return p.view == view && !p.leaving; });
  };
  // The newest popup this controller presented.
  for (auto it = settings_.presented.rbegin(); it != settings_.presented.rend(); ++it) {
    auto view = it->view.lock();
    // Skips records of other receivers, records whose view is freed, and popups already leaving.
    if (it->presenter != &receiver || !view || !shown(view)) continue;
    // std::next(it).base() is the forward iterator to the same element that the reverse iterator
    // `it` points at.
    settings_.presented.erase(std::next(it).base());
    return presenter.dismissView(view.get(), animation);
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
  if (auto* window = window_ ? window_() : nullptr) window->popupPresenter().setNotifiesOnBackgroundTap(use);
}

platform::Subscription PopvaneViewController::observeBackgroundDismiss(
    std::function<void(const DismissNotification&)> callback) {
  auto* window = window_ ? window_() : nullptr;
  // With no window, an empty token is returned, so the callback is never called.
  return window ? window->popupPresenter().observeBackgroundDismiss(std::move(callback)) : platform::Subscription{};
}

void PopvaneViewController::setFullScreen(bool fullScreen) { settings_.isPopupFullscreen = fullScreen; }

void PopvaneViewController::setYPositionForPopup(double y) { settings_.yPositionOfPopup = y; }

// 20 is also PopupSettings' default for yPositionOfPopup.
void PopvaneViewController::resetYPositionForPopup() { setYPositionForPopup(20); }

void PopvaneViewController::updatePopupPosition() {
  if (auto* window = window_ ? window_() : nullptr) window->popupPresenter().updatePositions();
}

void PopvaneViewController::addShadow(ui::View& popup, bool add) {
  if (!add) return;
  ui::Shadow shadow;
  shadow.color = ui::Color::black().withAlpha(0.5);
  shadow.offset = {1, 1};
  shadow.radius = 4;
  shadow.opacity = 1;
  popup.setShadow(shadow);
  // Turned off so that the shadow, which lies outside the view's bounds, is not clipped away.
  popup.setClipsToBounds(false);
}

// Uses only the callback's window, even when popups show in some other window.
void PopvaneViewController::willAnimateRotation(double duration) {
  if (auto* window = window_ ? window_() : nullptr) window->willAnimateRotation(duration);
}

}  // namespace app
