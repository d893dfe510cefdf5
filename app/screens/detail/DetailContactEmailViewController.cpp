/*
 * Builds and runs the e-mail form to an advert's seller as a fixed six-row table whose cells are
 * made once in setupUI and handed out by row index. Every edit of the name or address runs
 * checkEnoughData, which enables both send buttons only when a name and an address are there, the
 * address is not on the own mail domain, and no mail is pending. sendMessage validates, builds a
 * VLMail, attaches the observer made in setupObserverToSendEmail and keeps the mail in mail_,
 * which is what isSending reads. The observer's callbacks release it through sendingEnded. On a
 * tablet, hiding the keyboard scrolls the table back to its top.
 */
#include "app/screens/detail/DetailContactEmailViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/services/TrackerManager.h"
#include "app/shell/FormCell.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/Helper.h"
#include "kit/formatters/DVCommonFormattersProvider.h"
#include "kit/localization/DVLocalization.h"
#include "kit/operations/Observation.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/models/mail/VLMail.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// The tracking category for opening the form; the contact event after a successful send uses the
// next one.
constexpr const char* kCategory = "app_Interaction_PI-Detail";
constexpr const char* kContactCategory = "app_Contact_KPI";
// The length, in seconds, of both scroll animations: to the message field and back to the top.
constexpr double kScrollDuration = 0.2;

// RowCount sizes kRowHeights here and must equal the 6 entries of cells_ in the header.
enum Row { RowTitle = 0, RowName = 1, RowEmail = 2, RowMessage = 3, RowCopy = 4, RowSend = 5, RowCount = 6 };
// Keeps the header's kMessageRow, used by scrollToMessage, in step with this enum.
static_assert(RowMessage == DetailContactEmailViewController::kMessageRow);
// The height of each row in points, indexed by Row; the message row is twice the height of a field
// row so the text view has room.
constexpr double kRowHeights[RowCount] = {44, 62, 62, 124, 44, 62};
constexpr double kCaptionHeight = 20;
// With a caption at y 6, a field row places its field at 6 + 20 + 2 = 28, ending at 60 inside its
// 62-point row.
constexpr double kFieldHeight = 32;
constexpr double kCheckSize = 30;

// Lowercases byte by byte through unsigned char, so bytes above 127 are passed to tolower without
// a negative value; only ASCII letters change in the default locale.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// The form is a plain-style table; all views are built later, in viewDidLoad.
DetailContactEmailViewController::DetailContactEmailViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

DetailContactEmailViewController::~DetailContactEmailViewController() = default;

void DetailContactEmailViewController::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) {
  // The same advert object set again does nothing; otherwise a loaded table is reloaded, and an
  // unloaded one reads the advert when it loads.
  if (advert == advert_) return;
  advert_ = std::move(advert);
  if (isViewLoaded()) tableView().reloadData();
}

void DetailContactEmailViewController::viewDidLoad() {
  // setupUI must come first: the observer's callbacks and checkEnoughData use the buttons and
  // fields it creates.
  BaseTableViewController::viewDidLoad();
  setupUI();
  setupObserverToSendEmail();
  addNotification();
}

void DetailContactEmailViewController::setupUI() {
  auto& theme = env().theme();
  // Every closure stored in a view, button or animation captures this weak pointer, because the
  // controller owns those views and a strong capture would keep it alive.
  std::weak_ptr<DetailContactEmailViewController> weak = selfAs<DetailContactEmailViewController>();

  // The form is always presented (phone modal, tablet popup): Cancel closes it.
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissView();
      }));
  sendItem_ = std::make_shared<ui::BarButtonItem>(text("apps.action.send"), ui::BarButtonItemStyle::Done,
                                                  [weak](ui::BarButtonItem&) {
                                                    if (auto self = weak.lock()) self->sendMessage();
                                                  });
  navigationItem().setRightBarButtonItem(sendItem_);

  auto& table = tableView();
  table.setBackgroundColor(theme.backgroundColor());
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

  // Builds the bold caption label shared by all five captions, with its localized text.
  auto caption = [&](const std::string& key) {
    auto label = std::make_shared<ui::Label>();
    label->setFont(theme.boldFont14());
    label->setTextColor(theme.mainTextColor());
    label->setText(text(key));
    return label;
  };
  title_ = caption("apps.yourdata");
  usernameCaption_ = caption("apps.name");
  emailCaption_ = caption("apps.email");
  messageCaption_ = caption("apps.message");
  copyCaption_ = caption("apps.action.emailtoself");

  // Prefilled for whoever uses the form now; what is typed is never stored.
  std::optional<std::string> memberName, memberEmail;
  // Only a logged-in member gives a name and address; otherwise both stay empty before Helper's
  // read.
  if (auto member = env().context()->currentMember(); member && member->isLoggedIn()) {
    memberName = member->username();
    memberEmail = member->eMail();
  }
  auto field = [&](const std::string& identifier, const std::optional<std::string>& value) {
    auto f = std::make_shared<ui::TextField>();
    f->setFont(theme.lightFont14());
    f->setTextColor(theme.mainTextColor());
    f->setPlaceholderColor(theme.placeHolderColor());
    f->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    f->setAccessibilityIdentifier(identifier);
    f->setText(value.value_or(""));
    // The buttons follow both fields, whichever is typed last.
    f->addTarget(ui::EditingChanged, [weak](ui::Control&) {
      if (auto self = weak.lock()) self->checkEnoughData();
    });
    // Return drops the keyboard and never inserts anything into the single-line field.
    f->delegate.shouldReturn = [](ui::TextField& field) {
      field.resignFirstResponder();
      return true;
    };
    return f;
  };
  name_ = field("name", Helper::readSenderName(memberName));
  email_ = field("email", Helper::readSenderEmail(memberEmail));
  // The address field gets an e-mail keyboard with no autocorrection or capitalization, so the
  // typed address is kept as is.
  email_->setKeyboardType(ui::KeyboardType::EmailAddress);
  email_->setAutocorrection(false);
  email_->setAutocapitalization(false);

  message_ = std::make_shared<ui::TextView>();
  message_->setFont(theme.lightFont14());
  message_->setTextColor(theme.mainTextColor());
  message_->setBackgroundColor(ui::Color::white());
  message_->setBorder(1, theme.tableViewCellSeparatorColor());
  message_->setCornerRadius(5);
  message_->setAccessibilityIdentifier("message");
  // Starting to type in the message scrolls its row under the bar, since the keyboard would
  // otherwise cover it.
  message_->delegate.didBeginEditing = [weak](ui::TextView&) {
    if (auto self = weak.lock()) self->scrollToMessage();
  };

  check_ = std::make_shared<ui::Button>();
  check_->setImage(theme.functionButtonImageForState(ThemeStateNormal, ButtonTypeCheckCircle), ui::StateNormal);
  check_->setImage(theme.functionButtonImageForState(ThemeStateSelected, ButtonTypeCheckCircle), ui::StateSelected);
  check_->setAccessibilityIdentifier("sendCopy");
  check_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->buttonCheckmarkTapped();
  });

  send_ = std::make_shared<ui::Button>();
  theme.setupButton(send_.get(), ButtonTypeSend, ui::StateNormal);
  send_->setAccessibilityIdentifier("send");
  send_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->sendMessage();
  });

  // One side margin for every row, so captions, fields and the send button line up.
  const double margin = theme.bigPadding();
  auto cell = [&](std::initializer_list<std::shared_ptr<ui::View>> views, std::function<void(const ui::Rect&)> place) {
    auto c = FormCell::make();
    c->setBackgroundColor(theme.backgroundColor());
    for (const auto& v : views) c->contentView().addSubview(v);
    c->place = std::move(place);
    return c;
  };
  // Each row's views belong to the form; the rows only place them, holding them weakly.
  auto placeField = [margin](std::weak_ptr<ui::View> caption, std::weak_ptr<ui::View> input) {
    return [margin, caption, input](const ui::Rect& b) {
      auto label = caption.lock();
      auto field = input.lock();
      // A row whose views are gone places nothing.
      if (!label || !field) return;
      label->setFrame({margin, 6, b.width() - 2 * margin, kCaptionHeight});
      field->setFrame({margin, 6 + kCaptionHeight + 2, b.width() - 2 * margin, kFieldHeight});
    };
  };
  cells_[RowTitle] = cell({title_}, [weak, margin](const ui::Rect& b) {
    // The title sits at the bottom of its 44-point row: y = 44 − 20 − 4 = 20, just above the name
    // caption.
    if (auto self = weak.lock()) self->title_->setFrame({margin, b.height() - kCaptionHeight - 4, b.width() - 2 * margin, kCaptionHeight});
  });
  cells_[RowName] = cell({usernameCaption_, name_}, placeField(usernameCaption_, name_));
  cells_[RowEmail] = cell({emailCaption_, email_}, placeField(emailCaption_, email_));
  cells_[RowMessage] = cell({messageCaption_, message_}, [weak, margin](const ui::Rect& b) {
    if (auto self = weak.lock()) {
      self->messageCaption_->setFrame({margin, 6, b.width() - 2 * margin, kCaptionHeight});
      // The text view fills the rest of the row: 124 − 20 − 10 = 94 high from y 28, ending at 122.
      self->message_->setFrame({margin, 6 + kCaptionHeight + 2, b.width() - 2 * margin, b.height() - kCaptionHeight - 10});
    }
  });
  cells_[RowCopy] = cell({check_, copyCaption_}, [weak, margin](const ui::Rect& b) {
    if (auto self = weak.lock()) {
      // The check is centred vertically: (44 − 30) / 2 = 7, and its caption, starting 6 points to
      // its right, is at y 12.
      const double y = std::floor((b.height() - kCheckSize) / 2);
      self->check_->setFrame({margin - 4, y, kCheckSize, kCheckSize});
      self->copyCaption_->setFrame({margin - 4 + kCheckSize + 6, y + 5, b.width() - 2 * margin - kCheckSize - 2, kCaptionHeight});
    }
  });
  cells_[RowSend] = cell({send_}, [weak, margin](const ui::Rect& b) {
    // The 44-point send button starts at y 9 in its 62-point row.
    if (auto self = weak.lock()) self->send_->setFrame({margin, 9, b.width() - 2 * margin, 44});
  });
}

void DetailContactEmailViewController::setupObserverToSendEmail() {
  using Self = DetailContactEmailViewController;
  // The observation is bound to this controller, so each callback gets it as Self&.
  sendMailOperationObserver_ = kit::makeObserver(kit::Observation::bind(
      selfAs<Self>(),
      kit::OwnerCallbacks<Self>{
          .start =
              [](Self& self) {
                // Sending starts: both buttons go off and a black overlay with "sending" covers
                // the window.
                self.setStatusOfSendButton(false);
                if (auto* w = self.duties().window())
                  w->statusOverlay().show(self.text("apps.sending"), ui::OverlayMask::Black);
              },
          .success =
              [](Self& self, const auto&, std::int32_t) {
                if (auto* tracker = self.env().tracker()) {
                  // The event carries buyer and seller language as "buyer-seller"; a missing
                  // language leaves its side empty, giving for example "en-" when the seller's is
                  // unknown.
                  std::string seller;
                  if (self.advert_)
                    if (auto user = self.advert_->user()) seller = user->language().value_or("");
                  const std::string buyer = self.env().context()->localization().appLanguageIsoString().value_or("");
                  tracker->trackEvent(kContactCategory, std::string("Contact_Email"),
                                      TrackerManager::Parameters{{"buyerlng-sellerlng", buyer + "-" + seller}});
                  // The attribution event is sent only when a token exists for this action.
                  if (const auto token = tracker->attributionToken("emailToSeller"); !token.empty())
                    tracker->adjustTrackEvent(token);
                }
                if (auto* w = self.duties().window()) {
                  // The mail is gone: the note no longer holds the screen as the sending did.
                  w->statusOverlay().show({}, ui::OverlayMask::None);
                  w->statusOverlay().showSuccess(self.text("apps.message.sendsuccess"));
                }
                // The mail is released before the form closes, so the buttons reflect an idle
                // form.
                self.sendingEnded();
                self.dismissView();
              },
          .failure =
              [](Self& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                // On failure the form stays open with all input kept, so the user can correct it
                // and send again.
                self.showSendingError(error, status);
                self.sendingEnded();
              },
          .cancellation =
              [](Self& self) {
                // A cancelled send only removes the overlay; the form and its input remain.
                if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                self.sendingEnded();
              }}));
}

void DetailContactEmailViewController::sendingEnded() {
  // Clearing mail_ makes isSending false, so the following check can turn the buttons back on.
  mail_.reset();
  checkEnoughData();
}

void DetailContactEmailViewController::addNotification() {
  // Keyboard handling applies to the tablet popup only; on the phone nothing is registered.
  if (!env().isPad()) return;
  std::weak_ptr<DetailContactEmailViewController> weak = selfAs<DetailContactEmailViewController>();
  // Any earlier keyboard registration is dropped first, so a repeated call does not add a second
  // handler.
  removeKeyboardNotification();
  setupKeyboardNotification(nullptr, [weak](const ui::Keyboard::WillHideNotification&) {
    if (auto self = weak.lock()) self->resetOffset();
  });
}

void DetailContactEmailViewController::removeNotification() {
  if (env().isPad()) removeKeyboardNotification();
}

void DetailContactEmailViewController::showTitleAndSendState() {
  // The title depends on the mail type; any type other than these two gets no title.
  if (mailType_ == velmo::VLMailTypeContactOwner) setTitle(text("apps.contactform"));
  else if (mailType_ == velmo::VLMailTypeAbuseWarning) setTitle(text("#Report Abuse"));
  else setTitle("");
  checkEnoughData();
}

void DetailContactEmailViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  // The form slides in with its title and the send buttons as they will be, not untitled with Send on.
  showTitleAndSendState();
}

void DetailContactEmailViewController::viewDidAppear(bool animated) {
  BaseTableViewController::viewDidAppear(animated);
  // Runs again after appearing, so a mail type or member change made meanwhile is shown.
  showTitleAndSendState();
  if (auto* tracker = env().tracker()) tracker->trackEvent(kCategory, std::string("Open_Email"), std::nullopt);
  // The keyboard opens on the first empty field in form order: name, then address, then message.
  if (Helper::isEmptyText(name_->text())) name_->becomeFirstResponder();
  else if (Helper::isEmptyText(email_->text())) email_->becomeFirstResponder();
  else if (Helper::isEmptyText(message_->text())) message_->becomeFirstResponder();
}

// ---- the send buttons ----

bool DetailContactEmailViewController::isOwnDomainAddress(const std::string& address) const {
  const std::string& domain = env().configuration().ownMailDomain;
  return !domain.empty() && lowered(address).find("@" + lowered(domain)) != std::string::npos;
}

void DetailContactEmailViewController::checkEnoughData() {
  const std::string address = email_->text();
  // The message is not needed to enable the buttons; it is checked only by validateData on
  // sending.
  const bool enough = !Helper::isEmptyText(name_->text()) && !Helper::isEmptyText(address) && !isOwnDomainAddress(address);
  // A mail on its way keeps both buttons off until it has ended.
  setStatusOfSendButton(enough && !isSending());
  // Each check also reloads the stored copy choice into the check button.
  setupLastStateOfFlagSendCopy();
}

void DetailContactEmailViewController::setStatusOfSendButton(bool enabled) {
  send_->setEnabled(enabled);
  sendItem_->setEnabled(enabled);
}

void DetailContactEmailViewController::setupLastStateOfFlagSendCopy() {
  const auto stored = Helper::objectForKey(kLastStateOfFlagSendCopyKey);
  // A stored bool is used as is, a number counts when non-zero, and anything else, including
  // nothing stored, leaves the check off.
  check_->setSelected(stored.is_boolean() ? stored.get<bool>() : (stored.is_number() && stored.get<double>() != 0));
}

void DetailContactEmailViewController::saveLastStateOfFlagSendCopy() {
  Helper::saveObject(check_->isSelected(), kLastStateOfFlagSendCopyKey);
}

void DetailContactEmailViewController::buttonCheckmarkTapped() {
  // Each tap flips and stores the choice at once, so the next form starts with it.
  check_->setSelected(!check_->isSelected());
  saveLastStateOfFlagSendCopy();
}

// ---- sending ----

std::string DetailContactEmailViewController::firstFailingCheck() const {
  // Blank input counts as none: a message of spaces says nothing to the seller.
  if (Helper::isEmptyText(name_->text())) return "apps.message.inputname";
  if (Helper::isEmptyText(email_->text())) return "apps.message.missingemail";
  if (Helper::isEmptyText(message_->text())) return "apps.message.missingcomment";
  // Format is checked last, so an empty address reports as missing rather than invalid.
  if (!kit::DVCommonFormattersProvider::isValidEmail(email_->text())) return "apps.message.invalidemail";
  return {};
}

bool DetailContactEmailViewController::validateData() {
  const auto failing = firstFailingCheck();
  if (failing.empty()) return true;
  // Only the first failing check is shown, as a single alert with OK.
  showAlertWithTitle("", text(failing), text("apps.action.ok"));
  return false;
}

void DetailContactEmailViewController::sendMessage() {
  // One mail at a time: a second tap while it is on its way would send it twice.
  if (isSending()) return;
  // validateData reports its own alert, so failing input just stops here.
  if (!validateData()) return;
  velmo::VLMailContent content;
  content.sendername = name_->text();
  content.senderEMail = email_->text();
  content.message = message_->text();
  content.selfCopy = check_->isSelected();
  // Without an advert the mail goes out with no advert id.
  if (advert_) content.advertId = velmo::AdvertId(advert_->id());
  auto mail = velmo::VLMail::mailWithType(mailType_, std::move(content));
  // The observer is attached before sending starts, so its start callback is not missed; assigning
  // replaces the previous mail's observation.
  sendObservation_ = kit::Observation::observe(mail, &velmo::VLMail::addObserverForSendMailOperation,
                                               &velmo::VLMail::removeObserverForSendMailOperation,
                                               sendMailOperationObserver_);
  // From here isSending is true until sendingEnded or the early reset below.
  mail_ = mail;
  setStatusOfSendButton(false);
  // A false return means nothing was sent; the mail is dropped and the buttons are re-evaluated as
  // if idle.
  if (!mail->asyncSendMail()) {
    // A type the back-end has no mail for: nothing went out.
    mail_.reset();
    checkEnoughData();
  }
}

// ---- keyboard and scrolling ----

void DetailContactEmailViewController::scrollToMessage() {
  auto& table = tableView();
  // The message row's top less the bar height (44 on tablet, 64 on phone): a row at 300 on a phone
  // gives 236.
  const double y = std::ceil(table.rectForRow({0, kMessageRow}).y()) - (env().isPad() ? 44 : 64);
  std::weak_ptr<DetailContactEmailViewController> weak = selfAs<DetailContactEmailViewController>();
  ui::Animator::animate(kScrollDuration, [weak, y] {
    if (auto self = weak.lock()) {
      auto& t = self->tableView();
      // The offset never goes above the table's minimum, so a short form is not pulled down past
      // its top.
      t.setContentOffset({t.contentOffset().x, std::max(y, t.minimumContentOffset().y)});
    }
  });
}

void DetailContactEmailViewController::resetOffset() {
  std::weak_ptr<DetailContactEmailViewController> weak = selfAs<DetailContactEmailViewController>();
  ui::Animator::animate(kScrollDuration, [weak] {
    if (auto self = weak.lock()) {
      auto& t = self->tableView();
      // Scrolls back to the top, the offset the form has with no keyboard.
      t.setContentOffset({t.contentOffset().x, t.minimumContentOffset().y});
    }
  });
}

void DetailContactEmailViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  // Only the table's own scrolling ends editing; the text view is also a scroll view and is
  // ignored.
  if (&scrollView != &tableView()) return;
  view()->endEditing(true);
}

// ---- table ----

int DetailContactEmailViewController::numberOfSections(ui::TableView&) { return 1; }

// Every row is always present; the rows never change with the advert or the mail type.
int DetailContactEmailViewController::numberOfRows(ui::TableView&, int) { return RowCount; }

ui::TableViewCellPtr DetailContactEmailViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  // Rows outside the range get no cell.
  if (indexPath.row < 0 || indexPath.row >= RowCount) return nullptr;
  return cells_[indexPath.row];
}

double DetailContactEmailViewController::heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) {
  // Outside the range the table's default height applies.
  if (indexPath.row < 0 || indexPath.row >= RowCount) return tableView.rowHeight();
  return kRowHeights[indexPath.row];
}

// No header or footer space, so the rows begin directly under the bar.
double DetailContactEmailViewController::heightForHeader(ui::TableView&, int) { return 0; }

double DetailContactEmailViewController::heightForFooter(ui::TableView&, int) { return 0; }

// Rows never highlight; taps reach only the fields and buttons inside them.
bool DetailContactEmailViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath) { return false; }

}  // namespace app
