// Disk syncs, file opens and deletes that SQLite makes for one command of a short-lived process: the
// start-up every program runs (database set-up, schema check), the command's own work, and the end
// of the process (every connection closed). Counted through a pass-through VFS; the first start-up,
// which installs the databases, is left out. Targets: a read-only command makes no sync and creates
// or deletes no file; a search that stores a page of ids syncs only when its WAL is copied back.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/velmo/models/search/CountingVfs.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/context/VLContext.h"
#include "velmo/migration/VLDatabaseMigrationHelper.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace fs = std::filesystem;

namespace {

struct DataFolder {
  DataFolder() {
    benchsupport::CountingVfs::install();
    // Models find their database manager through the installed context, as in the app.
    velmo::VLContext::setCurrent(context);
    dir = fs::temp_directory_path() / ("kivano-bench-command-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    start();
    end();
  }
  ~DataFolder() {
    velmo::VLContext::setCurrent(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  static void start() {
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
    velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper().updateDatabaseSchemasIfNeeded();
  }
  // What the end of the process does to the databases: every connection is closed.
  static void end() {
    velmo::VLSearchParameters::sharedCache().removeAllObjects();
    velmo::VLCategory::sharedCache().removeAllObjects();
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
  }
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  fs::path dir;
};

DataFolder& folder() {
  static DataFolder shared;
  return shared;
}

void report(benchmark::State& state, const benchsupport::FileCounts& counts) {
  const double commands = static_cast<double>(state.iterations());
  state.counters["syncs_per_command"] = counts.syncs / commands;
  state.counters["opens_per_command"] = counts.opens / commands;
  state.counters["deletes_per_command"] = counts.deletes / commands;
}

void BM_ReadOnlyCommand(benchmark::State& state) {
  folder();
  auto& counts = benchsupport::CountingVfs::install();
  counts.clear();
  for (auto _ : state) {
    DataFolder::start();
    benchmark::DoNotOptimize(velmo::VLCategory::rootCategories());
    benchmark::DoNotOptimize(velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kDefaultListSearchId));
    DataFolder::end();
  }
  report(state, counts);
}
BENCHMARK(BM_ReadOnlyCommand)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SearchCommand(benchmark::State& state) {
  folder();
  nlohmann::json ids = nlohmann::json::array();
  for (int id = 0; id < 1000; ++id) ids.push_back(700000 + id);
  const nlohmann::json reply{{"ObjectIds", ids}, {"TotalCount", 5000}};
  auto& counts = benchsupport::CountingVfs::install();
  counts.clear();
  for (auto _ : state) {
    DataFolder::start();
    auto search = velmo::VLSearchParameters::getById(velmo::VLSearchParameters::kDefaultListSearchId);
    if (!search) {
      search = velmo::VLSearchParameters::create();
      search->setId(velmo::VLSearchParameters::kDefaultListSearchId);
    }
    search->rewind();
    kit::DVOptionalError error;
    search->deserializeForOperationNamed(velmo::VLSearchParameters::kGetAdvertDetailIdsOperation, 200, reply, {},
                                         nullptr, error, nullptr);
    search.reset();
    DataFolder::end();
  }
  report(state, counts);
}
BENCHMARK(BM_SearchCommand)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
