#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewController.h"

namespace kit {
class DVOperationObserverAdapter;
}

namespace ui {
class BarButtonItem;
class Button;
class Label;
class StarRating;
class TableViewCell;
class TextField;
class TextMeasurer;
class TextView;
}  // namespace ui

namespace velmo {
class VLFeedback;
}

namespace app {

// The feedback form: one to five stars, an e-mail address and a message, sent as one feedback. A good
// rating (4 or 5) brings the offer to rate the app in the store, anything else (or a no) the thank-you
// alert; the tablet popup closes after it, the phone form stays, reset. Opened by the home screen, which
// sizes the tablet popup with heightOfTableHeaderView() + kPopupBodyHeight. Main thread.
class FeedBackViewController : public BaseTableViewController {
 public:
  // The navigation bar and the three rows under the header.
  static constexpr double kPopupBodyHeight = 286;
  static constexpr double kStarsHeight = 21;
  static constexpr const char* kApiVersion = "1.0";

  explicit FeedBackViewController(ScreenEnvironmentPtr environment);
  ~FeedBackViewController() override;

  static const char* nameOfController() { return "FeedBackViewController"; }

  // The header's height (three texts, five big paddings, the stars); works before the view loads. The
  // measurer stands in for the fonts' metrics in tests.
  double heightOfTableHeaderView(const ui::TextMeasurer* measurer = nullptr) const;
  // The width the form lays out for: the popup's on the tablet, the screen's on the phone.
  double layoutWidth() const;
  // The room between the stars so that five of them spread over the width less two big paddings.
  static double starPadding(double width, double starWidth, double bigPadding);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  bool shouldHighlightRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  // Control actions.
  void sendFeedBack();
  void checkEnableSendButton();
  // The star control's change: never fewer than one star.
  void rateViewChangedToNewRate(double rate);

  // The e-mail may be sent: not blank, a valid address, not on the marketplace's own mail domain.
  bool validateData() const;
  std::string feedbackUserAgent() const;
  // Rating 3, message empty, send enabled; the e-mail stays.
  void resetFeedback();
  void resetOffset();

  ui::StarRating& rateView() const { return *rateView_; }
  ui::TextField& txtEmail() const { return *email_; }
  ui::TextView& txtMessage() const { return *message_; }
  ui::Button& btnSend() const { return *send_; }
  ui::BarButtonItem& sendItem() const { return *sendItem_; }
  ui::Label& lblTitle() const { return *title_; }

 private:
  void setupUI();
  void setupObserverToSendFeedback();
  void setSendEnabled(bool enabled);
  void scrollToSection0(double above);
  void showConditionalPostFeedbackAlert();
  void rateOnAppleStoreViaLink();
  void thankAndGoobyeAlert();

  std::shared_ptr<kit::DVOperationObserverAdapter> sendFeedbackOperationObserver_;
  // The feedback being sent; each sending makes a new one.
  std::shared_ptr<velmo::VLFeedback> feedback_;
  std::shared_ptr<ui::StarRating> rateView_;
  std::shared_ptr<ui::Label> title_, description_, rateTitle_, emailTitle_, messageTitle_;
  std::shared_ptr<ui::TextField> email_;
  std::shared_ptr<ui::TextView> message_;
  std::shared_ptr<ui::Button> send_;
  std::shared_ptr<ui::BarButtonItem> sendItem_;
  std::shared_ptr<ui::TableViewCell> emailCell_, messageCell_, sendCell_;
};

}  // namespace app
