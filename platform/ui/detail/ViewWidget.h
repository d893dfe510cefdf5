#pragma once

#include <QWidget>

namespace ui {
class View;
}

namespace ui::detail {

// The widget under a ui::View: paints through the view and runs its layout pass; mouse events go to the
// window widget, which hit-tests our views itself.
class ViewWidget : public QWidget {
 public:
  explicit ViewWidget(View* owner);
  View* owner() const { return owner_; }
  void detachOwner() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  View* owner_;
};

}  // namespace ui::detail
