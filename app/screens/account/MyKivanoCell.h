#pragma once

#include <string>

#include "app/screens/common/SelectionCell.h"

namespace app {

// A row of the member-area menu: a selection row whose count reads in black.
class MyKivanoCell : public SelectionCell {
 public:
  static const char* nameOfCell() { return "MyKivanoCell"; }

  explicit MyKivanoCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell()) : SelectionCell(theme, std::move(reuseIdentifier)) {}
  void awakeFromNib() override;
};

}  // namespace app
