#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace app {

class ApplicationThemeDelegate;
class KivClearTextButton;
class KivFunctionButton;

class HeaderMoreListingsViewDelegate {
 public:
  virtual ~HeaderMoreListingsViewDelegate() = default;
  virtual void openSortView() {}
};

// The first header of a seller's list: a count, a second line, a categories link and a sort button on
// a group background. The seller's list sizes it as a thin spacer above its first page, so none of it
// shows there; its content is kept to the strip it is given. Main thread.
class HeaderMoreListingsView : public ui::CollectionReusableView {
 public:
  static const char* nameOfView() { return "HeaderMoreListingsView"; }

  HeaderMoreListingsView(ApplicationThemeDelegate& theme, bool isLowResolutionPad);
  ~HeaderMoreListingsView() override;

  void setDelegate(const std::shared_ptr<HeaderMoreListingsViewDelegate>& delegate) { delegate_ = delegate; }

  ui::Label& lblCount() { return *lblCount_; }
  ui::Label& lblSubtitle() { return *lblSubtitle_; }
  KivClearTextButton& btnCategories() { return *btnCategories_; }
  KivFunctionButton& btnSort() { return *btnSort_; }
  ui::ImageView& groupImageView() { return *groupImageView_; }
  void layoutSubviews() override;

 private:
  void openSortView();

  std::shared_ptr<ui::ImageView> groupImageView_;
  std::shared_ptr<ui::Label> lblCount_, lblSubtitle_;
  std::shared_ptr<KivClearTextButton> btnCategories_;
  std::shared_ptr<KivFunctionButton> btnSort_;
  std::weak_ptr<HeaderMoreListingsViewDelegate> delegate_;
  // The count sits a point lower on a tablet screen of scale 1.
  double countTop_ = 8;
};

}  // namespace app
