#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseTableViewController.h"

namespace ui {
class Label;
}

namespace app {

// The about screen: five web pages of the marketplace (conditions, tariff, safety, questions, imprint),
// each opened in the browser with the link of this device family. Pushed by the home screen; sends no
// tracking of its own. Main thread.
class AboutViewController : public BaseTableViewController {
 public:
  // One row: the text key of its title and of its link (chosen by device family when the rows are built).
  struct Row {
    std::string KeyAboutButtonTitle;
    std::string KeyAboutButtonLink;
  };

  explicit AboutViewController(ScreenEnvironmentPtr environment);
  ~AboutViewController() override;

  static const char* nameOfController() { return "AboutViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Opens the row's page (test-stage rewrite included).
  void buttonLinkTapped(const Row& row);

  const std::vector<Row>& dataInfo() const { return dataInfo_; }
  ui::Label& lblFooter() const { return *footer_; }

 private:
  void setupUI();
  void setupData();
  void layoutFooter();

  std::vector<Row> dataInfo_;
  std::shared_ptr<ui::Label> footer_;
  std::shared_ptr<ui::View> footerView_;
  double footerWidth_ = 0;
};

}  // namespace app
