#include "app/shell/EmptyScreens.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/TabBarViewController.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ApplicationThemeManager.h"
#include "kit/localization/DVLocalization.h"
#include "platform/ui/Label.h"

namespace app {

EmptyScreenViewController::EmptyScreenViewController(std::string titleKey) : titleKey_(std::move(titleKey)) {}

void EmptyScreenViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& theme = ApplicationThemeManager::sharedTheme();
  auto v = view();
  label_ = std::make_shared<ui::Label>(v->bounds());
  label_->setAutoresizingMask(ui::FlexibleSize);
  label_->setFont(theme.lightFont16());
  label_->setTextColor(theme.secondaryTextColor());
  label_->setTextAlignment(ui::TextAlignment::Center);
  label_->setAccessibilityIdentifier("EmptyScreenTitle");
  v->addSubview(label_);
}

void EmptyScreenViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  refreshTitle();
}

void EmptyScreenViewController::refreshTitle() {
  const auto text = kit::DVLocalization::sharedLocalization().localizedTextForKey(titleKey_);
  // The tab item keeps the title the tab bar set up.
  navigationItem().setTitle(text);
  if (label_) label_->setText(text);
}

EmptyHomeViewController::EmptyHomeViewController() : EmptyScreenViewController("apps.search") {}

void EmptyHomeViewController::initAllData() {
  ++initAllDataCount_;
  auto* delegate = AppDelegate::shared();
  if (delegate) delegate->isSelectedLanguage = true;
  refreshTitle();
  if (delegate && delegate->tabBarViewController()) delegate->tabBarViewController()->setupTabBars();
}

void EmptyDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  if (auto* delegate = AppDelegate::shared())
    delegate->advertDetailViewController = std::dynamic_pointer_cast<DetailPane>(shared_from_this());
}

void EmptyDetailViewController::setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  if (!advert) ++clearCount_;
  advert_ = std::move(advert);
}

}  // namespace app
