// Scrolling through 10 000 rows of subtitle cells, one frame per iteration (move the offset, lay out the
// rows that come into view, paint the table), beside a plain Qt list view of the same 10 000 two-line rows
// scrolled by the same amount and painted the same way. Target: every frame under 16 ms, and memory flat
// (no growth with the rows scrolled: the same cells serve every row). Prints the figures. The ratio to
// the plain list comes from BM_ScrollSideBySide, which scrolls both a frame at a time in turn.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QWindow>
#include <QListWidget>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/kit/db/SideBySide.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/detail/ViewWidget.h"
#include "platform/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;
constexpr double kRowHeight = 44;
constexpr double kStep = 29;  // points per frame: a brisk flick
constexpr int kFrames = static_cast<int>(kRows * kRowHeight / kStep);

long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

struct Figures {
  std::vector<double> frames;
  long rssStart = 0, rssEnd = 0;
  size_t cellsStart = 0, cellsEnd = 0;
};
Figures ours, plain;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

class SubtitleRows : public ui::TableViewDataSource {
 public:
  int numberOfRows(ui::TableView&, int) override { return kRows; }
  ui::TableViewCellPtr cellForRow(ui::TableView& table, ui::IndexPath ip) override {
    auto cell = table.dequeueReusableCell("Subtitle");
    cell->textLabel()->setText("VW Golf 1.4 TSI Comfortline, Inserat " + std::to_string(ip.row + 1));
    cell->detailTextLabel()->setText("CHF " + std::to_string(5000 + ip.row * 7) + ".- · 8004 Zürich");
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
  }
};

void BM_ScrollSubtitleTable(benchmark::State& state) {
  auto& window = ui::Application::shared()->window();
  auto screen = std::make_shared<ui::ViewController>();
  window.setRootViewController(screen);
  window.show();
  SubtitleRows rows;
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 20, 320, 548}, ui::TableViewStyle::Plain);
  table->registerCell("Subtitle", [](const std::string& id) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, id);
  });
  table->setDataSource(&rows);
  screen->view()->addSubview(table);
  window.layoutIfNeeded();
  QApplication::sendPostedEvents();
  ours = {};
  int frame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    table->setContentOffset({0, std::min(frame * kStep, table->maximumContentOffset().y)});
    window.layoutIfNeeded();
    auto shot = window.snapshot(*table);
    benchmark::DoNotOptimize(shot);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    ours.frames.push_back(t);
    state.PauseTiming();
    QApplication::sendPostedEvents();
    if (frame == 100) {
      ours.rssStart = residentKb();
      ours.cellsStart = table->visibleCells().size() + table->queuedCellCount();
    }
    ++frame;
    state.ResumeTiming();
  }
  ours.rssEnd = residentKb();
  ours.cellsEnd = table->visibleCells().size() + table->queuedCellCount();
  state.counters["rows_scrolled"] = frame * kStep / kRowHeight;
  table->setDataSource(nullptr);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_ScrollSubtitleTable)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMillisecond);

void BM_PlainQtListScroll(benchmark::State& state) {
  QListWidget list;
  list.setFixedSize(320, 548);
  list.setUniformItemSizes(true);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (int r = 0; r < kRows; ++r) {
    auto* item = new QListWidgetItem(QStringLiteral("VW Golf 1.4 TSI Comfortline, Inserat %1\nCHF %2.- · 8004 Zürich")
                                         .arg(r + 1)
                                         .arg(5000 + r * 7),
                                     &list);
    item->setSizeHint(QSize(320, static_cast<int>(kRowHeight)));
  }
  list.show();
  QApplication::sendPostedEvents();
  plain = {};
  int frame = 0;
  auto* bar = list.verticalScrollBar();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bar->setValue(std::min(static_cast<int>(frame * kStep), bar->maximum()));
    QPixmap shot = list.grab();
    benchmark::DoNotOptimize(shot);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(t);
    plain.frames.push_back(t);
    state.PauseTiming();
    QApplication::sendPostedEvents();
    if (frame == 100) plain.rssStart = residentKb();
    ++frame;
    state.ResumeTiming();
  }
  plain.rssEnd = residentKb();
}
BENCHMARK(BM_PlainQtListScroll)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Counts the paint events each window's widgets receive and the area they cover, apart for the repaint on
// screen and for the grab (which paints the widgets again, into the picture).
class PaintCounter : public QObject {
 public:
  struct Tally {
    long events = 0;
    double area = 0;
  };
  Tally* current = nullptr;  // where paints go now; none between the steps

  bool eventFilter(QObject* object, QEvent* event) override {
    if (current && event->type() == QEvent::Paint && object->isWidgetType()) {
      ++current->events;
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) current->area += double(r.width()) * r.height();
    }
    return false;
  }
};

// The repaint a step posted, as the event loop makes it when the window's update timer fires: the posted
// events first (a scroll posts some), then the update request, which paints the dirty parts of the window
// into its backing store and flushes them. (Posted events alone paint nothing: the platform window asks
// for the update through a timer.)
void repaintOnScreen(QWidget& widget) {
  QApplication::sendPostedEvents();
  QEvent update(QEvent::UpdateRequest);
  QApplication::sendEvent(widget.window(), &update);
}

// Both lists in one loop, a frame of each in turn (each first in every other round), so both see the
// same moments of a shared machine. A frame: the scroll step, layout, the repaint on screen the step
// posted (delivered inside the side's own time) and the same grab of the list into an image. What a side
// left posted is delivered before the other side's frame, untimed.
void BM_ScrollSideBySide(benchmark::State& state) {
  auto& window = ui::Application::shared()->window();
  auto screen = std::make_shared<ui::ViewController>();
  window.setRootViewController(screen);
  window.show();
  SubtitleRows rows;
  auto table = std::make_shared<ui::TableView>(ui::Rect{0, 20, 320, 548}, ui::TableViewStyle::Plain);
  table->registerCell("Subtitle", [](const std::string& id) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, id);
  });
  table->setDataSource(&rows);
  screen->view()->addSubview(table);
  window.layoutIfNeeded();

  QListWidget list;
  list.setFixedSize(320, 548);
  list.setUniformItemSizes(true);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (int r = 0; r < kRows; ++r) {
    auto* item = new QListWidgetItem(QStringLiteral("VW Golf 1.4 TSI Comfortline, Inserat %1\nCHF %2.- · 8004 Zürich")
                                         .arg(r + 1)
                                         .arg(5000 + r * 7),
                                     &list);
    item->setSizeHint(QSize(320, static_cast<int>(kRowHeight)));
  }
  list.show();
  // Both windows exposed, as the app's loop finds its window before its first frame: the platform's
  // expose events come through the event loop, and a window not exposed paints nothing on screen.
  QApplication::processEvents();
  QApplication::sendPostedEvents();
  if (!table->widget()->window()->windowHandle()->isExposed() || !list.windowHandle()->isExposed()) {
    state.SkipWithError("a window was not exposed");
    return;
  }
  auto* bar = list.verticalScrollBar();

  PaintCounter paints;
  PaintCounter::Tally ourRepaint, ourGrab, plainRepaint, plainGrab;
  qApp->installEventFilter(&paints);
  std::vector<double> ourRepaintUs, ourGrabUs, plainRepaintUs, plainGrabUs;
  const auto microseconds = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  int ourFrame = 0, plainFrame = 0;
  auto deliver = [&paints] {
    paints.current = nullptr;
    QApplication::sendPostedEvents();
  };
  benchsupport::sideBySide(
      state, deliver,
      [&] {
        table->setContentOffset({0, std::min(ourFrame++ * kStep, table->maximumContentOffset().y)});
        window.layoutIfNeeded();
        const auto t0 = Clock::now();
        paints.current = &ourRepaint;
        repaintOnScreen(*table->widget());
        const auto t1 = Clock::now();
        paints.current = &ourGrab;
        QImage shot = table->widget()->grab().toImage();
        benchmark::DoNotOptimize(shot);
        ourRepaintUs.push_back(microseconds(t1 - t0));
        ourGrabUs.push_back(microseconds(Clock::now() - t1));
      },
      deliver,
      [&] {
        bar->setValue(std::min(static_cast<int>(plainFrame++ * kStep), bar->maximum()));
        const auto t0 = Clock::now();
        paints.current = &plainRepaint;
        repaintOnScreen(list);
        const auto t1 = Clock::now();
        paints.current = &plainGrab;
        QImage shot = list.grab().toImage();
        benchmark::DoNotOptimize(shot);
        plainRepaintUs.push_back(microseconds(t1 - t0));
        plainGrabUs.push_back(microseconds(Clock::now() - t1));
      });
  paints.current = nullptr;
  qApp->removeEventFilter(&paints);
  const double frames = std::max(1.0, static_cast<double>(state.iterations()));
  const double listArea = 320.0 * 548.0;
  state.counters["our_repaints_per_frame"] = ourRepaint.events / frames;
  state.counters["our_repainted_lists_per_frame"] = ourRepaint.area / listArea / frames;
  state.counters["our_grab_paints_per_frame"] = ourGrab.events / frames;
  state.counters["plain_repaints_per_frame"] = plainRepaint.events / frames;
  state.counters["plain_repainted_lists_per_frame"] = plainRepaint.area / listArea / frames;
  state.counters["plain_grab_paints_per_frame"] = plainGrab.events / frames;
  state.counters["our_repaint_us"] = benchsupport::median(ourRepaintUs);
  state.counters["our_grab_us"] = benchsupport::median(ourGrabUs);
  state.counters["plain_repaint_us"] = benchsupport::median(plainRepaintUs);
  state.counters["plain_grab_us"] = benchsupport::median(plainGrabUs);
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  state.counters["load"] = load[0];
  table->setDataSource(nullptr);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_ScrollSideBySide)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

// Printed when the program ends (after the other benchmarks' own summary).
struct Summary {
  ~Summary() {
    if (ours.frames.empty()) return;
    const double med = percentile(ours.frames, 0.5) * 1e3, p99 = percentile(ours.frames, 0.99) * 1e3;
    const double worst = percentile(ours.frames, 1.0) * 1e3;
    const auto slow = std::count_if(ours.frames.begin(), ours.frames.end(), [](double t) { return t >= 0.016; });
    std::printf("scrolling 10000 subtitle rows, %zu frames of %.0f points: median %.2f ms, p99 %.2f ms, worst %.2f ms, "
                "%ld frames at 16 ms or more (target: none)\n",
                ours.frames.size(), kStep, med, p99, worst, static_cast<long>(slow));
    std::printf("  memory: resident %+ld kB from frame 100 to the end; cells held %zu -> %zu (flat: no growth with rows)\n",
                ours.rssEnd - ours.rssStart, ours.cellsStart, ours.cellsEnd);
    if (!plain.frames.empty()) {
      const double qt = percentile(plain.frames, 0.5) * 1e3;
      const auto qtSlow = std::count_if(plain.frames.begin(), plain.frames.end(), [](double t) { return t >= 0.016; });
      std::printf("  plain Qt list view, same rows and steps: median %.2f ms, worst %.2f ms, %ld frames at 16 ms or more, "
                  "resident %+ld kB (the ratio: BM_ScrollSideBySide)\n",
                  qt, percentile(plain.frames, 1.0) * 1e3, static_cast<long>(qtSlow), plain.rssEnd - plain.rssStart);
    }
  }
} summary;

}  // namespace
