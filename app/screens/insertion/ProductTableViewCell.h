#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace app {

// A promotion product's row (title, description, price, a check button). The app sells no products, so
// nothing creates it yet; its labels stay empty and the button does nothing. Built in code; main thread.
class ProductTableViewCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "ProductTableViewCell"; }

  explicit ProductTableViewCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void buildUI() override;
  void layoutSubviews() override;

  ui::Label& lblTitle() const { return *lblTitle_; }
  ui::Label& lblDescription() const { return *lblDescription_; }
  ui::Label& lblPrice() const { return *lblPrice_; }
  ui::Button& btnCheck() const { return *btnCheck_; }

 private:
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::Label> lblDescription_;
  std::shared_ptr<ui::Label> lblPrice_;
  std::shared_ptr<ui::Button> btnCheck_;
};

}  // namespace app
