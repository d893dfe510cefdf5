/*
 * Turns the detail label's text black after the base cell's setup.
 */
#include "app/screens/account/MyKivanoCell.h"

#include "platform/ui/Label.h"

namespace app {

void MyKivanoCell::awakeFromNib() {
  SelectionCell::awakeFromNib();
  detailTextLabel()->setTextColor(ui::Color::black());
}

}  // namespace app
