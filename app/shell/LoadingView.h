#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {
class ActivityIndicator;
class Label;
}  // namespace ui

namespace app {

// The loading footer of lists: a turning indicator and "apps.loading". Comes out of the nib
// "LoadingView" already active.
class LoadingView : public ui::View {
 public:
  static constexpr const char* kNibName = "LoadingView";
  static constexpr double kHeight = 44;

  // Registers the nib (once).
  static void registerNib();
  static std::shared_ptr<LoadingView> initView();

  explicit LoadingView(const ui::Rect& frame);
  void awakeFromNib();
  void setActive(bool active);
  void setTitle(const std::string& title);
  void layoutSubviews() override;

  std::weak_ptr<ui::ActivityIndicator> indicatorView;
  std::weak_ptr<ui::Label> lblText;

 private:
  std::shared_ptr<ui::ActivityIndicator> indicator_;
  std::shared_ptr<ui::Label> label_;
};

}  // namespace app
