#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui

namespace app {

class AdvertEditingCellDelegate;

// The buttons under a draft: finish it in the insertion form, or delete it. Built in code; main thread.
class DraftButtonsCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "DraftButtonsCell"; }

  explicit DraftButtonsCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void buildUI() override;
  void setUI() override;
  void layoutSubviews() override;
  void setDelegate(std::weak_ptr<AdvertEditingCellDelegate> delegate) { delegate_ = std::move(delegate); }

  ui::Button& btnFinish() const { return *btnFinish_; }
  ui::Button& btnDelete() const { return *btnDelete_; }

 private:
  void buttonClicked(ui::Button& sender);

  std::weak_ptr<AdvertEditingCellDelegate> delegate_;
  std::shared_ptr<ui::ImageView> backgroundImage_;
  std::shared_ptr<ui::Button> btnFinish_;
  std::shared_ptr<ui::Button> btnDelete_;
};

}  // namespace app
