#pragma once

#include <functional>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

// The bar of tabs at the bottom: one equal-width slot per item with its image and title; the selected one
// in the tint colour.
class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  TabBar();

  void setItems(std::vector<TabBarItem> items);
  const std::vector<TabBarItem>& items() const { return items_; }
  size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(size_t index);
  Color tintColor() const { return tint_; }
  void setTintColor(Color color);
  void setBarTintColor(Color color);

  // The slot of an item, in the bar's coordinates.
  Rect rectForItem(size_t index) const;

  std::function<void(size_t index)> onSelect;

  void drawRect(Painter& painter, const Rect& rect) override;
  Color contentColorAt(Point point) const override;
  void touchesBegan(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesMoved(const Touch&) override {}
  void touchesCancelled(const Touch&) override {}

 private:
  std::vector<TabBarItem> items_;
  size_t selected_ = 0;
  Color tint_ = Color::rgb(0, 122, 255);
  Color barTint_ = Color::rgb(247, 247, 247);
  long pressed_ = -1;
};

}  // namespace ui
