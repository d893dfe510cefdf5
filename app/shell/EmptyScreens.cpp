#include "app/shell/EmptyScreens.h"

#include "app/shell/AppState.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"

namespace app {

EmptyScreenViewController::EmptyScreenViewController(ScreenEnvironmentPtr environment, std::string titleKey)
    : BaseViewController(std::move(environment)), titleKey_(std::move(titleKey)) {}

void EmptyScreenViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& theme = env().theme();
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
  const auto text = env().text(titleKey_);
  // The tab item keeps the title the tab bar set up.
  navigationItem().setTitle(text);
  if (label_) label_->setText(text);
}

EmptyHomeViewController::EmptyHomeViewController(ScreenEnvironmentPtr environment)
    : EmptyScreenViewController(std::move(environment), "apps.search") {}

void EmptyHomeViewController::initAllData() {
  ++initAllDataCount_;
  env().state().setIsSelectedLanguage(true);
  refreshTitle();
  if (setupTabs) setupTabs();
}

void EmptyDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  env().state().setAdvertDetailViewController(std::dynamic_pointer_cast<DetailPane>(shared_from_this()));
}

void EmptyDetailViewController::setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  if (!advert) ++clearCount_;
  advert_ = std::move(advert);
}

}  // namespace app
