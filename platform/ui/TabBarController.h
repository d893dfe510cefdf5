#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

// Tabs of controllers over a tab bar. Switching calls old will-disappear, new will-appear, old
// did-disappear, new did-appear; tapping the selected tab of a navigation stack pops it to its root.
class TabBarController : public ViewController {
 public:
  TabBarController();

  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
  size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(size_t index);
  ViewController* selectedViewController() const;
  void setSelectedViewController(ViewController* controller);

  TabBar& tabBar();
  bool isTabBarHidden() const { return barHidden_; }
  void setTabBarHidden(bool hidden);
  // A child's tab item changed.
  void tabItemsChanged();

  // Asked before a tap selects a tab; told after.
  std::function<bool(TabBarController&, ViewController&)> shouldSelectViewController;
  std::function<void(TabBarController&, ViewController&)> didSelectViewController;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  Rect contentFrame() const;
  void userSelected(size_t index);
  void show(size_t index);

  std::vector<std::shared_ptr<ViewController>> tabs_;
  size_t selected_ = 0;
  std::shared_ptr<TabBar> bar_;
  bool barHidden_ = false;
};

}  // namespace ui
