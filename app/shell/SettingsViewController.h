#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseTableViewController.h"

namespace app {

class SettingsViewController;

// Told when the user is done with the in-app settings.
class SettingsViewControllerDelegate {
 public:
  virtual ~SettingsViewControllerDelegate() = default;
  virtual void settingsViewControllerDidEnd(SettingsViewController& sender) = 0;
};

// The in-app settings: one page of the settings bundle ("Root" and its child pages, resources folder
// "Settings.bundle/<page>.json") as a grouped table. Switches and choices write the user defaults at once
// ("preferredBaseUrl", "netMetrixSwitch" ...); the root page's Done button tells the delegate. A choice
// list of a multi-value entry is a level of its own. Main thread.
class SettingsViewController : public BaseTableViewController {
 public:
  // One row of a page.
  struct Specifier {
    std::string type;  // "PSToggleSwitchSpecifier", "PSMultiValueSpecifier", ...
    std::string title;
    std::string key;
    std::string file;  // child pane
    std::vector<std::string> titles;
    std::vector<std::string> values;  // text values (the bundle's multi-values are texts)
  };
  struct Group {
    std::string title;
    std::string footer;
    std::vector<Specifier> rows;
  };

  // The bundle's first page ("Root") with its Done button, which tells `delegate`.
  SettingsViewController(ScreenEnvironmentPtr environment, std::weak_ptr<SettingsViewControllerDelegate> delegate);
  // A child page named `page`, without Done.
  SettingsViewController(ScreenEnvironmentPtr environment, std::string page);
  // The choice list of one multi-value entry.
  SettingsViewController(ScreenEnvironmentPtr environment, Specifier choice);
  ~SettingsViewController() override;

  static const char* nameOfController() { return "SettingsViewController"; }

  const std::vector<Group>& groups() const { return groups_; }
  // Done: tells the delegate.
  void done();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  std::string titleForHeader(ui::TableView& tableView, int section) override;
  std::string titleForFooter(ui::TableView& tableView, int section) override;
  void didSelectRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // The text a row shows on its right: the title of the stored choice, or the stored value as text.
  static std::string displayValue(const Specifier& row);
  // The bundle's texts are keyed in the text database under this prefix.
  static constexpr const char* kBundleTextPrefix = "settings.";

 private:
  // A bundle text in the app's language; itself when the text database has none.
  std::string shown(const std::string& bundleText) const;

  std::weak_ptr<SettingsViewControllerDelegate> delegate_;
  bool showDoneButton_ = false;  // the root page
  std::string page_;
  std::vector<Group> groups_;
  bool isChoiceList_ = false;
  Specifier choice_;
};

}  // namespace app
