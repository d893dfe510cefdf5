/*
 * Implements the duties a screen base delegates, reaching everything through the owning controller
 * and the environment, both held by reference, so each must outlive this object. viewDidLoad sends
 * the screen view (tracking parameters first), stores the theme and sets the Cancel and Back
 * captions, while updateDataLayer can be rerun on every appearance. A failure goes from a raw
 * status and error through updateStatus, which corrects it with the connectivity state, the error
 * code and the user database's state, to a message key looked up in the environment's texts and
 * shown on the window's status overlay. A new alert is dropped while one is visible.
 */
#include "app/shell/BaseControllerDuties.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/services/TrackerManager.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/ErrorMessages.h"
#include "app/shell/Navigator.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ThreadCheck.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVOperationTypes.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"

namespace app {

namespace {

// Looks a localized string up by key in the environment's texts; every caption and message here
// goes through it.
std::string text(const ScreenEnvironment& env, const std::string& key) { return env.text(key); }

}  // namespace

BaseControllerDuties::BaseControllerDuties(ui::ViewController& owner, const ScreenEnvironment& environment)
    : owner_(owner), env_(environment) {}

ui::Window* BaseControllerDuties::window() const {
  // The owner's own window while it is in one; otherwise the environment's window, which may still
  // be null, so every caller checks.
  if (auto* w = owner_.window()) return w;
  return env_.window();
}

TrackerManager* BaseControllerDuties::trackerManager() const { return env_.tracker(); }

std::shared_ptr<velmo::VLApiClient> BaseControllerDuties::apiClient() const { return env_.client(); }

void BaseControllerDuties::viewDidLoad(bool sendScreenView, bool cancelCaption) {
  KIVANO_ASSERT_MAIN_THREAD();
  if (sendScreenView) setupGTM();
  // Read here rather than at construction, so theme() stays null for a screen whose view never
  // loaded.
  theme_ = &env_.theme();
  owner_.view()->setBackgroundColor(theme_->backgroundColor());
  if (cancelCaption)
    if (auto left = owner_.navigationItem().leftBarButtonItem()) left->setTitle(text(env_, "apps.action.cancel"));
  if (auto* nav = owner_.navigationController()) {
    // The item under this screen carries the caption of the back button above it.
    ui::NavigationItem* item = nullptr;
    const auto& stack = nav->viewControllers();
    // Three cases: with stack [A, B] and owner B, A's item takes the caption; with owner not yet
    // in stack [A] (being pushed), the current top A will sit under it; with owner A at the
    // bottom, its own item is used.
    auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &owner_; });
    if (it != stack.end() && it != stack.begin()) item = &(*(it - 1))->navigationItem();
    else if (it == stack.end() && nav->topViewController()) item = &nav->topViewController()->navigationItem();
    else item = &owner_.navigationItem();
    // Set once: that item is usually the one the bar shows right now, and each new back item makes the bar
    // build all its buttons again (for every screen pushed over it).
    auto caption = text(env_, "apps.action.back");
    const auto& back = item->backBarButtonItem();
    // Replaced only when the caption, the bordered style, or the absence of an image and a custom
    // view differ, so a second load leaves the existing back item in place.
    if (!back || back->title() != caption || back->style() != ui::BarButtonItemStyle::Bordered || back->image() ||
        back->customView())
      item->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(std::move(caption), ui::BarButtonItemStyle::Bordered));
  }
}

void BaseControllerDuties::setupGTM() {
  // Pushes the identity first, so the screen view sent right after carries this screen's name,
  // category and type.
  updateDataLayer();
  if (auto* tracker = env_.tracker()) tracker->trackScreenView();
}

void BaseControllerDuties::updateDataLayer() {
  KIVANO_ASSERT_MAIN_THREAD();
  // Defaults are written into the fields themselves, so a value the screen assigned before this
  // call is never overwritten, and later calls push the same values.
  if (!screenName) screenName = "";
  if (!screenCategory) screenCategory = "";
  if (!screenType) screenType = "Standard";
  // Without a tracker the defaults are still filled in and nothing is sent.
  if (auto* tracker = env_.tracker())
    tracker->gtmPutParametersIntoDataLayers(
        {{"englishScreenName", *screenName}, {"screenCategory", *screenCategory}, {"screenType", *screenType}});
}

std::shared_ptr<BaseNavigationController> BaseControllerDuties::navigationController(
    const ScreenEnvironment& environment, std::shared_ptr<ui::ViewController> root, const std::string& identifier,
    const std::string& stackName) {
  // The stack keeps the environment only weakly, so the caller must keep the environment alive for
  // the bar to get the app's look.
  auto nav = std::make_shared<BaseNavigationController>(std::move(root), environment);
  nav->identifier = identifier;
  nav->stackName = stackName;
  return nav;
}

void BaseControllerDuties::presentViewController(std::shared_ptr<ui::ViewController> controller) {
  // The environment's navigator decides how the controller is shown; this only names the owner as
  // the presenter.
  env_.navigator().present(owner_, std::move(controller));
}

void BaseControllerDuties::dismissViewController(ui::ViewController* popupOwner) {
  // The popup owner (null by default) is passed through to the navigator along with this screen.
  env_.navigator().dismiss(owner_, popupOwner);
}

// Modal when presented itself, when outside any stack, when its stack was presented and is the
// presenter's current presented controller, or when its tab bar was presented by another tab bar
// controller; a screen pushed on an unpresented stack is not.
bool BaseControllerDuties::isModal() const {
  if (owner_.presentingViewController()) return true;
  auto* nav = owner_.navigationController();
  if (!nav) return true;
  if (auto* presenting = nav->presentingViewController(); presenting && presenting->presentedViewController() == nav)
    return true;
  if (auto* tabs = owner_.tabBarController())
    if (dynamic_cast<ui::TabBarController*>(tabs->presentingViewController())) return true;
  return false;
}

ui::Rect BaseControllerDuties::frameOfView() const {
  // The stack's frame comes first, since a screen in a stack fills it; only views already loaded
  // are read, else a zero rect.
  if (auto* nav = owner_.navigationController())
    if (auto* v = nav->viewIfLoaded()) return v->frame();
  if (auto* v = owner_.viewIfLoaded()) return v->frame();
  return {};
}

bool BaseControllerDuties::isNoInternet() const { return env_.isNoInternet(); }

bool BaseControllerDuties::isConnectionTimeout(const kit::DVOptionalError& error) {
  // No error means no timeout.
  return error && error->code == ErrorMessages::kTimedOutErrorCode;
}

int BaseControllerDuties::updateStatus(int status, const kit::DVOptionalError& error) const {
  // The error code is passed only when there is an error; a missing error leaves the correction to
  // the status and connectivity alone.
  const int corrected =
      ErrorMessages::updateStatus(status, isNoInternet(), error ? std::optional<int>(error->code) : std::nullopt);
  // A reply refused while the user database takes no write was one the device could not store: waiting
  // will not help, room will.
  if (corrected == kit::DVOperationStatusRejected && env_.context() &&
      env_.context()->databaseManager().userDataDatabaseRefusesWrites())
    return ErrorMessages::kStorage;
  return corrected;
}

std::string BaseControllerDuties::errorMessageWithStatus(int status) const {
  return text(env_, ErrorMessages::errorMessageKey(status));
}

std::string BaseControllerDuties::errorMessage(const kit::DVOptionalError& error, int status) const {
  const int corrected = updateStatus(status, error);
  // Only a corrected 401 whose userInfo is an object holding a string reply date, with a live API
  // client, is compared with the device clock; every other case falls back to the status's text.
  if (corrected == 401 && error && error->userInfo->is_object()) {
    const auto date = error->userInfo->find(kit::kDVReplyDateKey);
    auto client = apiClient();
    if (client && date != error->userInfo->end() && date->is_string() &&
        ErrorMessages::isDeviceClockOff(date->get<std::string>(), client->now()))
      return text(env_, ErrorMessages::kClockOffKey);
  }
  return errorMessageWithStatus(corrected);
}

void BaseControllerDuties::showError(const kit::DVOptionalError& error, int status) {
  // Without a window the failure is dropped unseen; the same holds for each show method below.
  if (auto* w = window()) w->statusOverlay().showError(errorMessage(error, status));
}

void BaseControllerDuties::showErrorWithStatus(int status) {
  if (auto* w = window()) w->statusOverlay().showError(errorMessageWithStatus(status));
}

void BaseControllerDuties::showSendingError(const kit::DVOptionalError& error, int status) {
  if (auto* w = window())
    w->statusOverlay().showError(text(env_, ErrorMessages::messageKey(ErrorMessages::Kind::Sending, updateStatus(status, error))));
}

void BaseControllerDuties::showLoginError(const kit::DVOptionalError& error, int status) {
  if (auto* w = window())
    w->statusOverlay().showError(text(env_, ErrorMessages::messageKey(ErrorMessages::Kind::Login, updateStatus(status, error))));
}

void BaseControllerDuties::showAdvertError(const kit::DVOptionalError& error, int status, bool publication) {
  if (auto* w = window())
    w->statusOverlay().showError(text(env_, ErrorMessages::advertMessageKey(updateStatus(status, error), publication)));
}

bool BaseControllerDuties::visibleAlertView() const {
  auto* w = window();
  return w && w->visibleAlertView() != nullptr;
}

void BaseControllerDuties::showAlertWithTitle(const std::string& title, const std::string& message,
                                              const std::string& buttonTitle, std::function<void(int)> onClicked) {
  showAlertWithTitle(title, message, buttonTitle, {}, std::move(onClicked));
}

void BaseControllerDuties::showAlertWithTitle(const std::string& title, const std::string& message,
                                              const std::string& cancelButtonTitle,
                                              std::vector<std::string> otherButtonTitles,
                                              std::function<void(int)> onClicked, int destructiveIndex) {
  // Dropped alerts never call onClicked.
  if (visibleAlertView()) return;
  auto alert = std::make_shared<ui::AlertView>(title, message, cancelButtonTitle, std::move(otherButtonTitles));
  alert->setDestructiveButtonIndex(destructiveIndex);
  // Wraps the callback to pass on just the button index; with no callback the alert gets no
  // handler.
  if (onClicked) alert->onClicked = [onClicked](ui::AlertView&, int index) { onClicked(index); };
  // window() may be null here; the alert gets whatever it returns.
  alert->show(window());
}

}  // namespace app
