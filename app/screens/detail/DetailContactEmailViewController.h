#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/detail/common/DetailContactEmailViewDelegate.h"
#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"

namespace ui {
class BarButtonItem;
class Button;
class Label;
class TableViewCell;
class TextField;
class TextView;
}  // namespace ui
namespace velmo {
class VLAdvertDetail;
class VLMail;
}  // namespace velmo

namespace app {

// The e-mail form to the seller of an advert ("DetailStoryboard" / "DetailContactEmailViewController"):
// the sender's name, address and message and a switch for a copy to the sender, checked and sent as one
// mail; it closes itself once the server took the mail and keeps the input when it did not. Both send
// buttons (in the form and in the navigation bar) are usable only while a name and an address are there
// and the address is not on the marketplace's own mail domain, and neither while a mail is on its way.
// The opener sets delegate, advertDetail and mailType, wraps the form in a stack ("ContactEmailViewController",
// "/ContactEmail") and presents it (phone: modal; tablet: a 320 x 500 popup). Main thread.
class DetailContactEmailViewController : public BaseTableViewController {
 public:
  static constexpr const char* kLastStateOfFlagSendCopyKey = "LastStateOfFlagSendCopy";
  // The row of the message field (the scroll on editing places it under the bar).
  static constexpr int kMessageRow = 3;

  explicit DetailContactEmailViewController(ScreenEnvironmentPtr environment);
  ~DetailContactEmailViewController() override;
  static const char* nameOfController() { return "DetailContactEmailViewController"; }

  const std::shared_ptr<velmo::VLAdvertDetail>& advertDetail() const { return advert_; }
  void setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert);
  std::int32_t mailType() const { return mailType_; }
  void setMailType(std::int32_t type) { mailType_ = type; }
  void setDelegate(std::weak_ptr<DetailContactEmailViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Control actions.
  void sendMessage();
  void buttonCheckmarkTapped();
  // Runs on every edit of the name and the address, and at every appearance.
  void checkEnoughData();
  // The first failing check shows its alert; true when the input may be sent.
  bool validateData();
  // The alert key of the first failing check, or "" when the input may be sent (the order matters).
  std::string firstFailingCheck() const;
  // The address is on the marketplace's own mail domain (case does not matter in a domain).
  bool isOwnDomainAddress(const std::string& address) const;
  bool isSending() const { return static_cast<bool>(mail_); }
  void resetOffset();

  ui::TextField& txtName() const { return *name_; }
  ui::TextField& txtEmail() const { return *email_; }
  ui::TextView& txtMessage() const { return *message_; }
  ui::Button& btnCheck() const { return *check_; }
  ui::Button& btnSend() const { return *send_; }
  ui::BarButtonItem& sendItem() const { return *sendItem_; }

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  bool shouldHighlightRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  // The title by mail type and the send buttons' state: when the form is about to show and when it has.
  void showTitleAndSendState();
  void setupUI();
  void setupObserverToSendEmail();
  void addNotification();
  void removeNotification();
  void setStatusOfSendButton(bool enabled);
  void setupLastStateOfFlagSendCopy();
  void saveLastStateOfFlagSendCopy();
  void scrollToMessage();
  void sendingEnded();

  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::int32_t mailType_ = 2;
  std::weak_ptr<DetailContactEmailViewDelegate> delegate_;
  std::shared_ptr<kit::DVOperationObserverAdapter> sendMailOperationObserver_;
  // The mail on its way; none while the form is idle.
  std::shared_ptr<velmo::VLMail> mail_;
  // The observer's registration on the last mail sent, ended with the form or the next mail.
  kit::Observation sendObservation_;
  std::shared_ptr<ui::Label> title_, usernameCaption_, emailCaption_, messageCaption_, copyCaption_;
  std::shared_ptr<ui::TextField> name_, email_;
  std::shared_ptr<ui::TextView> message_;
  std::shared_ptr<ui::Button> check_, send_;
  std::shared_ptr<ui::BarButtonItem> sendItem_;
  std::shared_ptr<ui::TableViewCell> cells_[6];
};

}  // namespace app
