#pragma once

#include "platform/ui/View.h"

namespace app {

class ApplicationThemeDelegate;

// A promotion product's placeholder box: a name, seven feature rows, a price and its period, all fixed
// texts (the app sells no products). Nothing creates it yet. Draws itself; main thread.
class ProductInfoView : public ui::View {
 public:
  ProductInfoView(const ui::Rect& frame, ApplicationThemeDelegate& theme);

  // The height the drawing needs at a width.
  static double heightOfViewWithWidth(ApplicationThemeDelegate& theme, double width);

  void drawRect(ui::Painter& painter, const ui::Rect& rect) override;

 private:
  ApplicationThemeDelegate& theme_;
};

}  // namespace app
