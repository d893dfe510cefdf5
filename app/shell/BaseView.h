#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ViewController;
}

namespace app {

class ApplicationThemeDelegate;

// The base of the app's own views: the shared theme and the controller that owns the view.
class BaseView : public ui::View {
 public:
  BaseView();
  explicit BaseView(const ui::Rect& frame);

  ApplicationThemeDelegate* theme() const { return theme_; }
  std::shared_ptr<ui::ViewController> rootViewController;

 private:
  ApplicationThemeDelegate* theme_;
};

}  // namespace app
