#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Label;
}

namespace app {

// A title with its value on one row (nib "KeyValueCell").
class KeyValueCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "KeyValueCell"; }
  // (Re)registers the cell's nib, whose cells are made with that theme (it must outlive them).
  static void registerNib(ApplicationThemeDelegate& theme);

  explicit KeyValueCell(ApplicationThemeDelegate& theme);
  void awakeFromNib() override;
  // Laid out by its nib, nothing to build.
  void buildUI() override {}
  static double cellHeight() { return 44; }
  void setTitle(const std::string& title, const std::string& value);
  void layoutSubviews() override;

  std::weak_ptr<ui::Label> lblTitle;
  std::weak_ptr<ui::Label> lblValue;

 private:
  std::shared_ptr<ui::Label> title_, value_;
};

}  // namespace app
