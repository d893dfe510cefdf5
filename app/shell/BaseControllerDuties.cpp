#include "app/shell/BaseControllerDuties.h"

#include <algorithm>

#include "app/shell/AccountOpener.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/BaseNavigationController.h"
#include "app/shell/ErrorMessages.h"
#include "app/shell/PopvaneViewController.h"
#include "app/shell/TabBarViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ApplicationThemeManager.h"
#include "kit/localization/DVLocalization.h"
#include "platform/Log.h"
#include "platform/http/HttpSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "velmo/client/VLApiClient.h"

namespace app {

namespace {

std::string text(const std::string& key) { return kit::DVLocalization::sharedLocalization().localizedTextForKey(key); }

bool isPad() {
  auto* delegate = AppDelegate::shared();
  if (delegate) return delegate->isiPad();
  return ui::Application::shared() && ui::Application::shared()->device().isPad();
}

}  // namespace

BaseControllerDuties::BaseControllerDuties(ui::ViewController& owner) : owner_(owner) {}

ui::Window* BaseControllerDuties::window() const { return PopvaneViewController::windowFor(owner_); }

std::shared_ptr<velmo::VLApiClient> BaseControllerDuties::apiClient() {
  auto client = apiClient_.lock();
  if (!client) {
    client = velmo::VLApiClient::apiClient();
    apiClient_ = client;
  }
  return client;
}

void BaseControllerDuties::viewDidLoad(bool sendScreenView, bool cancelCaption) {
  if (sendScreenView) setupGTM();
  theme_ = &ApplicationThemeManager::sharedTheme();
  owner_.view()->setBackgroundColor(theme_->backgroundColor());
  if (cancelCaption)
    if (auto left = owner_.navigationItem().leftBarButtonItem()) left->setTitle(text("apps.action.cancel"));
  if (auto* nav = owner_.navigationController()) {
    // The item under this screen carries the caption of the back button above it.
    ui::NavigationItem* item = nullptr;
    const auto& stack = nav->viewControllers();
    auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &owner_; });
    if (it != stack.end() && it != stack.begin()) item = &(*(it - 1))->navigationItem();
    else if (it == stack.end() && nav->topViewController()) item = &nav->topViewController()->navigationItem();
    else item = &owner_.navigationItem();
    item->setBackBarButtonItem(std::make_shared<ui::BarButtonItem>(text("apps.action.back"), ui::BarButtonItemStyle::Bordered));
  }
}

void BaseControllerDuties::setupGTM() {
  updateDataLayer();
  if (tracker_) tracker_->trackScreenView();
}

void BaseControllerDuties::updateDataLayer() {
  if (!screenName) screenName = "";
  if (!screenCategory) screenCategory = "";
  if (!screenType) screenType = "Standard";
  auto* delegate = AppDelegate::shared();
  tracker_ = delegate ? delegate->services().tracker : nullptr;
  if (tracker_)
    tracker_->putParametersIntoDataLayer(
        {{"englishScreenName", *screenName}, {"screenCategory", *screenCategory}, {"screenType", *screenType}});
}

std::shared_ptr<BaseNavigationController> BaseControllerDuties::navigationController(
    std::shared_ptr<ui::ViewController> root, const std::string& identifier, const std::string& stackName) {
  auto nav = std::make_shared<BaseNavigationController>(std::move(root));
  nav->identifier = identifier;
  nav->stackName = stackName;
  return nav;
}

std::shared_ptr<ui::ViewController> BaseControllerDuties::viewControllerFromStoryboard(const std::string& storyboard,
                                                                                      const std::string& identifier) {
  return ui::StoryboardRegistry::shared().instantiate(storyboard, identifier);
}

void BaseControllerDuties::presentViewController(std::shared_ptr<ui::ViewController> controller) {
  if (!controller) return;
  if (isPad())
    PopvaneViewController::presentPopupViewController(owner_, std::move(controller), PopupSlideUpThrough, true);
  else
    owner_.presentViewController(std::move(controller), true);
}

void BaseControllerDuties::dismissViewController(ui::ViewController* popupOwner) {
  if (isPad())
    PopvaneViewController::dismissPopupViewController(popupOwner ? *popupOwner : owner_, PopupSlideUpAndBack);
  else
    owner_.dismissViewController(true);
}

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
  if (auto* nav = owner_.navigationController())
    if (auto* v = nav->viewIfLoaded()) return v->frame();
  if (auto* v = owner_.viewIfLoaded()) return v->frame();
  return {};
}

bool BaseControllerDuties::isNoInternet() {
  const auto status = platform::http::NetworkReachability::shared().status();
  return status == platform::http::NetworkReachabilityStatus::Unknown ||
         status == platform::http::NetworkReachabilityStatus::NotReachable;
}

bool BaseControllerDuties::isConnectionTimeout(const kit::DVOptionalError& error) {
  return error && error->code == ErrorMessages::kTimedOutErrorCode;
}

int BaseControllerDuties::updateStatus(int status, const kit::DVOptionalError& error) {
  return ErrorMessages::updateStatus(status, isNoInternet(), error ? std::optional<int>(error->code) : std::nullopt);
}

std::string BaseControllerDuties::errorMessageWithStatus(int status) {
  return text(ErrorMessages::errorMessageKey(status));
}

void BaseControllerDuties::showError(const kit::DVOptionalError& error, int status) {
  showErrorWithStatus(updateStatus(status, error));
}

void BaseControllerDuties::showErrorWithStatus(int status) {
  if (auto* w = window()) w->statusOverlay().showError(errorMessageWithStatus(status));
}

void BaseControllerDuties::showSendingError(const kit::DVOptionalError& error, int status) {
  if (auto* w = window())
    w->statusOverlay().showError(text(ErrorMessages::messageKey(ErrorMessages::Kind::Sending, updateStatus(status, error))));
}

void BaseControllerDuties::showLoginError(const kit::DVOptionalError& error, int status) {
  if (auto* w = window())
    w->statusOverlay().showError(text(ErrorMessages::messageKey(ErrorMessages::Kind::Login, updateStatus(status, error))));
}

bool BaseControllerDuties::visibleAlertView() const {
  auto* w = window();
  return w && w->visibleAlertView() != nullptr;
}

void BaseControllerDuties::showAlertWithTitle(const std::string& title, const std::string& message,
                                              const std::string& buttonTitle, std::function<void(int)> onClicked) {
  if (visibleAlertView()) return;
  auto alert = std::make_shared<ui::AlertView>(title, message, buttonTitle);
  if (onClicked) alert->onClicked = [onClicked](ui::AlertView&, int index) { onClicked(index); };
  alert->show(window());
}

void BaseControllerDuties::openAccountView() {
  auto* delegate = AppDelegate::shared();
  if (!delegate) return;
  auto menu = delegate->myKivanoViewController.lock();
  if (!menu && delegate->tabBarViewController()) {
    const auto& tabs = delegate->tabBarViewController()->viewControllers();
    if (tabs.size() > TabBarIndexMyArea) {
      menu = tabs[TabBarIndexMyArea];
      if (auto* nav = dynamic_cast<ui::NavigationController*>(menu.get()))
        menu = nav->viewControllers().empty() ? nullptr : nav->viewControllers().front();
      delegate->myKivanoViewController = menu;
    }
  }
  auto* opener = dynamic_cast<AccountOpener*>(menu.get());
  if (!opener) {
    platform::log("No member-area menu to open the account from");
    return;
  }
  opener->openAccountView(owner_.shared_from_this(), fromScreen);
}

}  // namespace app
