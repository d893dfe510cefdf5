#pragma once

#include <memory>
#include <string>

#include "app/shell/BaseTableViewCell.h"

namespace ui {
class TextField;
}

namespace app {

// A title and, right after the title's text, a text field (tag 1603) on a velmo::Pair row. A parenthesised
// part of the title ("(Optional)") is set in the regular font. The field starts disabled; its owner enables
// it for the rows that may be typed into. Every change goes into the row's value, so what was typed is held
// by the row even when the cell scrolls away or is reused.
class TextFieldCell : public BaseTableViewCell {
 public:
  static constexpr int kTextFieldTag = 1603;
  static constexpr const char* kParenthesisPattern = "\\([\\s\\S]+\\)";

  static const char* nameOfCell() { return "TextFieldCell"; }

  explicit TextFieldCell(ApplicationThemeDelegate& theme, std::string reuseIdentifier = nameOfCell());

  void awakeFromNib() override;
  void buildUI() override;
  void setUI() override;
  void layoutSubviews() override;
  void updatePositions();

  ui::TextField& txtValue() { return *txtValue_; }
  // A field that cannot be typed into also lets a tap through to its row.
  void setEditable(bool editable);

 private:
  std::shared_ptr<ui::TextField> txtValue_;
};

}  // namespace app
