#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace app {

class ApplicationThemeDelegate;

// The base of the app's table cells: the theme it is made with, the value the cell shows, and the steps a
// subclass gives: buildUI (its subviews, for cells built in code; abstract, so a cell class cannot be
// made without it), setUI (fills them from the data) and a static cellHeight() of its own. Cells built in
// code call construct() once made, which runs buildUI; cells from a nib call awakeFromNib() instead.
// The screen that registers a cell class hands its theme to the factory (registerThemedCell). Main
// thread only.
class BaseTableViewCell : public ui::TableViewCell {
 public:
  explicit BaseTableViewCell(ApplicationThemeDelegate& theme,
                             ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                             std::string reuseIdentifier = {});

  // The class name: the screens' reuse identifier and nib name.
  static const char* nameOfCell() { return "BaseTableViewCell"; }

  // Runs buildUI (the code-built path).
  void construct();
  // What a nib-made cell does once its outlets are there (the nib path); nothing by default.
  virtual void awakeFromNib() {}
  virtual void buildUI() = 0;
  virtual void setUI() {}

  const std::any& data() const { return data_; }
  // Stores the value and refreshes the cell, also when the value is the one it holds.
  void setData(std::any data);

  // Never null.
  ApplicationThemeDelegate* theme() const { return theme_; }

 private:
  std::any data_;
  ApplicationThemeDelegate* theme_;
};

}  // namespace app
