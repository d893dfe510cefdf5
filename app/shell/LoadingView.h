#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ActivityIndicator;
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;

// The loading footer of lists: a turning indicator and "apps.loading". Comes out of the nib
// "LoadingView" already active.
class LoadingView : public ui::View {
 public:
  static constexpr const char* kNibName = "LoadingView";
  static constexpr double kHeight = 44;

  // (Re)registers the nib, whose views are themed with that theme (it must outlive them).
  static void registerNib(ApplicationThemeDelegate& theme);
  static std::shared_ptr<LoadingView> initView(ApplicationThemeDelegate& theme);

  LoadingView(ApplicationThemeDelegate& theme, const ui::Rect& frame);
  void awakeFromNib();
  void setActive(bool active);
  void setTitle(const std::string& title);
  void layoutSubviews() override;

  std::weak_ptr<ui::ActivityIndicator> indicatorView;
  std::weak_ptr<ui::Label> lblText;

 private:
  ApplicationThemeDelegate& theme_;
  std::shared_ptr<ui::ActivityIndicator> indicator_;
  std::shared_ptr<ui::Label> label_;
};

}  // namespace app
