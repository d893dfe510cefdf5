#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

// The bar above a navigation stack: the top item's title (or title view), its left and right items, and a
// back button titled after the item below when the top item has no left item. The 44-point content sits
// below a top inset (the status strip when the bar is at the top of the window).
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  NavigationBar();

  void setItems(NavigationItem* top, NavigationItem* previous);
  NavigationItem* topItem() const { return top_; }
  void setTopInset(double inset);
  double topInset() const { return topInset_; }

  Color barTintColor() const { return barTint_; }
  void setBarTintColor(Color color);
  Color tintColor() const { return tint_; }
  void setTintColor(Color color);
  void setTitleFont(const Font& font);
  void setTitleColor(Color color);
  void setBackgroundImage(ImagePtr image);

  // The views shown now (tests look at them).
  Button* backButton() const { return back_.get(); }
  Label* titleLabel() const { return title_.get(); }
  const std::vector<std::shared_ptr<View>>& leftViews() const { return leftViews_; }
  const std::vector<std::shared_ptr<View>>& rightViews() const { return rightViews_; }

  std::function<void()> onBack;

  void layoutSubviews() override;
  void drawRect(Painter& painter, const Rect& rect) override;
  Color contentColorAt(Point point) const override;

 private:
  void rebuild();
  std::shared_ptr<View> viewFor(const BarButtonItemPtr& item);

  NavigationItem* top_ = nullptr;
  NavigationItem* previous_ = nullptr;
  double topInset_ = 0;
  Color barTint_ = Color::rgb(247, 247, 247);
  Color tint_ = Color::rgb(0, 122, 255);
  Font titleFont_ = Font::system(17, FontWeight::Medium);
  Color titleColor_ = Color::black();
  ImagePtr background_;
  std::shared_ptr<Button> back_;
  std::shared_ptr<Label> title_;
  std::shared_ptr<View> titleView_;
  std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
  std::vector<BarButtonItemPtr> shownItems_;
};

}  // namespace ui
