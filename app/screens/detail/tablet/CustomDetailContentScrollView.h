#pragma once

#include "platform/ui/ScrollView.h"

namespace app {

class ApplicationThemeDelegate;

// The tablet advert page's content area: the list item background stretched under the header and the
// two columns. It does not scroll itself; the page's background scroll view moves it.
class CustomDetailContentScrollView : public ui::ScrollView {
 public:
  CustomDetailContentScrollView(const ui::Rect& frame, ApplicationThemeDelegate& theme);
  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ApplicationThemeDelegate& theme_;
};

}  // namespace app
