#pragma once

#include <memory>
#include <string>

#include "app/screens/search/SearchJobViewDelegate.h"
#include "app/shell/BaseTableViewController.h"
#include "kit/operations/Observation.h"

namespace ui {
class Button;
class Label;
class TextField;
}  // namespace ui
namespace velmo {
class VLSearchJob;
class VLSearchJobList;
}  // namespace velmo

namespace app {

class KivFunctionButton;

// The form that saves the search of the "default" list as a search job under a name: opened by the
// results list (its delegate) through the search-job form route, in the stack "/SearchJob", a popup of heightOfView on the tablet and a
// modal screen on the phone. The name is proposed on every appearance (the search text, else the
// category's name); a blank name is refused. On success the delegate closes the form. Main thread.
class SearchJobViewController : public BaseTableViewController {
 public:
  static constexpr double kExtraHeight = 170;
  static constexpr double kFocusDelay = 0.2;
  static constexpr double kClearButtonSize = 19;

  SearchJobViewController(ScreenEnvironmentPtr environment, std::weak_ptr<SearchJobViewDelegate> delegate);
  ~SearchJobViewController() override;

  static const char* nameOfController() { return "SearchJobViewController"; }
  // The tablet popup's height: the description at the popup's inner width, plus 170.
  static double heightOfView(const ScreenEnvironment& env);

  std::shared_ptr<SearchJobViewDelegate> delegate() const { return delegate_.lock(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(ui::TableView& tableView) override;
  int numberOfRows(ui::TableView& tableView, int section) override;
  ui::TableViewCellPtr cellForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  double heightForRow(ui::TableView& tableView, ui::IndexPath indexPath) override;
  bool shouldHighlightRow(ui::TableView& tableView, ui::IndexPath indexPath) override;

  // Actions.
  void buttonSaveAsSearchJobTapped();
  void buttonCloseTapped();
  void clearText();

  ui::TextField& txtName() const { return *name_; }
  ui::Label& lblDescription() const { return *description_; }
  ui::Button& btnSave() const { return *save_; }
  KivFunctionButton& btnClear() const { return *clear_; }
  // The job being sent (null before the first save).
  const std::shared_ptr<velmo::VLSearchJob>& tmpNewSearchJob() const { return tmpNewSearchJob_; }

 private:
  void setupUI();
  // The clear button shows only while there is a name.
  void checkText();
  void fillName();
  void registerAddObserver();
  double descriptionHeight();

  std::weak_ptr<SearchJobViewDelegate> delegate_;
  std::shared_ptr<velmo::VLSearchJobList> searchJobList_;
  std::shared_ptr<velmo::VLSearchJob> tmpNewSearchJob_;
  kit::Observation addObservation_;
  std::shared_ptr<ui::TextField> name_;
  std::shared_ptr<KivFunctionButton> clear_;
  std::shared_ptr<ui::Label> description_;
  std::shared_ptr<ui::Button> save_;
  std::shared_ptr<ui::TableViewCell> nameCell_, descriptionCell_, saveCell_;
};

}  // namespace app
