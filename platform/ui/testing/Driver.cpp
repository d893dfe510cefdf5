/*
 * Drives a Window from tests by sending synthetic mouse, key and wheel events to its Qt widgets
 * and pumping Qt's event loop and the main queue until nothing is left to run. Most actions settle
 * the queue before and after, so that events land on laid-out views and tests see their effects.
 * Taps go to the window widget, which hit-tests the views, and typing goes to the focused editor's
 * native widget, one grapheme cluster per key event. Snapshots write PNGs to a snapshot folder,
 * and PaintWatch counts paint events through an application-wide event filter.
 */
#include "platform/ui/testing/Driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <chrono>
#include <cmath>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/LineEdit.h"
#include "platform/ui/detail/PlainEdit.h"
#include <QPlainTextEdit>
#include "platform/ui/detail/ViewWidget.h"
#include "platform/ui/detail/WindowWidget.h"

namespace ui::testing {

namespace {
void sendMouse(QWidget* w, QEvent::Type type, Point p, Qt::MouseButtons buttons) {
  const QPointF local(p.x, p.y);
  // The causing button is always the left one, while `buttons` is the state after the event, so
  // release passes none held.
  QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

Driver::Driver() : window_(&Application::shared()->window()) {}
Driver::Driver(Window& window) : window_(&window) {}

bool Driver::isShowing(const View& view) {
  // A view that is hidden or nearly transparent anywhere up the superview chain is not showing,
  // and a view outside any window never is.
  for (const View* v = &view; v; v = v->superview())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return view.window() != nullptr;
}

void Driver::press(Point p) { sendMouse(window_->widget(), QEvent::MouseButtonPress, p, Qt::LeftButton); }
void Driver::move(Point p) { sendMouse(window_->widget(), QEvent::MouseMove, p, Qt::LeftButton); }
void Driver::release(Point p) { sendMouse(window_->widget(), QEvent::MouseButtonRelease, p, Qt::NoButton); }

void Driver::tapAt(Point p) {
  runUntilIdle();
  press(p);
  release(p);
  runUntilIdle();
}

void Driver::tap(const View& view) {
  runUntilIdle();
  // Taps the centre of the part of the view inside the window; a view wholly outside is logged and
  // tapped at its own centre anyway.
  Rect r = view.convertRect(view.bounds(), nullptr).intersection(window_->bounds());
  if (r.isEmpty()) {
    platform::log("Driver: tap on a view outside the window");
    r = view.convertRect(view.bounds(), nullptr);
  }
  tapAt(r.center());
}

bool Driver::tapRow(TableView& table, IndexPath indexPath) {
  runUntilIdle();
  // Out-of-range paths return false before any scrolling; the row is scrolled into view without
  // animation so that its cell exists.
  if (indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= table.numberOfRows(indexPath.section)) return false;
  table.scrollToRow(indexPath, TableViewScrollPosition::None, false);
  runUntilIdle();
  auto* cell = table.cellForRow(indexPath);
  if (!cell) return false;
  tap(*cell);
  return true;
}

bool Driver::tapItem(CollectionView& collection, IndexPath indexPath) {
  runUntilIdle();
  if (indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= collection.numberOfItems(indexPath.section))
    return false;
  collection.scrollToItem(indexPath, ScrollPositionNone, false);
  runUntilIdle();
  auto* cell = collection.cellForItem(indexPath);
  if (!cell) return false;
  tap(*cell);
  return true;
}

void Driver::swipe(const View& view, double dx, double dy, int steps) {
  runUntilIdle();
  const Point start = view.convertRect(view.bounds(), nullptr).center();
  press(start);
  // Moves in even steps and settles the queue after each: with dx 100 and four steps the pointer
  // reaches 25, 50, 75 and 100 before the release at 100. A step count of zero or less sends no
  // moves.
  for (int i = 1; i <= steps; ++i) {
    const double f = static_cast<double>(i) / steps;
    move({start.x + dx * f, start.y + dy * f});
    runUntilIdle();
  }
  release({start.x + dx, start.y + dy});
  runUntilIdle();
}

AlertView* Driver::visibleAlert() const { return window_->visibleAlertView(); }

bool Driver::tapAlertButton(int index) {
  runUntilIdle();
  auto* alert = visibleAlert();
  if (!alert) return false;
  auto* button = alert->buttonAtIndex(index);
  if (!button) return false;
  tap(*button);
  return true;
}

void Driver::sendKey(void* nativeWidget, int key, const std::string& text) {
  auto* target = static_cast<QWidget*>(nativeWidget);
  const QString t = QString::fromStdString(text);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
  QApplication::sendEvent(target, &release);
}

void Driver::type(TextField& field, std::string_view text) {
  if (!field.isEditing()) tap(field);
  // Keys go where the focus is: a field the tap did not focus takes nothing, as for a person.
  if (!field.isEditing()) {
    platform::log("Driver: the tap did not give the text field the focus; nothing typed");
    return;
  }
  // Each grapheme cluster becomes one key event, so an emoji sequence arrives whole and the
  // editor's check sees one insertion; "ab" gives starts 0 and 1 and two events.
  auto starts = clusterBoundaries(text);
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    sendKey(static_cast<QWidget*>(field.native()), 0, std::string(text.substr(starts[i], end - starts[i])));
  }
  runUntilIdle();
}

void Driver::type(TextView& view, std::string_view text) {
  if (!view.isEditing()) tap(view);
  if (!view.isEditing()) {
    platform::log("Driver: the tap did not give the text view the focus; nothing typed");
    return;
  }
  auto starts = clusterBoundaries(text);
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string piece(text.substr(starts[i], end - starts[i]));
    // A line break goes as Return with a carriage return, so the editor takes its Return path
    // rather than inserting text.
    if (piece == "\n") sendKey(static_cast<QWidget*>(view.native()), Qt::Key_Return, "\r");
    else sendKey(static_cast<QWidget*>(view.native()), 0, piece);
  }
  runUntilIdle();
}

void Driver::pressBackspace(TextField& field, int times) {
  for (int i = 0; i < times; ++i) sendKey(static_cast<QWidget*>(field.native()), Qt::Key_Backspace, {});
  runUntilIdle();
}

void Driver::pressReturn(TextField& field) {
  sendKey(static_cast<QWidget*>(field.native()), Qt::Key_Return, "\r");
  runUntilIdle();
}

void Driver::pressKey(Key key) {
  runUntilIdle();
  QWidget* target = window_->widget();
  // Keys go to the first responder's editor when it is a text field or text view, and to the
  // window widget otherwise.
  if (View* responder = window_->firstResponder()) {
    if (auto* field = dynamic_cast<TextField*>(responder)) target = field->native();
    else if (auto* text = dynamic_cast<TextView*>(responder)) target = text->native();
  }
  switch (key) {
    case Key::Return: sendKey(target, Qt::Key_Return, "\r"); break;
    case Key::Backspace: sendKey(target, Qt::Key_Backspace, {}); break;
    case Key::Tab: sendKey(target, Qt::Key_Tab, "\t"); break;
    case Key::Escape: sendKey(target, Qt::Key_Escape, "\x1b"); break;
  }
  runUntilIdle();
}

void Driver::wheel(Point p, double dx, double dy) {
  runUntilIdle();
  QWidget* w = window_->widget();
  const QPointF local(p.x, p.y);
  // The window reads a pixel delta as points the content moves back: hence the signs.
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(static_cast<int>(std::lround(-dx)), static_cast<int>(std::lround(-dy))),
                QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
  runUntilIdle();
}

void Driver::runUntilIdle() {
  auto& queue = platform::MainQueue::shared();
  // Each round flushes posted events, processes Qt's events, runs ready main-queue tasks, then
  // lays out. It returns only when a round ran no task and, after one more flush of Qt's events,
  // none is ready; after 1000 rounds it logs and gives up.
  for (int round = 0; round < 1000; ++round) {
    QApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
    const size_t ran = queue.runPending();
    window_->layoutIfNeeded();
    if (ran == 0 && !queue.hasReadyTasks()) {
      QApplication::sendPostedEvents();
      QApplication::processEvents(QEventLoop::AllEvents);
      if (!queue.hasReadyTasks()) return;
    }
  }
  platform::log("Driver: the main queue did not become idle");
}

void Driver::advance(double seconds) {
  auto clock = Application::shared() ? Application::shared()->manualClock() : nullptr;
  if (!clock) {
    platform::log("Driver: advance needs the manual clock of test mode");
    return;
  }
  auto& queue = platform::MainQueue::shared();
  runUntilIdle();
  double remaining = seconds;
  // Steps the manual clock to each delayed task in turn and settles the queue there, so tasks run
  // in order with the clock at their time. A negative wait, or one beyond what remains, advances
  // the rest at once: for 1 s with a task due in 0.3 s, the clock moves 0.3, the task runs, then
  // 0.7 follows.
  while (remaining > 0) {
    const double next = queue.secondsUntilNextDelayed();
    if (next < 0 || next > remaining) {
      clock->advance(remaining);
      break;
    }
    clock->advance(next);
    remaining -= next;
    runUntilIdle();
  }
  runUntilIdle();
}

bool Driver::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    runUntilIdle();
    // The predicate is checked after each settling, so even a zero timeout checks it once; between
    // checks Qt waits up to 5 ms for new events.
    if (predicate()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
}

void Driver::activate() {
  window_->activate();
  runUntilIdle();
}

std::filesystem::path Driver::snapshotDir() {
#ifdef KIVANO_SNAPSHOT_DIR
  std::filesystem::path dir = KIVANO_SNAPSHOT_DIR;
#else
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kivano-snapshots";
#endif
  // Creation errors are kept in ec and not acted on, so the path is returned either way.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::filesystem::path Driver::snapshot(const std::string& name) {
  runUntilIdle();
  auto path = snapshotDir() / (name + ".png");
  // The path is returned even when the window yields no image and nothing is written.
  if (auto image = window_->snapshot()) image->writePng(path.string());
  return path;
}

std::filesystem::path Driver::snapshot(View& view, const std::string& name) {
  runUntilIdle();
  auto path = snapshotDir() / (name + ".png");
  if (auto image = window_->snapshot(view)) image->writePng(path.string());
  return path;
}

class PaintWatch::Filter : public QObject {
 public:
  explicit Filter(QWidget* window) : window_(window) {}
  int paints = 0;
  const QWidget* view = nullptr;
  std::function<void()> painted;

  bool eventFilter(QObject* object, QEvent* event) override {
    // Sees every event of the application and counts paints of any widget in the watched window,
    // returning false so that each paint still happens.
    if (event->type() != QEvent::Paint || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->window() != window_) return false;
    ++paints;
    // The callback runs for the watched view's widget or any widget inside it.
    if (view && painted && (widget == view || view->isAncestorOf(widget))) painted();
    return false;
  }

 private:
  QWidget* window_;
};

PaintWatch::PaintWatch(Window& window) : filter_(std::make_unique<Filter>(window.widget())) {
  qApp->installEventFilter(filter_.get());
}
PaintWatch::~PaintWatch() { qApp->removeEventFilter(filter_.get()); }
int PaintWatch::paints() const { return filter_->paints; }
void PaintWatch::onPaintOf(const View& view, std::function<void()> painted) {
  // Replaces any earlier view and callback, so one watch follows one view.
  filter_->view = view.widget();
  filter_->painted = std::move(painted);
}

}  // namespace ui::testing
