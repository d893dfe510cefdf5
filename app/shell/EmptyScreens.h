#pragma once

#include <cstdint>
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

// Stands in for a root screen the delegate was not given (the shell runs without the screen areas in its
// own tests): an empty screen that shows its title (a text key, read when the screen appears, since the
// texts arrive with the data initialisation).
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

// The first tab's root without the home screen: its data initialisation marks the language as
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

// The tablet's detail pane without the advert detail: registers itself with the delegate when its
// view loads, remembers the advert it was given and shows its title, so that the list's selection shows.
class EmptyDetailViewController : public BaseViewController, public DetailPane {
 public:
  using BaseViewController::BaseViewController;
  void viewDidLoad() override;
  bool sendsOwnScreenView() const override { return true; }
  void setSelectedAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> advert) override;
  const std::shared_ptr<velmo::VLAdvertDetail>& selectedAdvertDetail() const { return advert_; }
  void setOpenFromScreen(std::int32_t code) override { openFromScreen_ = code; }
  std::int32_t openFromScreen() const { return openFromScreen_; }
  void setDetailDelegate(std::weak_ptr<AdvertDetailViewDelegate> delegate) override { detailDelegate_ = std::move(delegate); }
  std::shared_ptr<AdvertDetailViewDelegate> detailDelegate() const { return detailDelegate_.lock(); }
  // Shown as the pane's navigation title.
  void setPaneTitle(const std::string& title) override;
  int clearCount() const { return clearCount_; }
  // The advert's title as the pane shows it ("" for none).
  std::string shownTitle() const;

 private:
  std::shared_ptr<velmo::VLAdvertDetail> advert_;
  std::int32_t openFromScreen_ = 0;
  std::weak_ptr<AdvertDetailViewDelegate> detailDelegate_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> paneTitleLabel_;
  int clearCount_ = 0;
};

}  // namespace app
