/*
 * Wires the table screen base to the shared duties and adds popup sizing and keyboard
 * subscriptions. viewDidLoad hands the duties its flags, and viewWillAppear pushes the tracking
 * parameters again on every appearance. A popup's height is computed from the table's content
 * height, top and insets, bounded by a minimum and by the window height less a margin, then
 * applied to the stack's view (or the screen's own) on the tablet only, animated when a duration
 * is given. Keyboard handlers stay subscribed until removeKeyboardNotification clears them.
 */
#include "app/shell/BaseTableViewController.h"

#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace app {

BaseTableViewController::BaseTableViewController(ScreenEnvironmentPtr environment, ui::TableViewStyle style)
    : ScreenBase(std::move(environment), style) {}

BaseTableViewController::~BaseTableViewController() = default;

void BaseTableViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  // A Cancel caption for a modal or popup screen.
  duties().viewDidLoad(true, isModal() || isInPopup);
}

void BaseTableViewController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  duties().updateDataLayer();
}

// rootViewController is weak; once it is gone the navigator gets null as the popup owner.
void BaseTableViewController::dismissViewController() { duties().dismissViewController(rootViewController.lock().get()); }

void BaseTableViewController::dismissView() {
  // Ends editing first so the keyboard goes away before the screen closes.
  if (auto* v = viewIfLoaded()) v->endEditing(true);
  dismissViewController();
}

void BaseTableViewController::setupKeyboardNotification(
    std::function<void(const ui::Keyboard::WillShowNotification&)> willShow,
    std::function<void(const ui::Keyboard::WillHideNotification&)> willHide) {
  auto& center = platform::NotificationCenter::shared();
  // Each call adds to the stored subscriptions, so calling twice keeps both pairs until removal.
  if (willShow) keyboardSubscriptions_.push_back(center.subscribe(std::move(willShow)));
  if (willHide) keyboardSubscriptions_.push_back(center.subscribe(std::move(willHide)));
}

void BaseTableViewController::removeKeyboardNotification() { keyboardSubscriptions_.clear(); }

double BaseTableViewController::heightOfPopup(const PopupTableMetrics& table, double screenHeight) {
  const double upper = screenHeight - kPopupScreenMargin;
  // Example: content 300, top 64, insets 10 and 0 give ceil(389) = 389, returned when it lies
  // between the bounds; the minimum is checked first, so it wins over the upper bound.
  const double wanted = std::ceil(table.contentHeight + table.frameTop + table.insetTop + table.insetBottom + 15);
  if (wanted < kMinimumPopupHeight) return kMinimumPopupHeight;
  if (wanted > upper) return upper;
  return wanted;
}

double BaseTableViewController::heightOfPopupWithTableView(const PopupTableMetrics& table) const {
  auto* window = duties().window();
  const double screenHeight = window ? window->bounds().height() : 0;
  return heightOfPopup(table, screenHeight);
}

PopupTableMetrics BaseTableViewController::metricsOf(ui::TableView& table) {
  return {table.contentSize().height, table.frame().y(), table.contentInset().top, table.contentInset().bottom};
}

double BaseTableViewController::heightOfPopupWithTableView(ui::TableView& table) const {
  return heightOfPopupWithTableView(metricsOf(table));
}

void BaseTableViewController::updatePopupHeight(double height) {
  ui::View* v = nullptr;
  // The stack's view is sized when the screen sits in one, since that view fills the popup;
  // otherwise the screen's own; nothing if neither is loaded.
  if (auto* nav = navigationController()) v = nav->viewIfLoaded();
  if (!v) v = viewIfLoaded();
  if (!v) return;
  auto frame = v->frame();
  frame.size.height = height;
  v->setFrame(frame);
}

void BaseTableViewController::applyPopupHeight(double height, double duration) {
  // On the phone popup sizing does nothing.
  if (!env().isPad()) return;
  // Zero or negative durations apply the height at once.
  if (duration <= 0) return updatePopupHeight(height);
  ui::Animator::animate(duration, [this, height] { updatePopupHeight(height); });
}

void BaseTableViewController::updatePopupHeightWithTableView(const PopupTableMetrics& table, double duration) {
  applyPopupHeight(heightOfPopupWithTableView(table), duration);
}

void BaseTableViewController::updatePopupWithMinHeight(double duration) { applyPopupHeight(kMinimumPopupHeight, duration); }

}  // namespace app
