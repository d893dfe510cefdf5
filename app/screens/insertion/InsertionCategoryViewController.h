#pragma once

#include <memory>

#include "app/shell/BaseTableViewController.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace app {

// A static stand-in for a future category-suggestion step: fixed texts and ten fixed rows, no actions.
// No screen of the app opens it.
class InsertionCategoryViewController : public BaseTableViewController {
 public:
  static constexpr int kRows = 10;
  static constexpr const char* kCellIdentifier = "reuseIdentifier";

  explicit InsertionCategoryViewController(ScreenEnvironmentPtr environment);

  static const char* nameOfController() { return "InsertionCategoryViewController"; }

  void viewDidLoad() override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

 private:
  void setupUI();

  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::Label> lblNoMatching_;
  std::shared_ptr<ui::Label> lblCategoryManual_;
  std::shared_ptr<ui::Button> btnSelect_;
};

}  // namespace app
