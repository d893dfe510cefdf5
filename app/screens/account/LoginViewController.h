#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/routes/Routes.h"
#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"

namespace ui {
class Button;
class Label;
class TableViewCell;
class TextField;
}  // namespace ui

namespace app {

class NoteView;

// The log-in form: user name, password, the log-in button (and bar item), links to retrieve the password
// and to create an account. Made by the log-in route with the request: the asking screen as its delegate
// (held weakly) and that screen's code. A failure shows as an error note on top of the form; a
// success posts the log-in notification at once and tells the delegate 1.2 s later, once. The form never
// closes itself: its delegate does. Main thread.
class LoginViewController : public BaseTableViewController {
 public:
  static constexpr double kDelegateDelay = 1.2;
  static constexpr double kNavigationBarHeight = 44;
  static constexpr const char* kLoginBeforeKey = "Login Before";

  LoginViewController(ScreenEnvironmentPtr environment, LogInRequest request);
  ~LoginViewController() override;

  static const char* nameOfController() { return "LoginViewController"; }
  // "From_Menu", "From_Favourites", "From_Searchjobs", "From_Detail", "From_List"; "" for any other code.
  static std::string referralLabel(int fromScreen);

  bool hasDelegate() const { return !delegate_.expired(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  bool shouldHighlightRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Control actions.
  void buttonLoginTapped();
  void buttonRegisterTapped();
  void buttonForgotUsernamePasswordTapped();
  // The Cancel item: tells the delegate, nothing else (the delegate closes the form).
  void dismissView();

  // Both fields hold text (blanks do not count).
  bool checkEnoughData() const;
  // The log-in button and bar item are enabled exactly when both fields hold text.
  void checkDisplayLoginButton();

  ui::TextField& txtUsername() const { return *username_; }
  ui::TextField& txtPassword() const { return *password_; }
  ui::Button& btnLogin() const { return *login_; }
  ui::Button& btnForgotPassword() const { return *forgot_; }
  ui::Button& btnRegister() const { return *register_; }
  ui::Label& lblNoAccount() const { return *noAccount_; }
  // The note heading the form (the need-login note or an error), null with the plain 8-point header.
  NoteView* headerNote() const { return note_.get(); }

 private:
  void setupUI();
  void buildHeaderInfoView();
  void buildHeaderViewForMessage(const std::string& message);
  void setHeaderNote(std::shared_ptr<NoteView> note, double height);
  void trackViewLogin();
  void openKeyboard();
  void registerLoginObserver();
  void delayedPop();
  void track(const std::string& action, std::optional<std::map<std::string, std::string>> parameters = std::nullopt);
  double noAccountHeight(double width) const;
  // The form under the header, with the navigation bar: what a tablet popup needs besides the header.
  double formHeight();
  // On the tablet: the popup as high as the laid-out form under the bar.
  void fitPopupToForm();

  std::weak_ptr<LoginViewDelegate> delegate_;
  kit::Observation loginObservation_;
  std::shared_ptr<ui::TextField> username_, password_;
  std::shared_ptr<ui::Button> login_, forgot_, register_;
  std::shared_ptr<ui::Label> noAccount_;
  std::shared_ptr<ui::TableViewCell> usernameCell_, passwordCell_, loginCell_, linksCell_;
  std::shared_ptr<NoteView> note_;
  std::shared_ptr<ui::BarButtonItem> loginItem_;
};

}  // namespace app
