#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class Label;
class TextView;
}  // namespace ui

namespace app {

// What an InsertionDescriptionCell tells its delegate about its text view (both optional).
class InsertionDescriptionDelegate {
 public:
  virtual ~InsertionDescriptionDelegate() = default;
  virtual void textViewDidChange(ui::TextView& textView) { (void)textView; }
  virtual void textViewDidEndEditing(ui::TextView& textView) { (void)textView; }
};

// The description row: the row's title in a label over a text view holding the value; every change
// goes into the row's value after the delegate heard of it.
class InsertionDescriptionCell : public BaseTableViewCell {
 public:
  static const char* nameOfCell() { return "InsertionDescriptionCell"; }

  explicit InsertionDescriptionCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override {}
  void setUI() override;
  void layoutSubviews() override;

  ui::Label& lblTitle() { return *lblTitle_; }
  ui::TextView& txtValue() { return *txtValue_; }
  // Held weakly: the form owns the table that owns this cell.
  std::weak_ptr<InsertionDescriptionDelegate> delegate;

  void textViewDidChange(ui::TextView& textView);

 private:
  std::shared_ptr<ui::Label> lblTitle_;
  std::shared_ptr<ui::TextView> txtValue_;
};

}  // namespace app
