/*
 * Runs the feedback form: a header with three texts and an editable five-star rating, then three
 * fixed rows for the address, the message and a send button. All of it is built once in setupUI
 * and handed out by cellForRow. Sending validates the address and builds a feedback object, kept
 * in feedback_ while its operation runs. A weakly bound observer then shows an overlay; on success
 * it offers a store rating for four stars or more and otherwise thanks the member, and on failure
 * or cancellation it enables sending again. While a field is edited, the rows are scrolled up, and
 * the table returns to its top when the keyboard hides.
 */
#include "app/screens/feedback/FeedBackViewController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "app/services/TrackerManager.h"
#include "app/shell/FormCell.h"
#include "app/shell/LaunchConfiguration.h"
#include "app/shell/theme/ApplicationThemeDelegate.h"
#include "app/shell/theme/ThemeTypes.h"
#include "app/toolbox/AlertViewBlockExtensions.h"
#include "app/toolbox/Helper.h"
#include "app/toolbox/StringExtended.h"
#include "kit/formatters/DVCommonFormattersProvider.h"
#include "kit/operations/Observation.h"
#include "kit/security/DVGuid.h"
#include "platform/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/StarRating.h"
#include "platform/ui/StatusOverlay.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/feedback/VLFeedback.h"
#include "velmo/models/member/VLMember.h"

namespace app {

namespace {

// The tracking category sent with the submit event.
constexpr const char* kCategory = "app_Interaction_PI-Static";
constexpr double kScrollDuration = 0.2;
// The number of stars shown at first and after each reset.
constexpr int kInitialRate = 3;

// The rows under the header; with the navigation bar they fill kPopupBodyHeight.
enum Row { RowEmail = 0, RowMessage = 1, RowSend = 2, RowCount = 3 };
constexpr double kEmailRowHeight = 70;
constexpr double kMessageRowHeight = 110;
constexpr double kSendRowHeight = 62;
constexpr double kNavigationBarHeight = 44;
// 70 + 110 + 62 + 44 = 286 must equal kPopupBodyHeight, so changing one row height alone stops the
// build.
static_assert(kEmailRowHeight + kMessageRowHeight + kSendRowHeight + kNavigationBarHeight ==
              FeedBackViewController::kPopupBodyHeight);
// The height of the caption above the address and message fields.
constexpr double kCaptionHeight = 20;

// Returns a fresh cell on each call; setupUI keeps one per row.
std::shared_ptr<FormCell> formCell() { return FormCell::make(); }

// The height of the trimmed text at a width, rounded up (0 for blank text), as Helper measures it.
double textHeight(const std::string& text, double width, const ui::Font& font, const ui::TextMeasurer* measurer) {
  // Without a measurer, Helper does the measuring; with one, the same trimming and rounding run
  // through it.
  if (!measurer) return Helper::heightForText(text, width, font);
  const auto trimmed = StringExtended::stringByRemovingNewLinesAndWhitespace(text);
  // Text that trims to nothing measures 0.
  if (!trimmed) return 0;
  // Rounded up, so 35.2 becomes 36.
  return std::ceil(measurer->boundingSize(*trimmed, font, width).height);
}

std::string lowered(std::string text) {
  // The cast to unsigned char keeps tolower defined for bytes above 127; the lowering works byte
  // by byte.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

FeedBackViewController::FeedBackViewController(ScreenEnvironmentPtr environment)
    : BaseTableViewController(std::move(environment), ui::TableViewStyle::Plain) {}

FeedBackViewController::~FeedBackViewController() = default;

double FeedBackViewController::layoutWidth() const {
  auto& theme = env().theme();
  // On the tablet the form sits in a popup of the theme's fixed width.
  if (env().isPad()) return theme.popupWidth();
  double width = frameOfView().width();
  // Before the view has a width, the window's width is used; with neither, the result is 0 or
  // less.
  if (width <= 0)
    if (auto* window = env().window()) width = window->bounds().width();
  return width;
}

double FeedBackViewController::starPadding(double width, double starWidth, double bigPadding) {
  // Five stars leave four gaps. For example, width 320, padding 16 and stars 40 wide give
  // floor((320 - 32 - 200) / 4) = 22.
  return std::floor((width - 2 * bigPadding - 5 * starWidth) / 4);
}

// Matches setupUI's stacking: padding, title, padding, description, padding, rating title,
// padding, stars, padding. The stars are placed from the bottom edge, so an image height other
// than kStarsHeight changes the gap above them, not the header height.
double FeedBackViewController::heightOfTableHeaderView(const ui::TextMeasurer* measurer) const {
  auto& theme = env().theme();
  const double big = theme.bigPadding();
  const double width = layoutWidth() - 2 * big;
  double height = textHeight(text("apps.rating"), width, theme.boldFont14(), measurer) + 2 * big;
  height += textHeight(text("apps.rating.description"), width, theme.lightFont14(), measurer) + big;
  height += textHeight(text("apps.feedback.description"), width, theme.boldFont14(), measurer) + big +
            kStarsHeight + big;
  return height;
}

void FeedBackViewController::viewDidLoad() {
  // These are set before the base viewDidLoad runs, so that call already sees them.
  screenName() = std::nullopt;
  screenCategory() = "Feedback";
  BaseTableViewController::viewDidLoad();
  // setupUI must come first: resetFeedback and the observer's handlers use message_, rateView_,
  // send_ and sendItem_, which are null until it runs.
  setupUI();
  resetFeedback();
  setupObserverToSendFeedback();
}

void FeedBackViewController::setupUI() {
  auto& theme = env().theme();
  const double big = theme.bigPadding();
  const double width = layoutWidth();
  // Every handler captures this weak reference, so closures held by the controller's own views do
  // not keep it alive.
  std::weak_ptr<FeedBackViewController> weak = selfAs<FeedBackViewController>();

  setTitle(text("apps.feedback"));
  sendItem_ = std::make_shared<ui::BarButtonItem>(text("apps.action.send"), ui::BarButtonItemStyle::Done,
                                                  [weak](ui::BarButtonItem&) {
                                                    if (auto self = weak.lock()) self->sendFeedBack();
                                                  });
  navigationItem().setRightBarButtonItem(sendItem_);
  // The form is always presented (phone modal, tablet popup): Cancel closes it.
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      text("apps.action.cancel"), ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissView();
      }));

  auto& table = tableView();
  table.setBackgroundColor(theme.backgroundColor());
  table.setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

  // The header: the three texts stacked, the stars a big padding above its bottom edge.
  const double headerHeight = heightOfTableHeaderView();
  auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, headerHeight});
  const double textWidth = width - 2 * big;
  auto label = [&](const ui::Font& font, const std::string& key, double y) {
    const std::string value = text(key);
    const double height = Helper::heightForText(value, textWidth, font);
    auto l = Helper::labelWithFrame({big, y, textWidth, height}, font, theme.mainTextColor(), value);
    header->addSubview(l);
    return l;
  };
  title_ = label(theme.boldFont14(), "apps.rating", big);
  // Each label starts a big padding below the previous one's bottom edge.
  description_ = label(theme.lightFont14(), "apps.rating.description", title_->frame().maxY() + big);
  rateTitle_ = label(theme.boldFont14(), "apps.feedback.description", description_->frame().maxY() + big);

  auto empty = theme.ratingImageForState(ui::StateNormal);
  auto full = theme.ratingImageForState(ui::StateSelected);
  // Without an empty-star image, each star counts as a square of kStarsHeight.
  const ui::Size star = empty ? empty->size() : ui::Size{kStarsHeight, kStarsHeight};
  rateView_ = std::make_shared<ui::StarRating>(
      ui::Rect{big, std::floor(headerHeight - big - star.height), textWidth, std::ceil(star.height)});
  rateView_->setStarImages(empty, full);
  rateView_->setMaxRate(5);
  rateView_->setRating(kInitialRate);
  rateView_->setPadding(starPadding(width, star.width, big));
  rateView_->setAlignment(ui::StarRating::Alignment::Left);
  rateView_->setEditable(true);
  rateView_->setBackgroundColor(ui::Color::clear());
  rateView_->setAccessibilityIdentifier("feedback.rating");
  // Every change goes through rateViewChangedToNewRate, which keeps at least one star.
  rateView_->onRateChanged = [weak](ui::StarRating&, double rate) {
    if (auto self = weak.lock()) self->rateViewChangedToNewRate(rate);
  };
  // Each star is named for the script driver; the marks take no touches, so a tap on one reaches the control.
  for (int i = 0; i < rateView_->maxRate(); ++i) {
    // starRect(i) is the frame of star i inside the control, so the marks are named star 1 to star
    // 5.
    auto mark = std::make_shared<ui::View>(rateView_->starRect(i));
    mark->setUserInteractionEnabled(false);
    mark->setAccessibilityIdentifier("feedback.star." + std::to_string(i + 1));
    rateView_->addSubview(mark);
  }
  header->addSubview(rateView_);
  table.setTableHeaderView(header);

  auto caption = [&](const std::string& value) {
    auto l = std::make_shared<ui::Label>();
    l->setFont(theme.boldFont14());
    l->setTextColor(theme.mainTextColor());
    l->setText(value);
    return l;
  };
  emailTitle_ = caption(text("apps.email"));
  messageTitle_ = caption(text("apps.message"));

  email_ = std::make_shared<ui::TextField>();
  email_->setTextColor(theme.secondaryTextColor());
  email_->setFont(theme.lightFont14());
  email_->setPlaceholderColor(theme.placeHolderColor());
  email_->setKeyboardType(ui::KeyboardType::EmailAddress);
  email_->setAutocorrection(false);
  email_->setAutocapitalization(false);
  email_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  email_->setPlaceholder(text("apps.feedback.email"));
  email_->setAccessibilityIdentifier("feedback.email");
  // The address is filled in only when a context exists and its member is logged in; a member
  // without an address gets an empty field.
  if (env().hasContext())
    if (auto member = env().context()->currentMember(); member && member->isLoggedIn())
      email_->setText(member->eMail().value_or(""));
  // A refused address keeps send disabled until the address changes.
  email_->addTarget(ui::EditingChanged, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->checkEnableSendButton();
  });
  email_->delegate.didBeginEditing = [weak](ui::TextField&) {
    if (auto self = weak.lock()) self->scrollToSection0(self->env().isPad() ? 44 : 64);
  };
  // Return closes the keyboard.
  email_->delegate.shouldReturn = [](ui::TextField& field) {
    field.resignFirstResponder();
    return true;
  };

  message_ = std::make_shared<ui::TextView>();
  message_->setFont(theme.lightFont14());
  message_->setTextColor(theme.secondaryTextColor());
  message_->setBackgroundColor(ui::Color::white());
  message_->setBorder(1, theme.tableViewCellSeparatorColor());
  message_->setCornerRadius(5);
  message_->setAccessibilityIdentifier("feedback.message");
  message_->delegate.didBeginEditing = [weak](ui::TextView&) {
    if (auto self = weak.lock()) self->scrollToSection0(self->env().isPad() ? 0 : 20);
  };

  send_ = std::make_shared<ui::Button>();
  theme.setupButton(send_.get(), ButtonTypeSend, ui::StateNormal);
  send_->setAccessibilityIdentifier("feedback.send");
  send_->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->sendFeedBack();
  });

  const double margin = big;
  auto emailCell = formCell();
  emailCell->setBackgroundColor(theme.backgroundColor());
  emailCell->contentView().addSubview(emailTitle_);
  emailCell->contentView().addSubview(email_);
  // The caption sits at 8 and the field 4 below it, 32 high, so 8 + 20 + 4 + 32 = 64 of the
  // 70-point row is used.
  emailCell->place = [weak, margin](const ui::Rect& b) {
    if (auto self = weak.lock()) {
      self->emailTitle_->setFrame({margin, 8, b.width() - 2 * margin, kCaptionHeight});
      self->email_->setFrame({margin, 8 + kCaptionHeight + 4, b.width() - 2 * margin, 32});
    }
  };
  emailCell_ = emailCell;

  auto messageCell = formCell();
  messageCell->setBackgroundColor(theme.backgroundColor());
  messageCell->contentView().addSubview(messageTitle_);
  messageCell->contentView().addSubview(message_);
  messageCell->place = [weak, margin](const ui::Rect& b) {
    if (auto self = weak.lock()) {
      self->messageTitle_->setFrame({margin, 4, b.width() - 2 * margin, kCaptionHeight});
      // The text view starts at 28 and is the row height minus 34, so in the 110-point row it is
      // 76 high and ends 6 above the bottom.
      self->message_->setFrame({margin, 4 + kCaptionHeight + 4, b.width() - 2 * margin, b.height() - 34});
    }
  };
  messageCell_ = messageCell;

  auto sendCell = formCell();
  sendCell->setBackgroundColor(theme.backgroundColor());
  sendCell->contentView().addSubview(send_);
  sendCell->place = [weak, margin](const ui::Rect& b) {
    // The button takes 9 + 44 = 53 of the 62-point row.
    if (auto self = weak.lock()) self->send_->setFrame({margin, 9, b.width() - 2 * margin, 44});
  };
  sendCell_ = sendCell;
}

void FeedBackViewController::setupObserverToSendFeedback() {
  // Bound weakly: a reply that comes after the form went finds nobody to tell.
  sendFeedbackOperationObserver_ = kit::makeObserver(kit::Observation::bind(
      selfAs<FeedBackViewController>(),
      kit::OwnerCallbacks<FeedBackViewController>{
          .start =
              [](FeedBackViewController& self) {
                // The overlay is shown only when there is a window.
                if (auto* w = self.duties().window())
                  w->statusOverlay().show(self.text("apps.sending"), ui::OverlayMask::Black);
              },
          .success =
              [](FeedBackViewController& self, const auto&, std::int32_t) {
                // Sending stays disabled here; resetFeedback, reached on every path through the
                // alerts that follow, enables it again.
                self.feedback_.reset();
                if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                self.showConditionalPostFeedbackAlert();
              },
          .failure =
              [](FeedBackViewController& self, const auto&, std::int32_t status, const kit::DVOptionalError& error) {
                self.feedback_.reset();
                // The error is reported with the response status, and sending is enabled again so
                // the member can retry.
                self.showSendingError(error, status);
                self.setSendEnabled(true);
              },
          .cancellation =
              [](FeedBackViewController& self) {
                // A cancelled send dismisses the overlay and enables sending again without an
                // alert.
                self.feedback_.reset();
                if (auto* w = self.duties().window()) w->statusOverlay().dismiss();
                self.setSendEnabled(true);
              }}));
}

void FeedBackViewController::viewWillAppear(bool animated) {
  BaseTableViewController::viewWillAppear(animated);
  std::weak_ptr<FeedBackViewController> weak = selfAs<FeedBackViewController>();
  // The table goes back to its top once the keyboard goes.
  removeKeyboardNotification();
  setupKeyboardNotification(nullptr, [weak](const ui::Keyboard::WillHideNotification&) {
    if (auto self = weak.lock()) self->resetOffset();
  });
  // The table is reloaded on each appearance.
  tableView().reloadData();
}

void FeedBackViewController::viewDidDisappear(bool animated) {
  BaseTableViewController::viewDidDisappear(animated);
  removeKeyboardNotification();
}

void FeedBackViewController::resetFeedback() {
  // The keyboard is closed before the text is cleared; the address is kept.
  if (message_->isFirstResponder()) message_->resignFirstResponder();
  message_->setText("");
  rateView_->setRating(kInitialRate);
  setSendEnabled(true);
}

void FeedBackViewController::setSendEnabled(bool enabled) {
  send_->setEnabled(enabled);
  sendItem_->setEnabled(enabled);
}

bool FeedBackViewController::validateData() const {
  const std::string address = email_->text();
  if (Helper::isEmptyText(address) || !kit::DVCommonFormattersProvider::isValidEmail(address)) return false;
  // Domains are compared without regard to case: "Max@KIVANO.CH" is the marketplace's own address too.
  const std::string& domain = env().configuration().ownMailDomain;
  return domain.empty() || lowered(address).find("@" + lowered(domain)) == std::string::npos;
}

void FeedBackViewController::checkEnableSendButton() { setSendEnabled(validateData()); }

void FeedBackViewController::rateViewChangedToNewRate(double rate) {
  // The cast truncates, so 0.4 becomes 0 and the rating is set back to 1; zero stars cannot be
  // sent.
  if (static_cast<int>(rate) <= 0) rateView_->setRating(1);
}

std::string FeedBackViewController::feedbackUserAgent() const {
  const auto& c = env().configuration();
  // A screen that reports no scale counts as 1.
  double scale = ui::Device::current().scale;
  if (scale <= 0) scale = 1;
  char formatted[32];
  // For example, a scale of 2 is written as "2.00".
  std::snprintf(formatted, sizeof formatted, "%0.2f", scale);
  // The result has the form bundle/version (device model, iOS system version, Scale 2.00).
  return c.bundleIdentifier + "/" + platform::BundleInfo::shortVersion() + " (" +
         (env().isPad() ? c.deviceModelPad : c.deviceModelPhone) + ", iOS " + c.systemVersion + ", Scale " +
         formatted + ")";
}

void FeedBackViewController::sendFeedBack() {
  // Tracked before validation, so every tap counts, refused ones included.
  if (auto* tracker = env().tracker()) tracker->trackEvent(kCategory, "Feedback_Submit", std::nullopt);
  if (message_->isFirstResponder()) message_->resignFirstResponder();
  setSendEnabled(false);
  // A refused address returns with sending still disabled; the next edit of the address runs
  // checkEnableSendButton.
  if (!validateData()) {
    showAlertWithTitle("", text("apps.message.invalidemail"), text("apps.action.ok"));
    return;
  }
  auto feedback = velmo::VLFeedback::create();
  feedback->channel = env().isPad() ? velmo::ClientChannelTablet : velmo::ClientChannelPhone;
  // Truncated to whole stars.
  feedback->rating = static_cast<std::int32_t>(rateView_->rate());
  feedback->message = message_->text();
  feedback->eMail = email_->text();
  feedback->apiVersion = kApiVersion;
  feedback->userAgent = feedbackUserAgent();
  feedback->deviceId = kit::DVGuid::uniqueDeviceIdentifier();
  // The observer is attached before the send starts, so the start handler runs.
  feedback->addObserverForSendFeedbackOperation(sendFeedbackOperationObserver_);
  // Kept in feedback_ until one of the observer's handlers resets it.
  feedback_ = feedback;
  feedback->asyncSendFeedback();
}

void FeedBackViewController::showConditionalPostFeedbackAlert() {
  // Below four stars the member is thanked straight away; for example, 3 stars go to the thanks
  // alert and 4 to the store question.
  if (static_cast<int>(rateView_->rate()) < 4) return thankAndGoobyeAlert();
  std::weak_ptr<FeedBackViewController> weak = selfAs<FeedBackViewController>();
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      text("apps.feedbackitunesstore"), text("apps.feedbackitunesstore.description"),
      [weak](int buttonIndex, ui::AlertView&) {
        auto self = weak.lock();
        if (!self) return;
        // Index 1 is the yes button, listed after the no button.
        if (buttonIndex == 1) {
          self->rateOnAppleStoreViaLink();
          self->resetFeedback();
        } else {
          self->thankAndGoobyeAlert();
        }
      },
      text("apps.action.no"), {text("apps.action.yes")});
  alert->show(duties().window());
}

void FeedBackViewController::rateOnAppleStoreViaLink() { Helper::openURLUnchanged(text("apps.links.iosapp")); }

void FeedBackViewController::thankAndGoobyeAlert() {
  std::weak_ptr<FeedBackViewController> weak = selfAs<FeedBackViewController>();
  auto alert = AlertViewBlockExtensions::alertWithTitle(
      text("apps.feedbackthanks"), text("apps.feedbackthanks.description"),
      [weak](int, ui::AlertView&) {
        auto self = weak.lock();
        if (!self) return;
        self->resetFeedback();
        // On the tablet the popup closes; on the phone the form stays open, reset.
        if (self->env().isPad()) self->dismissView();
      },
      text("apps.action.ok"), {});
  alert->show(duties().window());
}

void FeedBackViewController::scrollToSection0(double above) {
  auto& table = tableView();
  // The section's top is rounded up and the offset is taken above it; for example, a top of 180.4
  // with 64 above gives an offset of 117.
  const double y = std::ceil(table.rectForSection(0).y()) - above;
  std::weak_ptr<FeedBackViewController> weak = selfAs<FeedBackViewController>();
  ui::Animator::animate(kScrollDuration, [weak, y] {
    if (auto self = weak.lock()) {
      auto& t = self->tableView();
      t.setContentOffset({t.contentOffset().x, y});
    }
  });
}

void FeedBackViewController::resetOffset() {
  auto& table = tableView();
  table.setContentOffset({table.contentOffset().x, 0});
}

void FeedBackViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  // Phone only, and only for the table's own scrolling: once a drag settles, the open field gives
  // up the keyboard.
  if (env().isPad() || &scrollView != &tableView()) return;
  if (message_->isFirstResponder()) message_->resignFirstResponder();
  if (email_->isFirstResponder()) email_->resignFirstResponder();
}

int FeedBackViewController::numberOfSections(ui::TableView&) { return 1; }

int FeedBackViewController::numberOfRows(ui::TableView&, int) { return RowCount; }

ui::TableViewCellPtr FeedBackViewController::cellForRow(ui::TableView&, ui::IndexPath indexPath) {
  switch (indexPath.row) {
    // The same three cells are returned each time, never dequeued; the default covers the send row
    // and any other row.
    case RowEmail: return emailCell_;
    case RowMessage: return messageCell_;
    default: return sendCell_;
  }
}

double FeedBackViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath) {
  switch (indexPath.row) {
    case RowEmail: return kEmailRowHeight;
    case RowMessage: return kMessageRowHeight;
    default: return kSendRowHeight;
  }
}

// Neither the section header nor the footer takes any height.
double FeedBackViewController::heightForHeader(ui::TableView&, int) { return 0; }

double FeedBackViewController::heightForFooter(ui::TableView&, int) { return 0; }

// Rows do not highlight when tapped; only the controls inside them respond.
bool FeedBackViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath) { return false; }

}  // namespace app
