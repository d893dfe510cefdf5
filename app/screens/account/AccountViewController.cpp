/*
 * Shows the member's account as a table: three sections of one external-link row each, with the
 * link's description as the section footer, then a section of user-name and e-mail rows, and a
 * log-out button in the table footer. Tapping a link tracks it, stores the link's localized
 * address and asks the auto-login token for a token; that operation's observer opens the link with
 * the token. The token and member-login observations exist only between viewWillAppear and
 * viewWillDisappear. The link and member rows are built once, at construction.
 */
#include "app/screens/account/AccountViewController.h"

#include <map>

#include <nlohmann/json.hpp>

#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/ExternalLinkCell.h"
#include "app/shell/KeyValueCell.h"
#include "app/shell/MemberSession.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLAutoLoginToken.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// Three link sections, then the member section at index 3, for kLinkSections + 1 = 4 sections in
// all. The log-out area is the 44-point button plus 15 above and below: 74 points.
constexpr int kLinkSections = 3;
constexpr int kMemberSection = 3;
constexpr double kLogoutAreaHeight = 44 + 2 * 15;

// Registers a factory that builds the cell with the theme and runs awakeFromNib on it itself. The
// theme is captured by reference, so it must outlive the table's factory.
template <class Cell>
void registerNibCell(ui::TableView& table, ApplicationThemeDelegate& theme) {
  table.registerCell(Cell::nameOfCell(), [&theme](const std::string&) -> ui::TableViewCellPtr {
    auto cell = std::make_shared<Cell>(theme);
    cell->awakeFromNib();
    return cell;
  });
}

}  // namespace

// setupData runs in the constructor, so the member and rows are those at creation.
AccountViewController::AccountViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {
  setupData();
}

AccountViewController::~AccountViewController() = default;

// currentMember_ is re-read on each call, but the links and member rows are built only while
// links_ is empty, that is once.
void AccountViewController::setupData() {
  currentMember_ = env().context()->currentMember();
  if (!links_.empty()) return;
  // Web links come per device family: the key's last part.
  const std::string device = env().isPad() ? "tablet" : "phone";
  // On a phone, a member with 3 active adverts gets the link key apps.links.viewlistings.phone and
  // the label 3. The third entry has no label, so it is tracked without a listings count.
  const std::string count = std::to_string(currentMember_ ? currentMember_->activeAdvertsCount() : 0);
  links_ = {
      {"apps.listings", "apps.listings.description", "apps.action.viewlistings", "apps.links.viewlistings." + device,
       "app_Interaction_PI-MyListings", "Open_MyListings", count},
      {"apps.createlistings", "apps.createlistings.description", "apps.action.createlisting",
       "apps.links.createlisting." + device, "app_Interaction_PI-MyListings", "Insertion", count},
      {"apps.accountsettings", "apps.accountsettings.description", "apps.action.viewaccountsettings",
       "apps.links.viewaccountsettings." + device, "app_Interaction_PI-Account", "Edit_MyAccount", std::nullopt},
  };
  // A member without a name or an address on record shows an empty value.
  memberRows_ = {
      {text("apps.username"), currentMember_ ? currentMember_->username().value_or("") : ""},
      {text("apps.email"), currentMember_ ? currentMember_->eMail().value_or("") : ""},
  };
}

// The screen name is cleared and the category set before the base class's viewDidLoad runs. The
// token is made here, but its observer is attached only in viewWillAppear.
void AccountViewController::viewDidLoad() {
  screenName() = std::nullopt;
  screenCategory() = "MyAccount";
  BaseTableViewController::viewDidLoad();
  setupUI();
  autoLoginToken_ = velmo::VLAutoLoginToken::create();
  setupObserverToGetToken();
}

void AccountViewController::setupUI() {
  auto& theme = env().theme();
  setTitle(text("apps.account"));
  auto& table = tableView();
  registerNibCell<ExternalLinkCell>(table, theme);
  registerNibCell<KeyValueCell>(table, theme);
  table.setSeparatorColor(theme.tableViewCellSeparatorColor());

  // The footer and button take the table's width at load; the flexible width lets the button
  // follow later width changes.
  const double width = table.bounds().width();
  auto footer = std::make_shared<ui::View>(ui::Rect{0, 0, width, kLogoutAreaHeight});
  logout_ = std::make_shared<ui::Button>(
      ui::Rect{theme.bigPadding(), theme.bigPadding(), width - 2 * theme.bigPadding(), 44});
  theme.setupButton(logout_.get(), ButtonTypeLogout, ui::StateNormal);
  logout_->setAccessibilityIdentifier("account.logout");
  logout_->setAutoresizingMask(ui::FlexibleWidth);
  // The button's target holds the screen weakly, so the button does not keep the screen alive, and
  // a tap after the screen is gone does nothing.
  std::weak_ptr<AccountViewController> weak = selfAs<AccountViewController>();
  logout_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonLogoutTapped();
  });
  footer->addSubview(logout_);
  table.setTableFooterView(footer);
}

// Built once and reused by each appearance's observation. Start shows the loading overlay. Success
// opens the stored link with the token, if one came, and dismisses the overlay; cancellation also
// dismisses it, and failure goes to showError.
void AccountViewController::setupObserverToGetToken() {
  observerAdapter_ = kit::makeObserver(kit::Observation::bind(
      selfAs<AccountViewController>(),
      kit::OwnerCallbacks<AccountViewController>{
          .start =
              [](AccountViewController& self) {
                if (auto* w = self.duties().window()) w->statusOverlay().show(self.text("apps.loading"));
              },
          .success =
              [](AccountViewController& self, const auto&, std::int32_t) {
                // currentLink_ was stored by buttonLinkTapped before the request, so it is the
                // link that was tapped.
                if (const auto token = self.autoLoginToken_->token()) Helper::openLink(self.currentLink_, *token);
                if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
              },
          .failure = [](AccountViewController& self, const auto&, std::int32_t status,
                        const kit::DVOptionalError& error) { self.showError(error, status); },
          .cancellation =
              [](AccountViewController& self) {
                if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
              }}));
}

// Observations are made anew at each appearance and ended at each disappearance, so overlays and
// reloads happen only while the screen shows. A member present at creation also gets a session
// refresh.
void AccountViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  using Token = velmo::VLAutoLoginToken;
  tokenObservation_ = kit::Observation::observe(autoLoginToken_, &Token::addObserverForGetAutoLoginTokenOperation,
                                                &Token::removeObserverForGetAutoLoginTokenOperation, observerAdapter_);
  registerLoginObserver();
  if (currentMember_) env().memberSession().refresh();
}

void AccountViewController::viewWillDisappear(bool animated) {
  BaseTableViewController::viewWillDisappear(animated);
  tokenObservation_.reset();
  loginObservation_.reset();
}

// Watches the login operation of the member held since creation. Success reloads the table so the
// listings title shows the live active-adverts count; the start overlay uses a clear mask.
void AccountViewController::registerLoginObserver() {
  using Member = velmo::VLMember;
  loginObservation_ = kit::Observation::observe(
      currentMember_, &Member::addObserverForLoginOperation, &Member::removeObserverForLoginOperation,
      kit::Observation::bind(
          selfAs<AccountViewController>(),
          kit::OwnerCallbacks<AccountViewController>{
              .start =
                  [](AccountViewController& self) {
                    if (auto* w = self.duties().window())
                      w->statusOverlay().show(self.text("apps.loading"), ui::OverlayMask::Clear);
                  },
              .success =
                  [](AccountViewController& self, const auto&, std::int32_t) {
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                    self.tableView().reloadData();
                  },
              // The member typed nothing: a failed refresh tells what went wrong with the request (no
              // connection, time-out, server error; a refused password as an expired log-in), never that
              // the user name or password is wrong.
              .failure = [](AccountViewController& self, const auto&, std::int32_t status,
                            const kit::DVOptionalError& error) { self.showError(error, status); },
              .cancellation =
                  [](AccountViewController& self) {
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                  }}));
}

// Only the listings entry gets a count, read live. With 3 active adverts its button text is
// followed by " (3)"; with no member the count is 0.
std::string AccountViewController::titleFromDict(const LinkEntry& entry) const {
  std::string title = text(entry.keyButtonText);
  if (entry.keyTitle == "apps.listings")
    title += " (" + std::to_string(currentMember_ ? currentMember_->activeAdvertsCount() : 0) + ")";
  return title;
}

// When there is a tracker, it gets the entry's category and action; an entry with a label sends
// the live count as numberOfListings instead of the label. Insertion also sends the postAdvert
// attribution token when that token is not empty. The link is stored before the token request
// because the success callback reads it.
void AccountViewController::buttonLinkTapped(const LinkEntry& entry) {
  if (auto* tracker = env().tracker()) {
    std::optional<TrackerManager::Parameters> parameters;
    // The count now, not the one the list was built with.
    if (entry.labelName)
      parameters = TrackerManager::Parameters{
          {"numberOfListings", std::to_string(currentMember_ ? currentMember_->activeAdvertsCount() : 0)}};
    tracker->trackEvent(entry.categoryName, entry.actionName, parameters);
    if (entry.actionName == "Insertion")
      if (const auto token = tracker->attributionToken("postAdvert"); !token.empty()) tracker->adjustTrackEvent(token);
  }
  currentLink_ = text(entry.keyLink);
  autoLoginToken_->asyncGetAutoLoginToken();
}

// The member is taken before the log-out, so the tag-manager data layer is updated with the member
// who left. The screen is popped whether or not the log-out was written.
void AccountViewController::buttonLogoutTapped() {
  auto member = env().context()->currentMember();
  // A log-out the device could not write is still a log-out for this run (the member is gone from
  // memory); the member is told that the next start finishes it.
  if (!env().memberSession().logOut())
    showAlertWithTitle("", text("apps.message.logoutfailed"), text("apps.action.ok"));
  if (auto* tracker = env().tracker()) {
    if (const auto& gtm = tracker->config().googleTagManagerConfig; gtm && gtm->gtmDataLayer())
      gtm->gtmDataLayer()->updateMember(member);
    tracker->trackEvent("app_Interaction_PI-Account", "Logout");
  }
  if (auto* nav = navigationController()) nav->popViewController(true);
}

// Three link sections and the member section.
int AccountViewController::numberOfSections(ui::TableView&) { return kLinkSections + 1; }

// The member section has one row per member row (two); each link section has one row.
int AccountViewController::numberOfRows(ui::TableView&, int section) {
  return section == kMemberSection ? static_cast<int>(memberRows_.size()) : 1;
}

// A cell of the wrong class comes back null. A row outside memberRows_, or a section outside the
// links, gets its cell back without text.
ui::TableViewCellPtr AccountViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.section == kMemberSection) {
    auto cell = std::dynamic_pointer_cast<KeyValueCell>(table.dequeueReusableCell(KeyValueCell::nameOfCell()));
    if (cell && indexPath.row < static_cast<int>(memberRows_.size())) {
      const auto& row = memberRows_[static_cast<size_t>(indexPath.row)];
      cell->setTitle(row.title, row.value);
    }
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<ExternalLinkCell>(table.dequeueReusableCell(ExternalLinkCell::nameOfCell()));
  if (cell && indexPath.section >= 0 && indexPath.section < kLinkSections)
    cell->setTitleForCell(titleFromDict(links_[static_cast<size_t>(indexPath.section)]));
  return cell;
}

// Only link rows act; member rows do nothing when selected.
void AccountViewController::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  if (indexPath.section >= 0 && indexPath.section < kLinkSections)
    buttonLinkTapped(links_[static_cast<size_t>(indexPath.section)]);
}

// Every section, the member one included, has a small-padding header.
double AccountViewController::heightForHeader(ui::TableView&, int) { return env().theme().smallPadding(); }

// Measuring and laying out the footer text both use this width, so the height and the view agree.
double AccountViewController::footerTextWidth(ui::TableView& table) const {
  return table.bounds().width() - 2 * env().theme().bigPadding();
}

// Matches viewForFooter: the label starts smallPadding down, and the footer ends bigPadding below
// the label. With a 34-point text, a bigPadding of 15 and a smallPadding of 5, this gives 54. The
// member section and any section outside the links get 1.
double AccountViewController::heightForFooter(ui::TableView& table, int section) {
  if (section == kMemberSection || section < 0 || section >= kLinkSections) return 1;
  auto& theme = env().theme();
  const double textHeight = Helper::heightForText(text(links_[static_cast<size_t>(section)].keyDescription),
                                                  footerTextWidth(table), theme.lightFont14());
  return textHeight + theme.bigPadding() + theme.smallPadding();
}

// There is no footer view for the member section or for any section outside the links.
std::shared_ptr<ui::View> AccountViewController::viewForFooter(ui::TableView& table, int section) {
  if (section == kMemberSection || section < 0 || section >= kLinkSections) return nullptr;
  auto& theme = env().theme();
  const std::string description = text(links_[static_cast<size_t>(section)].keyDescription);
  const double width = footerTextWidth(table);
  const double textHeight = Helper::heightForText(description, width, theme.lightFont14());
  auto label = Helper::labelWithFrame({theme.bigPadding(), theme.smallPadding(), width, textHeight},
                                      theme.lightFont14(), theme.secondaryTextColor(), description);
  auto footer = std::make_shared<ui::View>(
      ui::Rect{0, 0, table.bounds().width(), label->frame().maxY() + theme.bigPadding()});
  footer->setBackgroundColor(ui::Color::clear());
  footer->addSubview(label);
  return footer;
}

}  // namespace app
