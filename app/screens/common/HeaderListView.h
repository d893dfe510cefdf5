#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;
class KivFunctionButton;

class HeaderListViewDelegate {
 public:
  virtual ~HeaderListViewDelegate() = default;
  virtual void deleteAllItems() {}
};

// The small header of a list of the member's own things (the favourites): a title over a framed group
// with the delete-all button. Main thread.
class HeaderListView : public ui::CollectionReusableView {
 public:
  static constexpr double kHeight = 103;
  static const char* nameOfView() { return "HeaderListView"; }

  explicit HeaderListView(ApplicationThemeDelegate& theme);
  ~HeaderListView() override;

  // The title, and the delete-all button styled as that function-button type.
  void setTitle(const std::string& title, std::int32_t buttonType);
  void setDelegate(const std::shared_ptr<HeaderListViewDelegate>& delegate) { delegate_ = delegate; }

  ui::Label& lblTitle() { return *lblTitle_; }
  KivFunctionButton& btnDeleteAll() { return *btnDeleteAll_; }
  void layoutSubviews() override;

 private:
  void deleteAllItems();

  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::ImageView> groupView_;
  std::shared_ptr<KivFunctionButton> btnDeleteAll_;
  std::weak_ptr<HeaderListViewDelegate> delegate_;
};

}  // namespace app
