#pragma once

#include <memory>
#include <string>

#include "app/screens/common/SearchFormCell.h"
#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Button;
class Control;
class Label;
class View;
}  // namespace ui
namespace velmo {
class VLCategoryAttribute;
}

namespace app {

// Told which bound of a from/to row the user wants to choose.
class FromToTableViewCellDelegate {
 public:
  virtual ~FromToTableViewCellDelegate() = default;
  virtual void didSelectCategoryAttribute(const std::shared_ptr<velmo::VLCategoryAttribute>& row, bool isFrom) = 0;
};

// A numeric range chosen from a list of options: "<name> from" with the lower bound, "to" with the
// upper bound, each a button that opens the picker of its bound. Made through its nib. Main thread.
class FromToTableViewCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "FromToTableViewCell"; }
  // Registers the cell's nib (once).
  // (Re)registers the cell's nib, whose cells are made with that theme (it must outlive them).
  static void registerNib(ApplicationThemeDelegate& theme);
  explicit FromToTableViewCell(ApplicationThemeDelegate& theme);

  void setContext(SearchFormCellContext context) { context_ = std::move(context); }
  void setDelegate(std::weak_ptr<FromToTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
  void setCategoryAttribute(std::shared_ptr<velmo::VLCategoryAttribute> row);
  const std::shared_ptr<velmo::VLCategoryAttribute>& categoryAttribute() const { return row_; }

  void awakeFromNib() override;
  void buildUI() override {}
  void layoutSubviews() override;
  void touchButton(ui::Control& sender);

  // Outlets.
  ui::Label& lblTitle() const { return *lblTitle_; }
  ui::Label& lblToTitle() const { return *lblToTitle_; }
  ui::Label& lblFrom() const { return *lblFrom_; }
  ui::Label& lblTo() const { return *lblTo_; }
  ui::Button& btnFrom() const { return *btnFrom_; }
  ui::Button& btnTo() const { return *btnTo_; }

 private:
  SearchFormCellContext context_;
  std::weak_ptr<FromToTableViewCellDelegate> delegate_;
  std::shared_ptr<velmo::VLCategoryAttribute> row_;
  std::shared_ptr<ui::Label> lblTitle_, lblToTitle_, lblFrom_, lblTo_;
  std::shared_ptr<ui::View> lblDivider_;
  std::shared_ptr<ui::Button> btnFrom_, btnTo_;
};

}  // namespace app
