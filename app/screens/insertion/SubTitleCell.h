#pragma once

#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace app {

// A title over a value on as many lines as it needs (a blank value shows an empty line), fed with a
// velmo::Pair. The row height that fits the value is the table's business.
class SubTitleCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "SubTitleCell"; }

  explicit SubTitleCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override {}
  void setUI() override;
};

}  // namespace app
