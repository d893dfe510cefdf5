#pragma once

#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace app {

// A title and value row with a disclosure indicator, fed with a velmo::Pair (title in the text label,
// the value, when it is a text, in the detail label). Made in code: construct with the reuse
// identifier, then awakeFromNib() once (SelectionCell::make does both).
class SelectionCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "SelectionCell"; }

  explicit SelectionCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  // Its labels are the cell's own; nothing to build.
  void buildUI() override {}
  void setUI() override;
};

}  // namespace app
