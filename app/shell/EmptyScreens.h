#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/shell/DetailPane.h"
#include "app/shell/HomeScreen.h"
#include "app/shell/BaseViewController.h"

namespace ui {
class Label;
}

namespace app {

// Stands in for a screen that is not built yet: an empty screen that shows its title (a text key, read
// when the screen appears, since the texts arrive with the data initialisation).
class EmptyScreenViewController : public BaseViewController {
 public:
  EmptyScreenViewController(ScreenEnvironmentPtr environment, std::string titleKey);
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void refreshTitle();

 private:
  std::string titleKey_;
  std::shared_ptr<ui::Label> label_;
};

// The first tab's root until the home screen exists: its data initialisation marks the language as
// chosen and sets up the tabs (HomeScreen::setupTabs, given by the delegate), as the home screen's does.
class EmptyHomeViewController : public EmptyScreenViewController, public HomeScreen {
 public:
  explicit EmptyHomeViewController(ScreenEnvironmentPtr environment);
  void initAllData() override;
  bool sendsOwnScreenView() const override { return true; }
  int initAllDataCount() const { return initAllDataCount_; }

 private:
  int initAllDataCount_ = 0;
};

// The tablet's detail pane until the advert detail exists: registers itself with the delegate when its
// view loads and remembers the advert it was given.
class EmptyDetailViewController : public BaseViewController, public DetailPane {
 public:
  using BaseViewController::BaseViewController;
  void viewDidLoad() override;
  bool sendsOwnScreenView() const override { return true; }
  void setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  const std::shared_ptr<velmo::VLAdvertDetail>& selectedAdvertDetail() const { return advert_; }
  int clearCount() const { return clearCount_; }

 private:
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  int clearCount_ = 0;
};

}  // namespace app
