#pragma once

#include <QWidget>

namespace ui {
class Window;
}

namespace ui::detail {

// The top-level widget of a ui::Window: receives all mouse input (view widgets are transparent to it).
class WindowWidget : public QWidget {
 public:
  explicit WindowWidget(Window* owner);
  void detachOwner() { owner_ = nullptr; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Window* owner_;
};

}  // namespace ui::detail
