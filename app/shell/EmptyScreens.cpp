/*
 * Builds placeholder root screens. The first is an empty screen whose centred label and navigation
 * title come from a text key. The second is a home variant whose data initialisation counts its
 * runs, marks the language as chosen, refreshes the title and sets up the tabs. The third is a
 * detail pane that registers itself with the app state when it loads and shows the given advert's
 * title and a position line. Labels are made only in viewDidLoad, so setters called before the
 * view loads just store their values and update labels only once those exist.
 */
#include "app/shell/EmptyScreens.h"

#include "app/shell/AppState.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "platform/ui/Label.h"
#include "velmo/models/adverts/VLAdvertDetail.h"

namespace app {

EmptyScreenViewController::EmptyScreenViewController(ScreenEnvironmentPtr environment, std::string titleKey)
    : BaseViewController(std::move(environment)), titleKey_(std::move(titleKey)) {}

void EmptyScreenViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& theme = env().theme();
  auto v = view();
  // The label fills the view and follows its size, so the title stays centred however the view is
  // resized.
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
  // The title is read again on every appearance, so a text loaded after viewDidLoad still shows.
  refreshTitle();
}

void EmptyScreenViewController::refreshTitle() {
  const auto text = env().text(titleKey_);
  // The tab item keeps the title the tab bar set up.
  navigationItem().setTitle(text);
  // Before viewDidLoad there is no label yet, so only the navigation title is set; viewWillAppear
  // fills the label later.
  if (label_) label_->setText(text);
}

EmptyHomeViewController::EmptyHomeViewController(ScreenEnvironmentPtr environment)
    : EmptyScreenViewController(std::move(environment), "apps.search") {}

void EmptyHomeViewController::initAllData() {
  ++initAllDataCount_;
  env().state().setIsSelectedLanguage(true);
  refreshTitle();
  // setupTabs is optional; without it the tab titles stay as they were.
  if (setupTabs) setupTabs();
}

void EmptyDetailViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto& theme = env().theme();
  auto v = view();
  // The label is inset 20 points on each side: a 320 by 480 view gives a 280 by 440 label.
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect{20, 20, v->bounds().size.width - 40, v->bounds().size.height - 40});
  titleLabel_->setAutoresizingMask(ui::FlexibleSize);
  titleLabel_->setFont(theme.regularFont18());
  titleLabel_->setTextColor(theme.mainTextColor());
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setAccessibilityIdentifier("DetailPaneTitle");
  // This shows an advert that was handed over before the view loaded.
  titleLabel_->setText(shownTitle());
  v->addSubview(titleLabel_);
  // The list's position of the advert, at the top as a detail page's bar would show it.
  paneTitleLabel_ = std::make_shared<ui::Label>(ui::Rect{20, 20, v->bounds().size.width - 40, 24});
  paneTitleLabel_->setAutoresizingMask(ui::FlexibleWidth);
  paneTitleLabel_->setFont(theme.regularFont14());
  paneTitleLabel_->setTextColor(theme.secondaryTextColor());
  paneTitleLabel_->setTextAlignment(ui::TextAlignment::Center);
  paneTitleLabel_->setAccessibilityIdentifier("DetailPanePosition");
  // title() holds any position set through setPaneTitle before the view loaded.
  paneTitleLabel_->setText(title());
  v->addSubview(paneTitleLabel_);
  // The pane registers itself with the app state through shared_from_this, so the controller must
  // already be owned by a shared_ptr.
  env().state().setAdvertDetailViewController(std::dynamic_pointer_cast<DetailPane>(shared_from_this()));
}

void EmptyDetailViewController::setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // Every null that is passed in is counted, including a null passed when the pane is already
  // empty.
  if (!advert) ++clearCount_;
  advert_ = std::move(advert);
  if (titleLabel_) titleLabel_->setText(shownTitle());
  // A cleared pane shows no position either; a list sets the position after the advert.
  if (!advert_) setPaneTitle("");
}

void EmptyDetailViewController::setPaneTitle(const std::string& title) {
  setTitle(title);
  if (paneTitleLabel_) paneTitleLabel_->setText(title);
}

std::string EmptyDetailViewController::shownTitle() const {
  // An advert without a title shows as an empty string, and so does no advert.
  return advert_ ? advert_->title().value_or("") : std::string();
}

}  // namespace app
