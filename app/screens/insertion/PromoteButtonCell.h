#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
}  // namespace ui

namespace app {

// The promotion row of an own advert. The app carries out no promotion: the button shows its fixed
// placeholder title and leads nowhere. Built in code; main thread.
class PromoteButtonCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "PromoteButtonCell"; }

  explicit PromoteButtonCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void buildUI() override;
  void layoutSubviews() override;
  ui::Button& button() const { return *button_; }

 private:
  std::shared_ptr<ui::Button> button_;
};

}  // namespace app
