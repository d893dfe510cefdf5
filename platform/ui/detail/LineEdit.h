#pragma once

#include <QLineEdit>

namespace ui {
class TextField;
}

namespace ui::detail {

// The line editor inside a TextField: asks the field before every user edit.
class LineEdit : public QLineEdit {
 public:
  LineEdit(TextField* owner, QWidget* parent);
  void detachOwner() { owner_ = nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  TextField* owner_;
};

}  // namespace ui::detail
