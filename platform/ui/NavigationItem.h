#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar: a title or an image, or a custom view. The bar builds its button from it;
// changes show at once.
class BarButtonItem {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  BarButtonItem(std::string title, BarButtonItemStyle style = BarButtonItemStyle::Plain, Action action = {});
  BarButtonItem(ImagePtr image, BarButtonItemStyle style = BarButtonItemStyle::Plain, Action action = {});
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  BarButtonItemStyle style() const { return style_; }
  const std::shared_ptr<View>& customView() const { return customView_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  void setAction(Action action) { action_ = std::move(action); }
  bool hasAction() const { return static_cast<bool>(action_); }
  void trigger();

  // Set by the bar that shows the item.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed();
  std::string title_;
  ImagePtr image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::shared_ptr<View> customView_;
  bool enabled_ = true;
  int tag_ = 0;
  Action action_;
  std::function<void()> changed_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// What the navigation bar shows while its controller is on top: the title (or a title view), the left and
// right items, and the back item that the next controller's back button shows.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

  BarButtonItemPtr leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(BarButtonItemPtr item);
  const std::vector<BarButtonItemPtr>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<BarButtonItemPtr> items);
  BarButtonItemPtr rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(BarButtonItemPtr item);
  const std::vector<BarButtonItemPtr>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<BarButtonItemPtr> items);
  const BarButtonItemPtr& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(BarButtonItemPtr item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);

  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed() {
    if (changed_) changed_();
  }
  std::string title_;
  std::shared_ptr<View> titleView_;
  std::vector<BarButtonItemPtr> left_, right_;
  BarButtonItemPtr back_;
  bool hidesBackButton_ = false;
  std::function<void()> changed_;
};

// What a tab shows for its controller.
struct TabBarItem {
  std::string title;
  ImagePtr image;
  ImagePtr selectedImage;
  std::string badgeValue;
  int tag = 0;
};

}  // namespace ui
