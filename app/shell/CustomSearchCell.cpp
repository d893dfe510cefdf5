#include "app/shell/CustomSearchCell.h"

namespace app {

void CustomSearchCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  if (const auto& accessory = accessoryView()) {
    auto frame = accessory->frame();
    frame.origin.x += kAccessoryShift;
    accessory->setFrame(frame);
  }
}

}  // namespace app
