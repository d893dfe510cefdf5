#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui

namespace app {

class AdvertEditingCellDelegate;
class ApplicationThemeDelegate;

// The buttons under an own advert that is not a draft: edit, pause or activate (by the advert's state)
// and delete. Built in code; main thread.
class AdvertEditingButtonsCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "AdvertEditingButtonsCell"; }
  static constexpr double kButtonHeight = 29;

  explicit AdvertEditingButtonsCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void buildUI() override;
  void setUI() override;
  void layoutSubviews() override;

  // Stores the state and restyles the buttons.
  void setAdvertState(std::int32_t state);
  std::int32_t advertState() const { return advertState_; }
  void setDelegate(std::weak_ptr<AdvertEditingCellDelegate> delegate) { delegate_ = std::move(delegate); }

  // 2 x bigPadding + (n - 1) x smallPadding + 29 x n for n buttons.
  static double heightOFCell(ApplicationThemeDelegate& theme, std::size_t buttons);
  // Lays out buttons one under the other with the theme's paddings.
  static void layoutButtons(ApplicationThemeDelegate& theme, double width,
                            const std::vector<ui::Button*>& buttons);

  ui::Button& btnEdit() const { return *btnEdit_; }
  ui::Button& btnPause() const { return *btnPause_; }
  ui::Button& btnDelete() const { return *btnDelete_; }

 private:
  void buttonClicked(ui::Button& sender);

  std::int32_t advertState_ = 0;
  std::weak_ptr<AdvertEditingCellDelegate> delegate_;
  std::shared_ptr<ui::ImageView> backgroundImage_;
  std::shared_ptr<ui::Button> btnEdit_;
  std::shared_ptr<ui::Button> btnPause_;
  std::shared_ptr<ui::Button> btnDelete_;
};

}  // namespace app
