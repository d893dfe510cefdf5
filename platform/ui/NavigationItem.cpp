/*
 * Setters of bar button items and navigation items store the new value, then call the change
 * handler if one is installed, so the bar showing the item can refresh. Triggering a button runs
 * its action only while it is enabled.
 */
#include "platform/ui/NavigationItem.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ImagePtr image, BarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

// A custom-view item keeps the default Plain style, starts enabled and has no action.
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::changed() {
  // With no handler installed, a change is only stored.
  if (changed_) changed_();
}
void BarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}
void BarButtonItem::setImage(ImagePtr image) {
  image_ = std::move(image);
  changed();
}
void BarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}
void BarButtonItem::trigger() {
  if (enabled_ && action_) action_(*this);
}

void NavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item) {
  // A null item leaves the left side empty; otherwise the list holds just this item, which
  // leftBarButtonItem then returns.
  left_.clear();
  if (item) left_.push_back(std::move(item));
  changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItemPtr> items) {
  left_ = std::move(items);
  changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item) {
  // Same rule as the left side: the whole right list is replaced.
  right_.clear();
  if (item) right_.push_back(std::move(item));
  changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItemPtr> items) {
  right_ = std::move(items);
  changed();
}
void NavigationItem::setBackBarButtonItem(BarButtonItemPtr item) {
  back_ = std::move(item);
  changed();
}
void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  changed();
}

}  // namespace ui
