// What one step of a script costs the app's main thread on a settled screen: a tap by text, a wait until
// settled and a dump of the view tree, beside the screen's own work for the same
// tap (the driver taps the row's cell directly, as a test does, and the screen selects and lays out).
// The two alternate in one loop, each going first in every other round. Target: under 5 ms of CPU beyond
// the screen's own work. The screen: a tab bar over a navigation stack holding a 20-row table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "platform/ui/testing/ScriptRunner.h"

namespace {

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class TwentyRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int numberOfRows(ui::TableView&, int) override { return 20; }
  ui::TableViewCellPtr cellForRow(ui::TableView& table, ui::IndexPath ip) override {
    auto cell = table.dequeueReusableCell("Row");
    cell->textLabel()->setText("Zeile " + std::to_string(ip.row));
    return cell;
  }
  void didSelectRow(ui::TableView& table, ui::IndexPath ip) override { table.deselectRow(ip, false); }
};

class ListScreen : public ui::ViewController {
 public:
  explicit ListScreen(TwentyRows& rows) : rows_(rows) {}
  ~ListScreen() override {
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
  }
  void viewDidLoad() override {
    table = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    table->setAutoresizingMask(ui::FlexibleSize);
    table->registerCell("Row", [](const std::string& id) {
      return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, id);
    });
    table->setDataSource(&rows_);
    table->setDelegate(&rows_);
    view()->addSubview(table);
  }
  std::shared_ptr<ui::TableView> table;

 private:
  TwentyRows& rows_;
};

struct Bench {
  TwentyRows rows;
  std::shared_ptr<ListScreen> list;
  std::shared_ptr<ui::TabBarController> tabs;
  std::vector<ui::testing::ScriptStep> steps;
  std::ostringstream sink;
  std::vector<double> script, screen;

  Bench() {
    ui::Animator::setEnabled(false);
    list = std::make_shared<ListScreen>(rows);
    list->setTitle("Liste");
    auto nav = std::make_shared<ui::NavigationController>(list);
    auto other = std::make_shared<ui::ViewController>();
    other->setTitle("Andere");
    tabs = std::make_shared<ui::TabBarController>();
    tabs->setViewControllers({nav, other});
    auto& window = ui::Application::shared()->window();
    window.setRootViewController(tabs);
    window.show();
    std::string error;
    steps = *ui::testing::ScriptRunner::parse("tap Zeile 5\nwait\ndump\n", error);
    ui::testing::ScriptRunner::Options o;
    o.out = &sink;
    ui::testing::ScriptRunner(window, o).waitUntilSettled(5);
  }

  void runScript() {
    ui::testing::ScriptRunner::Options o;
    o.out = &sink;
    ui::testing::ScriptRunner runner(ui::Application::shared()->window(), o);
    const double start = threadCpuSeconds();
    if (!runner.run(steps)) std::fprintf(stderr, "script failed: %s\n", runner.failure().c_str());
    script.push_back(threadCpuSeconds() - start);
    sink.str({});
  }

  void runScreen() {
    ui::testing::Driver driver(ui::Application::shared()->window());
    const double start = threadCpuSeconds();
    driver.tapRow(*list->table, {0, 5});
    driver.runUntilIdle();
    screen.push_back(threadCpuSeconds() - start);
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::unique_ptr<Bench> bench;

void BM_ScriptStepSideBySide(benchmark::State& state) {
  if (!bench) bench = std::make_unique<Bench>();
  bool scriptFirst = true;
  for (auto _ : state) {
    if (scriptFirst) {
      bench->runScript();
      bench->runScreen();
    } else {
      bench->runScreen();
      bench->runScript();
    }
    scriptFirst = !scriptFirst;
  }
  const double s = median(bench->script), q = median(bench->screen);
  state.counters["script_cpu_ms"] = s * 1e3;
  state.counters["screen_cpu_ms"] = q * 1e3;
  state.counters["beyond_ms"] = (s - q) * 1e3;
}
BENCHMARK(BM_ScriptStepSideBySide)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
