/*
 * Builds and runs the log-in form: setupUI makes two field rows and an actions section (the button
 * row and the links row) once, cellForRow hands those same cells out, and a header note above the
 * table shows either the need-login notice or an error. Each edit of a field enables or disables
 * the log-in button and bar item through checkDisplayLoginButton. Tapping log-in passes the text
 * to the member session, and the observer from registerLoginObserver, live from viewWillAppear
 * until viewDidDisappear, turns the log-in operation's events into the overlay, the error note,
 * tracking and the delayed delegate call. On the tablet the popup height is computed again
 * whenever the header changes or the screen appears.
 */
#include "app/screens/account/LoginViewController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/services/GTMDataLayer.h"
#include "app/services/GoogleTagManagerConfig.h"
#include "app/services/TrackerManager.h"
#include "app/shell/AccountNotifications.h"
#include "app/shell/ErrorMessages.h"
#include "app/shell/FormCell.h"
#include "app/shell/MemberSession.h"
#include "app/shell/NoteView.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "platform/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// The tracking category that track() sends with every action of this screen.
constexpr const char* kCategory = "app_Interaction_PI-Account";
// Height of each field row; the log-in button is also framed this high, 8 points down inside its
// 60-point row.
constexpr double kFieldRowHeight = 44;
constexpr double kLoginRowHeight = 60;
// Header height of the actions section only; the fields section has no header height.
constexpr double kActionsGap = 15;
// Frame height of both link buttons and the base of the links row's height.
constexpr double kLinkHeight = 30;
// The create-account link sits this far behind the no-account text, and this much higher.
constexpr double kRegisterGap = 3;
constexpr double kRegisterRaise = 4;

// Section indices read by cellForRow and heightForRow; each section holds two rows.
enum Section { SectionFields = 0, SectionActions = 1 };

std::shared_ptr<FormCell> formCell() { return FormCell::make(); }

bool hasText(const std::string& text) { return !Helper::isEmptyText(text); }

}  // namespace

// The delegate is held weakly in delegate_, and the opener code stored here later picks the header
// note and the tracking label.
LoginViewController::LoginViewController(ScreenEnvironmentPtr environment, LogInRequest request)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain), delegate_(std::move(request.delegate)) {
  setFromScreen(request.openedFrom);
}

LoginViewController::~LoginViewController() = default;

std::string LoginViewController::referralLabel(int fromScreen) {
  switch (fromScreen) {
    case AccountOpenedFromMyArea: return "From_Menu";
    case AccountOpenedFromFavourites: return "From_Favourites";
    case AccountOpenedFromSearchJobs: return "From_Searchjobs";
    case AccountOpenedFromDetail: return "From_Detail";
    case AccountOpenedFromList: return "From_List";
    default: return "";
  }
}

// setupUI must run before the header is built: on the tablet setHeaderNote reaches noAccountHeight
// through formHeight and heightForRow, and that reads the label and link made in setupUI.
void LoginViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setupUI();
  buildHeaderInfoView();
  trackViewLogin();
}

void LoginViewController::setupUI() {
  auto& theme = env().theme();
  // A noun of its own: the bar's log-in button stands beside it.
  setTitle(text("apps.login.title"));
  // Every control callback captures this weak pointer and does nothing once the screen is gone.
  std::weak_ptr<LoginViewController> weak = selfAs<LoginViewController>();
  auto cancel = std::make_shared<ui::BarButtonItem>(text("apps.action.cancel"), ui::BarButtonItemStyle::Plain,
                                                    [weak](ui::BarButtonItem&) {
                                                      if (auto self = weak.lock()) self->dismissView();
                                                    });
  navigationItem().setLeftBarButtonItem(cancel);
  // Kept in loginItem_ so that checkDisplayLoginButton can enable the bar item together with the
  // button.
  loginItem_ = std::make_shared<ui::BarButtonItem>(text("apps.login"), ui::BarButtonItemStyle::Done,
                                                   [weak](ui::BarButtonItem&) {
                                                     if (auto self = weak.lock()) self->buttonLoginTapped();
                                                   });
  navigationItem().setRightBarButtonItem(loginItem_);

  auto& table = tableView();
  // Only the two fields are framed by lines; the actions stand on the background.
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table.setBackgroundColor(theme.backgroundColor());

  // The fields start empty: no account is built into the app.
  auto field = [&](const std::string& placeholderKey) {
    auto f = std::make_shared<ui::TextField>();
    f->setFont(theme.regularFont14());
    f->setTextColor(theme.mainTextColor());
    f->setPlaceholderColor(theme.placeHolderColor());
    f->setPlaceholder(text(placeholderKey));
    f->setAutocorrection(false);
    f->setAutocapitalization(false);
    f->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // Each edit of either field decides the log-in controls anew.
    f->addTarget(ui::EditingChanged, [weak](ui::Control&) {
      if (auto self = weak.lock()) self->checkDisplayLoginButton();
    });
    // Starting to edit either field rebuilds the header, which replaces an error note from a
    // failed attempt with the need-login notice, or with the plain header when opened from the
    // member area.
    f->delegate.didBeginEditing = [weak](ui::TextField&) {
      if (auto self = weak.lock()) self->buildHeaderInfoView();
    };
    return f;
  };
  username_ = field("apps.username");
  username_->setAccessibilityIdentifier("login.username");
  username_->setReturnKeyType(ui::ReturnKeyType::Next);
  // Return on the user name moves focus to the password; returning false stops the key from doing
  // anything more.
  username_->delegate.shouldReturn = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->password_->becomeFirstResponder();
    return false;
  };
  password_ = field("apps.password");
  password_->setAccessibilityIdentifier("login.password");
  password_->setSecureTextEntry(true);
  password_->setReturnKeyType(ui::ReturnKeyType::Go);
  // Return on the password logs in only when both fields hold text; otherwise the key does
  // nothing.
  password_->delegate.shouldReturn = [weak](ui::TextField&) {
    if (auto self = weak.lock(); self && self->checkEnoughData()) self->buttonLoginTapped();
    return false;
  };

  login_ = std::make_shared<ui::Button>();
  login_->setAccessibilityIdentifier("login.submit");
  theme.setupButton(login_.get(), ButtonTypeLogin, ui::StateNormal);
  login_->setTitle(text("apps.login"));
  login_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonLoginTapped();
  });

  // Both links are made 30 high; the widths they have after the theme setup are read back by the
  // links row's layout and by noAccountHeight.
  forgot_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 10, kLinkHeight});
  theme.setupLinkButton(forgot_.get(), text("apps.action.retrievepassword"), ImageTypeLinkNone, LinkIconAfterTitle,
                        ui::StateNormal);
  forgot_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonForgotUsernamePasswordTapped();
  });
  register_ = std::make_shared<ui::Button>(ui::Rect{0, 0, 10, kLinkHeight});
  theme.setupLinkButton(register_.get(), text("apps.action.createaccount"), ImageTypeLinkNone, LinkIconAfterTitle,
                        ui::StateNormal);
  register_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonRegisterTapped();
  });
  noAccount_ = std::make_shared<ui::Label>();
  noAccount_->setFont(theme.lightFont14());
  noAccount_->setTextColor(theme.mainTextColor());
  noAccount_->setNumberOfLines(0);
  noAccount_->setText(text("apps.message.noaccount"));

  const double margin = ui::TableViewCell::kMargin;
  const ui::Color lineColor = theme.tableViewCellSeparatorColor();
  // A field row with a top and a bottom line; the top line shows only on the first row, so the two
  // rows share one line between them.
  auto fieldCell = [&](const std::shared_ptr<ui::TextField>& f, bool first) {
    auto cell = formCell();
    cell->contentView().addSubview(f);
    auto top = std::make_shared<ui::View>();
    top->setBackgroundColor(lineColor);
    top->setHidden(!first);
    auto bottom = std::make_shared<ui::View>();
    bottom->setBackgroundColor(lineColor);
    cell->contentView().addSubview(top);
    cell->contentView().addSubview(bottom);
    std::weak_ptr<ui::TextField> weakField = f;
    std::weak_ptr<ui::View> weakTop = top, weakBottom = bottom;
    // The line between the fields is inset like the text; the group's outer lines run full width.
    cell->place = [weakField, weakTop, weakBottom, margin, first](const ui::Rect& b) {
      // The field is inset by the cell margin on both sides and fills the row's height.
      if (auto f = weakField.lock()) f->setFrame({margin, 0, b.width() - 2 * margin, b.height()});
      if (auto t = weakTop.lock()) t->setFrame({0, 0, b.width(), 0.5});
      if (auto l = weakBottom.lock())
        l->setFrame({first ? margin : 0, b.height() - 0.5, b.width() - (first ? margin : 0), 0.5});
    };
    return cell;
  };
  usernameCell_ = fieldCell(username_, true);
  passwordCell_ = fieldCell(password_, false);

  auto loginCell = formCell();
  loginCell->setBackgroundColor(theme.backgroundColor());
  loginCell->contentView().addSubview(login_);
  // The button stands 8 points down and kFieldRowHeight high, so 8 + 44 leaves 8 points under it
  // in the 60-point row.
  loginCell->place = [button = std::weak_ptr<ui::Button>(login_), margin](const ui::Rect& b) {
    if (auto l = button.lock()) l->setFrame({margin, 8, b.width() - 2 * margin, kFieldRowHeight});
  };
  loginCell_ = loginCell;

  auto linksCell = formCell();
  linksCell->setBackgroundColor(theme.backgroundColor());
  linksCell->contentView().addSubview(forgot_);
  linksCell->contentView().addSubview(noAccount_);
  linksCell->contentView().addSubview(register_);
  // Lays out three views at each place call, and returns at once when the screen is gone.
  linksCell->place = [weak, margin](const ui::Rect& b) {
    auto self = weak.lock();
    if (!self) return;
    const double width = b.width() - 2 * margin;
    auto forgot = self->forgot_->frame();
    // The forgot link keeps its own width but never gets wider than the row's inner width.
    self->forgot_->setFrame({margin, 0, std::min(forgot.width(), width), kLinkHeight});
    // The create-account link goes right behind the no-account text when both fit on one line, else
    // under it.
    const auto& font = self->noAccount_->font();
    // Measured exactly as in noAccountHeight, so that the row height and this layout always choose
    // the same case.
    const double textWidth = std::ceil(Helper::widthForText(self->noAccount_->text(), 20, font));
    const auto reg = self->register_->frame();
    const double top = kLinkHeight + 8;
    // Example: inner width 345, text 200, link 120 gives 200 + 3 + 120 = 323 ≤ 345, so the label
    // sits at y 38, 200 wide and 30 − 8 = 22 high, and the link at x margin + 203, y 34; with a
    // 150-wide link 353 > 345, so the text wraps to 345 wide and the link goes 2 points under it.
    if (textWidth + kRegisterGap + reg.width() <= width) {
      self->noAccount_->setFrame({margin, top, textWidth, kLinkHeight - 2 * kRegisterRaise});
      self->register_->setFrame({margin + textWidth + kRegisterGap, top - kRegisterRaise, reg.width(), reg.height()});
    } else {
      const double height = Helper::heightForText(self->noAccount_->text(), width, font);
      self->noAccount_->setFrame({margin, top, width, height});
      self->register_->setFrame({margin, top + height + 2, std::min(reg.width(), width), reg.height()});
    }
  };
  linksCell_ = linksCell;
  // Empty fields: the log-in controls start disabled.
  checkDisplayLoginButton();
}

// Gives heightForRow the height of the no-account block by the same test as the layout:
// kLinkHeight when text and link share a line, else the wrapped text height + 2 + kLinkHeight;
// e.g. 40 points of wrapped text give 72.
double LoginViewController::noAccountHeight(double width) const {
  const double inner = width - 2 * ui::TableViewCell::kMargin;
  const double textWidth = std::ceil(Helper::widthForText(noAccount_->text(), 20, noAccount_->font()));
  if (textWidth + kRegisterGap + register_->frame().width() <= inner) return kLinkHeight;
  return Helper::heightForText(noAccount_->text(), inner, noAccount_->font()) + 2 + kLinkHeight;
}

// From the member area the header is empty and theme.smallPadding() high; from any other opener it
// holds the need-login notice, sized for the table's current width.
void LoginViewController::buildHeaderInfoView() {
  if (fromScreen() == AccountOpenedFromMyArea) return setHeaderNote(nullptr, env().theme().smallPadding());
  const std::string title = text("apps.needlogin.title");
  const std::string message = text("apps.needlogin");
  const double width = tableView().bounds().width();
  const double height = NoteView::heightForMessage(env().theme(), message, title, width);
  auto note = std::make_shared<NoteView>(env().theme(), ui::Rect{0, 0, width, height});
  note->updateNoteViewWithTitle(title, message, ImageTypeAlertInfo);
  setHeaderNote(std::move(note), height);
}

// An error note with no title, replacing whatever note heads the form.
void LoginViewController::buildHeaderViewForMessage(const std::string& message) {
  const double width = tableView().bounds().width();
  const double height = NoteView::heightForMessage(env().theme(), message, "", width);
  auto note = std::make_shared<NoteView>(env().theme(), ui::Rect{0, 0, width, height});
  note->updateNoteViewWithTitle("", message, ImageTypeAlertError);
  setHeaderNote(std::move(note), height);
}

// Reuses the table's header view when one exists and empties it; note_ then records which note
// heads the form (null for the plain header), which fitPopupToForm reads.
void LoginViewController::setHeaderNote(std::shared_ptr<NoteView> note, double height) {
  auto& table = tableView();
  auto header = table.tableHeaderView();
  if (!header) header = std::make_shared<ui::View>();
  // Loops over a copy of the subviews, since each removeFromSuperview changes the header's own
  // list.
  for (const auto& child : std::vector<std::shared_ptr<ui::View>>(header->subviews())) child->removeFromSuperview();
  if (note) header->addSubview(note);
  note_ = std::move(note);
  header->setFrame({0, 0, table.bounds().width(), height});
  // Set again so that the table lays the new height out.
  table.setTableHeaderView(header);
  // The tablet popup is made as high as the header plus the form under it.
  if (env().isPad()) updatePopupHeight(height + formHeight());
}

// Sums the bar, each section's header and footer and each row through the table callbacks; e.g. 44
// + 2 × 44 + 15 + 60 + (30 + 8 + 30 + 8) = 283 when the no-account text fits on one line.
double LoginViewController::formHeight() {
  auto& table = tableView();
  double height = kNavigationBarHeight;
  for (int section = 0; section < numberOfSections(table); ++section) {
    height += heightForHeader(table, section) + heightForFooter(table, section);
    for (int row = 0; row < numberOfRows(table, section); ++row) height += heightForRow(table, {section, row});
  }
  return height;
}

void LoginViewController::trackViewLogin() {
  // The referral label comes from the opener code, "" for an unknown one.
  track("View_Login", std::map<std::string, std::string>{{"referralType", referralLabel(fromScreen())}});
}

void LoginViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  // Registered at every appearance, since viewDidDisappear drops the observation.
  registerLoginObserver();
  tableView().reloadData();
  // The tablet popup comes up at the form's height, not window-high until it has appeared.
  if (env().isPad()) fitPopupToForm();
}

void LoginViewController::fitPopupToForm() {
  // The popup's stack gives the form its width first; a notice written for another width (the one the
  // form was loaded with) is written again, or it shows on one cut line until the keyboard comes up.
  if (auto* stack = navigationController()) stack->view()->layoutIfNeeded();
  // The width check compares the note with the table's width once the navigation stack has laid
  // the form out.
  if (note_ && note_->frame().width() != tableView().bounds().width())
    buildHeaderInfoView();
  tableView().layoutIfNeeded();
  // Uses the table's laid-out content height, which includes the header actually shown, rather
  // than formHeight.
  updatePopupHeight(metricsOf(tableView()).contentHeight + kNavigationBarHeight);
}

void LoginViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  checkDisplayLoginButton();
  if (env().isPad()) fitPopupToForm();
  std::weak_ptr<LoginViewController> weak = selfAs<LoginViewController>();
  // The keyboard is opened 0.02 s later through the main queue; openKeyboard checks again that the
  // form is visible and that the password is not being edited, so focus is never moved off it.
  platform::MainQueue::shared().postAfter(0.02, [weak] {
    if (auto self = weak.lock()) self->openKeyboard();
  });
}

void LoginViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  // Off screen this form handles no log-in events; viewWillAppear registers again.
  loginObservation_.reset();
}

void LoginViewController::openKeyboard() {
  if (isVisible() && !password_->isEditing()) username_->becomeFirstResponder();
}

void LoginViewController::registerLoginObserver() {
  // Keeps a second appearance from replacing an observation that is still live.
  if (loginObservation_.isActive()) return;
  using Member = velmo::VLMember;
  // Observes the log-in operation of the member current at this call, through the member's add and
  // remove observer functions.
  loginObservation_ = kit::Observation::observe(
      env().context()->currentMember(), &Member::addObserverForLoginOperation,
      &Member::removeObserverForLoginOperation,
      kit::Observation::bind(
          selfAs<LoginViewController>(),
          kit::OwnerCallbacks<LoginViewController>{
              .start =
                  [](LoginViewController& self) {
                    // Each overlay call is skipped when the screen has no window.
                    if (auto* w = self.duties().window())
                      w->statusOverlay().show(self.text("apps.message.signingin"), ui::OverlayMask::Clear);
                  },
              .success =
                  [](LoginViewController& self, const auto&, std::int32_t) {
                    if (auto* w = self.duties().window())
                      w->statusOverlay().showSuccess(self.text("apps.message.loginsuccess"));
                    // The delayed call holds the screen weakly; delayedPop clears the delegate
                    // before calling it, so a later success cannot tell it again.
                    std::weak_ptr<LoginViewController> weak = self.selfAs<LoginViewController>();
                    // Nothing is told when the form went in the meantime.
                    platform::MainQueue::shared().postAfter(kDelegateDelay, [weak] {
                      if (auto s = weak.lock()) s->delayedPop();
                    });
                    // Records under kLoginBeforeKey that a log-in has succeeded on this device.
                    Helper::saveObject(true, kLoginBeforeKey);
                    // The data layer gets the member only when a tracker, its tag-manager config
                    // and that config's data layer all exist.
                    if (auto* tracker = self.env().tracker())
                      if (const auto& gtm = tracker->config().googleTagManagerConfig; gtm && gtm->gtmDataLayer())
                        gtm->gtmDataLayer()->updateMember(self.env().context()->currentMember());
                    self.track("Login", std::map<std::string, std::string>{{"loginPasswordType", "Password: hidden"}});
                  },
              .failure =
                  [](LoginViewController& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                    // The controls are set from the fields' text again and the overlay goes before
                    // the error note is shown.
                    self.checkDisplayLoginButton();
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                    // No connection reads as such, not as some other failure. A refused log-in (401) is a
                    // wrong user name or password here, not the expired session the shared text tells of.
                    // Accepted by the back-end but not kept on this device: said as such, not as a success.
                    const int corrected = self.updateStatus(status, error);
                    self.buildHeaderViewForMessage(corrected == 401 ? self.text("apps.message.loginfail")
                                                   : corrected == ErrorMessages::kStorage
                                                       ? self.text("apps.message.loginnotsaved")
                                                       : self.errorMessageWithStatus(corrected));
                    self.track("Login_Failed",
                               std::map<std::string, std::string>{{"loginPasswordType", "Password: hidden"}});
                  },
              .cancellation =
                  [](LoginViewController& self) {
                    // A cancelled log-in shows no note and tracks nothing.
                    self.checkDisplayLoginButton();
                    if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                  }}));
}

// Takes the delegate and resets it before the call, so it is told at most once; when it is already
// gone nothing happens.
void LoginViewController::delayedPop() {
  auto delegate = delegate_.lock();
  delegate_.reset();
  if (delegate) delegate->loginViewDidLogin();
}

void LoginViewController::buttonLoginTapped() {
  // Nothing is sent without text in both fields; editing ends first so the keyboard closes.
  if (!checkEnoughData()) return;
  view()->endEditing(true);
  // The outcome arrives through the observer from registerLoginObserver, not through this call.
  env().memberSession().logIn(username_->text(), password_->text());
}

void LoginViewController::buttonRegisterTapped() {
  track("Register");
  // The attribution event is sent only when the tracker returns a non-empty token for
  // "createAccount".
  if (auto* tracker = env().tracker()) {
    const auto token = tracker->attributionToken("createAccount");
    if (!token.empty()) tracker->adjustTrackEvent(token);
  }
  // The page is chosen by device family from the text keys.
  Helper::openURL(text(env().isPad() ? "apps.links.createaccount.tablet" : "apps.links.createaccount.phone"));
}

void LoginViewController::buttonForgotUsernamePasswordTapped() {
  track("Forgot_Password");
  // There is one page for both device families.
  Helper::openURL(text("apps.links.retrievepassword.tablet"));
}

void LoginViewController::dismissView() {
  if (auto delegate = delegate_.lock()) delegate->loginViewDidClose();
}

// The null checks make this false before setupUI has made the fields.
bool LoginViewController::checkEnoughData() const {
  return username_ && password_ && hasText(username_->text()) && hasText(password_->text());
}

void LoginViewController::checkDisplayLoginButton() {
  const bool enabled = checkEnoughData();
  // Either control may still be null before setupUI; each is set only when present.
  if (login_) login_->setEnabled(enabled);
  if (loginItem_) loginItem_->setEnabled(enabled);
}

void LoginViewController::track(const std::string& action,
                                std::optional<std::map<std::string, std::string>> parameters) {
  // Without a tracker the event is dropped.
  if (auto* tracker = env().tracker()) tracker->trackEvent(kCategory, action, parameters);
}

int LoginViewController::numberOfSections(ui::TableView&) { return 2; }

// Both sections have two rows, so the section is not read.
int LoginViewController::numberOfRows(ui::TableView&, int) { return 2; }

// The cells made in setupUI are returned each time, not dequeued, so each row keeps its own views
// and their frames.
ui::TableViewCellPtr LoginViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  if (indexPath.section == SectionFields) return indexPath.row == 0 ? usernameCell_ : passwordCell_;
  return indexPath.row == 0 ? loginCell_ : linksCell_;
}

// The links row is kLinkHeight + 8 + noAccountHeight + 8, e.g. 30 + 8 + 30 + 8 = 76 when the
// no-account text fits on one line.
double LoginViewController::heightForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.section == SectionFields) return kFieldRowHeight;
  if (indexPath.row == 0) return kLoginRowHeight;
  return kLinkHeight + 8 + noAccountHeight(table.bounds().width()) + 8;
}

double LoginViewController::heightForHeader(ui::TableView&, int section) {
  return section == SectionActions ? kActionsGap : 0;
}

double LoginViewController::heightForFooter(ui::TableView&, int) { return 0; }

// No row highlights when touched; input goes through the fields and buttons alone.
bool LoginViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath) { return false; }

}  // namespace app
