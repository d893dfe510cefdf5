#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/routes/OpeningCodes.h"
#include "app/shell/BaseViewController.h"
#include "app/shell/HomeScreen.h"
#include "app/shell/SettingsViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
}  // namespace ui

namespace kit {
class DVJsonRequestOperation;
class DVOperationObserverAdapter;
}  // namespace kit

namespace velmo {
class VLSearchCounts;
class VLSearchParameters;
}  // namespace velmo

namespace app {

class Menu;
class TrackerManager;

// The root of the search tab (the tablet's left column): a keyword field with its search button, the
// category rows with their hit counts, the settings row, and the about and feedback buttons. Its rows and
// counts are built when the delegate calls initAllData, once the client and the language are ready.
class HomeViewController : public BaseViewController,
                           public HomeScreen,
                           public SettingsViewControllerDelegate,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
 public:
  // A row gives up asking for its count after this many requests.
  static constexpr int kMaxCountTries = 2;

  explicit HomeViewController(ScreenEnvironmentPtr environment);
  ~HomeViewController() override;

  static const char* nameOfController() { return "HomeViewController"; }
  bool sendsOwnScreenView() const override { return true; }

  void initAllData() override;
  void loadData();
  void initLayout();
  void updateCategoryCount();
  void setupUI();

  // Actions.
  void search();
  void openAboutView();
  void openFeedbackView();
  void openSearchView(const std::shared_ptr<Menu>& menu);
  void openCategoriesView();
  void showSettingsModal();
  void searchJobExecutingSearch();
  void settingsViewControllerDidEnd(SettingsViewController& sender) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfRows(ui::TableView& tableView, int section) override;
  int numberOfSections(ui::TableView& tableView) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForHeader(ui::TableView& tableView, int section) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, int section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // For tests and the script driver.
  const std::vector<std::vector<std::shared_ptr<Menu>>>& layout() const { return layout_; }
  const std::map<std::string, int>& dictCount() const { return dictCount_; }
  const std::shared_ptr<velmo::VLSearchCounts>& searchCounts() const { return vlSearchCounts_; }
  ui::TableView* tableView() const { return tableView_.get(); }
  ui::TextField* txtKeyword() const { return txtKeyword_.get(); }
  ui::Button* btnSearch() const { return btnSearch_.get(); }
  ui::Button* btnAbout() const { return btnAbout_.get(); }
  ui::Button* btnFeedback() const { return btnFeedback_.get(); }
  ui::Button* btnClear() const { return btnClear_.get(); }
  bool currentNetMetrixFlag() const { return currentNetMetrixFlag_; }

 private:
  void fitSearchButtonToTitle();
  void setupObserverToGetCategoriesCount();
  void checkText();
  void refreshKeywordLook();
  void createNewSearchParameters();
  void pushResultsList(ListOpenedFromScreen openedFromScreen);
  std::shared_ptr<velmo::VLSearchParameters> currentSearch() const;
  std::int32_t countForMenu(std::int32_t menuType) const;

  std::vector<std::vector<std::shared_ptr<Menu>>> layout_;
  std::map<std::string, int> dictCount_;
  std::shared_ptr<velmo::VLSearchCounts> vlSearchCounts_;
  std::shared_ptr<kit::DVJsonRequestOperation> categoriesCountOperation_;
  std::shared_ptr<kit::DVOperationObserverAdapter> categoriesCountOperationObserver_;
  std::weak_ptr<velmo::VLSearchParameters> searchParameters_;
  // Set by initAllData: an appearance before it tracks nothing.
  TrackerManager* tracker_ = nullptr;
  std::string currentBaseUrl_;
  bool currentNetMetrixFlag_ = false;
  platform::Subscription searchJobSubscription_;

  std::shared_ptr<ui::View> header_;
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::TextField> txtKeyword_;
  std::shared_ptr<ui::Button> btnSearch_;
  std::shared_ptr<ui::ImageView> iconSearchImageView_;
  std::shared_ptr<ui::Button> btnClear_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::View> footer_;
  std::shared_ptr<ui::Button> btnAbout_;
  std::shared_ptr<ui::Button> btnFeedback_;
};

}  // namespace app
