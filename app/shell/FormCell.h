#pragma once

#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace app {

// A row of a static form whose subviews belong to the controller: the cell only places them on each
// layout. Made without selection highlight.
class FormCell : public ui::TableViewCell {
 public:
  static std::shared_ptr<FormCell> make() {
    auto cell = std::make_shared<FormCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
  }

  std::function<void(const ui::Rect& bounds)> place;
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    if (place) place(contentView().bounds());
  }
};

}  // namespace app
