#pragma once

#include <memory>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Label;
}

namespace app {

class Menu;

// One row of the home screen: the menu's icon and title, and its hit count 10 points after the title.
class HomeCell : public BaseTableViewCell {
 public:
  explicit HomeCell(ApplicationThemeDelegate& theme, const std::string& reuseIdentifier = nameOfCell());
  static const char* nameOfCell() { return "HomeCell"; }
  static constexpr double kSubTitleGap = 10;

  void buildUI() override;
  // Icon (normal and highlighted), title and count of the row.
  void setMenu(const std::shared_ptr<Menu>& menu);
  void layoutSubviews() override;
  void updateSubTitlePosition();

  ui::Label* lblSubTitle() const { return lblSubTitle_.get(); }

 private:
  std::shared_ptr<ui::Label> lblSubTitle_;
};

}  // namespace app
