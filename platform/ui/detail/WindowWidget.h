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

  // Repaints held back (see Window::holdPainting): while `paintHolds` > 0 the update requests are kept
  // waiting; the last release sends one on.
  int paintHolds = 0;
  bool updateWaiting = false;
  void releasePaintHold();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Window* owner_;
};

}  // namespace ui::detail
