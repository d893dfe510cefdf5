#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ViewController;
}

namespace app {

class ApplicationThemeDelegate;

// The base of the app's own views: the theme they are made with and the controller that owns the view.
class BaseView : public ui::View {
 public:
  explicit BaseView(ApplicationThemeDelegate& theme, const ui::Rect& frame = {});

  // Never null.
  ApplicationThemeDelegate* theme() const { return theme_; }
  std::shared_ptr<ui::ViewController> rootViewController;

 private:
  ApplicationThemeDelegate* theme_;
};

}  // namespace app
