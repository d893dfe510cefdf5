#pragma once

#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace app {

// A link row (nib "ExternalLinkCell"): the standard text label in the link colour and the link mark.
class ExternalLinkCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "ExternalLinkCell"; }
  // (Re)registers the cell's nib, whose cells are made with that theme (it must outlive them).
  static void registerNib(ApplicationThemeDelegate& theme);

  explicit ExternalLinkCell(ApplicationThemeDelegate& theme);
  void awakeFromNib() override;
  // Laid out by its nib, nothing to build.
  void buildUI() override {}
  static double cellHeight() { return 44; }
  void setTitleForCell(const std::string& title);
};

}  // namespace app
