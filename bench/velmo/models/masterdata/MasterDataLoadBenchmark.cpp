// Loading the whole category tree with children and every attribute with its entries, as a screen
// does from a cold process (empty identity caches; database files in the page cache), beside the
// floor of the same work: raw sqlite3 statements prepared once, on one connection, in one read
// transaction. The model walk takes a connection per call, as the screens' calls do (from the
// manager's pool, whose master connections keep their read lease between calls); the second model
// walk runs on one connection. BM_CatalogueSideBySide (the master-data load) runs the model walk and
// the raw walk alternately and reports the ratio. Target: ratio <= 1.5.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/context/VLContext.h"

namespace {

using velmo::VLAttribute;
using velmo::VLAttributeEntry;
using velmo::VLCategory;

// Installs the built databases into a private temporary data folder once per process.
struct Installation {
  // Models find their database manager through the installed context, as in the app.
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  Installation() {
    velmo::VLContext::setCurrent(context);
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-masterdata-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
    masterPath = kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabasePath().string();
  }
  ~Installation() {
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    velmo::VLContext::setCurrent(nullptr);
  }
  std::filesystem::path dir;
  std::string masterPath;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

void dropCaches() {
  VLCategory::sharedCache().removeAllObjects();
  VLAttribute::sharedCache().removeAllObjects();
  VLAttributeEntry::sharedCache().removeAllObjects();
}

std::size_t loadTree(const std::vector<VLCategory::Ptr>& level) {
  std::size_t count = level.size();
  for (const auto& category : level) {
    benchmark::DoNotOptimize(category->name());
    count += loadTree(category->children());
  }
  return count;
}

std::size_t modelWalk();

void BM_ModelLoadCatalogue(benchmark::State& state) {
  if (installation().masterPath.empty()) {
    state.SkipWithError("no master database");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) rows = modelWalk();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ModelLoadCatalogue)->Unit(benchmark::kMicrosecond);

std::size_t loadTree(const std::vector<VLCategory::Ptr>& level, kit::DVDatabase& db) {
  std::size_t count = level.size();
  for (const auto& category : level) {
    benchmark::DoNotOptimize(category->name());
    count += loadTree(VLCategory::categoriesWithParentId(velmo::CategoryId(category->id()), db), db);
  }
  return count;
}

// The same walk through the records on one master-database connection.
void BM_ModelLoadCatalogueOneConnection(benchmark::State& state) {
  if (installation().masterPath.empty()) {
    state.SkipWithError("no master database");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    dropCaches();
    auto queue = VLCategory::dbQueue();
    // One read transaction: a consistent snapshot, and the file lock is taken once, not per statement.
    queue->inDeferredTransaction([&](kit::DVDatabase& db, bool&) {
      rows = loadTree(VLCategory::categoriesWithParentId(velmo::CategoryId(), db), db);
      for (const auto& attribute : VLAttribute::getAllInDb(db)) {
        rows += 1;
        for (const auto& entry : attribute->entries(db)) {
          benchmark::DoNotOptimize(entry->name());
          rows += 1;
        }
      }
    });
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ModelLoadCatalogueOneConnection)->Unit(benchmark::kMicrosecond);

struct RawReader {
  sqlite3* db = nullptr;
  sqlite3_stmt* roots = nullptr;
  sqlite3_stmt* children = nullptr;
  sqlite3_stmt* attributes = nullptr;
  sqlite3_stmt* entries = nullptr;

  explicit RawReader(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLCategories WHERE parentId IS NULL ORDER BY sortNumber ASC, nameDe ASC", -1,
                       &roots, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLCategories WHERE parentId = ? ORDER BY sortNumber ASC, nameDe ASC", -1,
                       &children, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLAttributes", -1, &attributes, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLAttributeEntries WHERE attributeId = ? ORDER BY sortOrder ASC", -1, &entries,
                       nullptr);
  }
  ~RawReader() {
    for (auto* statement : {roots, children, attributes, entries}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // Reads every column of each row, as the records do.
  static std::vector<int> readRows(sqlite3_stmt* statement, std::size_t& count) {
    std::vector<int> ids;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const int columns = sqlite3_column_count(statement);
      for (int i = 0; i < columns; ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_TEXT) {
          benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
        } else {
          benchmark::DoNotOptimize(sqlite3_column_int(statement, i));
        }
      }
      ids.push_back(sqlite3_column_int(statement, 0));
      ++count;
    }
    sqlite3_reset(statement);
    return ids;
  }

  void tree(const std::vector<int>& level, std::size_t& count) {
    for (int id : level) {
      sqlite3_bind_int(children, 1, id);
      tree(readRows(children, count), count);
    }
  }

  std::size_t walk(bool oneTransaction = true) {
    std::size_t rows = 0;
    if (oneTransaction) sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    tree(readRows(roots, rows), rows);
    for (int attributeId : readRows(attributes, rows)) {
      sqlite3_bind_int(entries, 1, attributeId);
      readRows(entries, rows);
    }
    if (oneTransaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return rows;
  }
};

std::size_t modelWalk() {
  dropCaches();
  std::size_t rows = loadTree(VLCategory::rootCategories());
  for (const auto& attribute : VLAttribute::getAll()) {
    rows += 1;
    for (const auto& entry : attribute->entries()) {
      benchmark::DoNotOptimize(entry->name());
      rows += 1;
    }
  }
  return rows;
}

void BM_RawLoadCatalogue(benchmark::State& state) {
  if (installation().masterPath.empty()) {
    state.SkipWithError("no master database");
    return;
  }
  RawReader reader(installation().masterPath);
  std::size_t rows = 0;
  for (auto _ : state) rows = reader.walk();
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawLoadCatalogue)->Unit(benchmark::kMicrosecond);

// The same raw walk with every statement in its own read transaction, as separate calls are.
void BM_RawLoadCatalogueStatementByStatement(benchmark::State& state) {
  if (installation().masterPath.empty()) {
    state.SkipWithError("no master database");
    return;
  }
  RawReader reader(installation().masterPath);
  std::size_t rows = 0;
  for (auto _ : state) rows = reader.walk(false);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawLoadCatalogueStatementByStatement)->Unit(benchmark::kMicrosecond);

void BM_CatalogueSideBySide(benchmark::State& state) {
  if (installation().masterPath.empty()) {
    state.SkipWithError("no master database");
    return;
  }
  RawReader reader(installation().masterPath);
  std::size_t modelRows = 0, rawRows = 0;
  benchsupport::sideBySide(
      state, [&] { modelRows = modelWalk(); }, [&] { rawRows = reader.walk(); });
  if (modelRows != rawRows) state.SkipWithError("the walks read different numbers of rows");
  state.counters["rows"] = static_cast<double>(rawRows);
}
BENCHMARK(BM_CatalogueSideBySide)->Unit(benchmark::kMicrosecond);

}  // namespace
