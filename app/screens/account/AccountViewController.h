#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"

namespace ui {
class Button;
}
namespace velmo {
class VLAutoLoginToken;
class VLMember;
}  // namespace velmo

namespace app {

// The logged-in member's account: three pages of the website (listings, posting a listing, account
// settings), each opened already logged in with a one-time token fetched just before; the user name and
// e-mail; and the log-out. Made by the account router only. Main thread.
class AccountViewController : public BaseTableViewController {
 public:
  // A page of the member's account on the website.
  struct LinkEntry {
    std::string keyTitle;
    std::string keyDescription;
    std::string keyButtonText;
    std::string keyLink;  // by device family, chosen when the screen is made
    std::string categoryName;
    std::string actionName;
    std::optional<std::string> labelName;  // the active-advert count then, for the first two pages
  };
  struct KeyValue {
    std::string title;
    std::string value;
  };

  explicit AccountViewController(ScreenEnvironmentPtr environment);
  ~AccountViewController() override;

  static const char* nameOfController() { return "AccountViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;

  void buttonLogoutTapped();
  void buttonLinkTapped(const LinkEntry& entry);
  // The entry's button text; the listings page also shows the member's current active-advert count.
  std::string titleFromDict(const LinkEntry& entry) const;

  const std::vector<LinkEntry>& links() const { return links_; }
  const std::vector<KeyValue>& memberRows() const { return memberRows_; }
  ui::Button& btnLogout() const { return *logout_; }
  const std::shared_ptr<velmo::VLAutoLoginToken>& autoLoginToken() const { return autoLoginToken_; }

 private:
  void setupData();
  void setupUI();
  void setupObserverToGetToken();
  void registerLoginObserver();
  double footerTextWidth(ui::TableView& tableView) const;

  std::shared_ptr<velmo::VLMember> currentMember_;
  std::vector<LinkEntry> links_;
  std::vector<KeyValue> memberRows_;
  std::string currentLink_;
  std::shared_ptr<velmo::VLAutoLoginToken> autoLoginToken_;
  kit::DVOperationObserverAdapterPtr observerAdapter_;
  kit::Observation tokenObservation_;
  kit::Observation loginObservation_;
  std::shared_ptr<ui::Button> logout_;
};

}  // namespace app
