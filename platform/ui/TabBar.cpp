/*
 * Lays out and draws a row of equal-width tab slots, and turns a press and release on one slot
 * into an onSelect call. setItems and the colour setters store state and ask for a redraw.
 * drawRect paints the bar, a one-device-pixel line at its top, and each item's image (or a rounded
 * square placeholder), title and badge. touchesBegan records which slot was pressed, and
 * touchesEnded confirms it only if the touch is released inside that same slot.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Font.h"
#include "platform/ui/Painter.h"

namespace ui {

TabBar::TabBar() : View(Rect{0, 0, 320, kHeight}) { setAccessibilityIdentifier("TabBar"); }

void TabBar::setItems(std::vector<TabBarItem> items) {
  items_ = std::move(items);
  // A selection past the end of the new list falls back to the first slot.
  if (selected_ >= items_.size()) selected_ = 0;
  setNeedsDisplay();
}

void TabBar::setSelectedIndex(size_t index) {
  selected_ = index;
  setNeedsDisplay();
}

void TabBar::setTintColor(Color color) {
  tint_ = color;
  setNeedsDisplay();
}

void TabBar::setBarTintColor(Color color) {
  barTint_ = color;
  setNeedsDisplay();
}

Rect TabBar::rectForItem(size_t index) const {
  if (items_.empty()) return {};
  // Example: a 320-wide bar with 4 items gives 80-wide slots, so slot 2 starts at x 160.
  const double w = bounds().width() / static_cast<double>(items_.size());
  return {w * static_cast<double>(index), 0, w, bounds().height()};
}

void TabBar::drawRect(Painter& painter, const Rect& rect) {
  painter.fillRect(rect, barTint_);
  painter.fillRect({rect.x(), bounds().y(), rect.width(), painter.devicePixel()}, Color::white(0.7));
  const Font font = Font::system(10);
  for (size_t i = 0; i < items_.size(); ++i) {
    const Rect slot = rectForItem(i);
    const bool selected = i == selected_;
    const auto& item = items_[i];
    const Color color = selected ? tint_ : Color::white(0.57);
    // A selected item uses its selected image when it has one. Images draw at 0.6 opacity only for
    // unselected items that have no selected image.
    auto image = selected && item.selectedImage ? item.selectedImage : item.image;
    if (image) {
      Size s = image->size();
      painter.drawImage(*image, {slot.midX() - s.width / 2, slot.y() + 5 + (30 - s.height) / 2, s.width, s.height},
                        selected || item.selectedImage ? 1.0 : 0.6);
    } else {
      painter.strokeRoundedRect({slot.midX() - 12, slot.y() + 7, 24, 24}, 5, color, 1.5);
    }
    painter.drawTextLine(item.title, {slot.x(), slot.y() + 35, slot.width(), 12}, font, color, TextAlignment::Center);
    if (!item.badgeValue.empty()) {
      const Rect badge{slot.midX() + 6, slot.y() + 2, 18, 18};
      painter.fillEllipse(badge, Color::rgb(255, 59, 48));
      painter.drawTextLine(item.badgeValue, badge.offsetBy(0, 2), Font::system(12), Color::white(), TextAlignment::Center);
    }
  }
}

Color TabBar::contentColorAt(Point) const { return barTint_; }

void TabBar::touchesBegan(const Touch& touch) {
  const Point p = touch.locationIn(this);
  // The last slot that contains the point wins. A touch outside every slot leaves -1, so the
  // release does nothing.
  pressed_ = -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (rectForItem(i).contains(p)) pressed_ = static_cast<long>(i);
}

void TabBar::touchesEnded(const Touch& touch) {
  const Point p = touch.locationIn(this);
  if (pressed_ >= 0 && rectForItem(static_cast<size_t>(pressed_)).contains(p) && onSelect)
    onSelect(static_cast<size_t>(pressed_));
  pressed_ = -1;
}

}  // namespace ui
