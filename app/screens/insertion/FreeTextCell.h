#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class TextField;
}

namespace app {

// What a FreeTextCell tells its delegate about its field (both optional).
class FreeTextCellDelegate {
 public:
  virtual ~FreeTextCellDelegate() = default;
  virtual void textFieldDidChange(ui::TextField& field) { (void)field; }
  virtual void textFieldDidEndEditing(ui::TextField& field) { (void)field; }
};

// One text field on a velmo::Pair row: the title as placeholder, the value as text; every change goes
// into the row's value (so the text survives reuse and reloads) after the delegate heard of it.
class FreeTextCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "FreeTextCell"; }

  explicit FreeTextCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override {}
  void setUI() override;
  void layoutSubviews() override;

  ui::TextField& txtValue() { return *txtValue_; }
  // Held weakly: the form owns the table that owns this cell.
  std::weak_ptr<FreeTextCellDelegate> delegate;

  void textFieldDidChange(ui::TextField& field);

 private:
  std::shared_ptr<ui::TextField> txtValue_;
};

}  // namespace app
