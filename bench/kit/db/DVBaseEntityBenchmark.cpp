// Inserting and loading 10,000 rows through the active-record base, each beside the same work done
// with raw prepared sqlite3 statements. BM_InsertSideBySide runs both inserts alternately, each first
// in every other round, with the commit's disk sync (synchronous FULL, arg 1) and without it (OFF,
// arg 0), and reports the ratio of the median steps and of the whole runs.
// Targets: entity inserts within 1.3x of raw inserts; a cached getById under 100 ns.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVColumns.h"

namespace fs = std::filesystem;

namespace {

// Serves as both the number of rows written and the id range read back as 1..kRows; the reads
// depend on clear() resetting sqlite_sequence so that the ids start again at 1.
constexpr int kRows = 10000;
// AUTOINCREMENT is what makes SQLite keep the sqlite_sequence table, and clear() empties that
// table so each refill numbers the rows from 1.
constexpr const char* kSchema =
    "CREATE TABLE Entries (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB, dateModified REAL, historyId TEXT, "
    "hits INTEGER)";

// Declared like the app's records: the columns once, the record protocol made from them.
struct EntryFields {
  kit::DVBlob data;
  double dateModified = 0;
  std::string historyId;
  int hits = 0;
};

// A function-local static, built once on the first call and then shared by every Entry through
// columns().
const kit::DVColumns<EntryFields>& entryColumns() {
  static const kit::DVColumns<EntryFields> columns{{"data", &EntryFields::data},
                                                   {"dateModified", &EntryFields::dateModified},
                                                   {"historyId", &EntryFields::historyId},
                                                   {"hits", &EntryFields::hits}};
  return columns;
}

// fields() and setFields() take the base's fieldsMutex. The fixture and the raw benchmarks read
// and write fields_ directly on the one benchmark thread, so both sides bind identical values.
class Entry : public kit::DVEntity<Entry> {
 public:
  static std::string tableName() { return "Entries"; }
  static const kit::DVColumns<EntryFields>& columns() { return entryColumns(); }
  EntryFields fields() const {
    std::lock_guard lock(fieldsMutex());
    return fields_;
  }
  void setFields(EntryFields fields) {
    std::lock_guard lock(fieldsMutex());
    fields_ = std::move(fields);
  }

  EntryFields fields_;
};

struct Fixture {
  Fixture() {
    // A random suffix gives each Fixture its own directory and database file, so the benchmarks in
    // one process never share rows.
    dir = fs::temp_directory_path() / ("kivano-bench-db-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    db = std::make_unique<kit::DVDatabase>(dir / "bench.sqlite");
    db->open();
    db->executeUpdate(kSchema);
    for (int i = 0; i < kRows; ++i) {
      auto e = std::make_shared<Entry>();
      // For example, i = 12 gives a data blob of five bytes with '2' as the digit, dateModified
      // 1700000012.0, historyId ending in "_5" (12 % 7), and hits 12.
      e->fields_.data = kit::DVBlob{'"', 'q', '=', static_cast<std::uint8_t>('0' + i % 10), '"'};
      e->fields_.dateModified = 1700000000.0 + i;
      e->fields_.historyId = "advertsearchhistory_" + std::to_string(i % 7);
      e->fields_.hits = i;
      entries.push_back(std::move(e));
    }
  }
  // The connection is released before the directory is removed, so the database file is closed
  // when it is deleted.
  ~Fixture() {
    db.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The steps run in this order: drop the rows, restart the id counter, empty the shared cache so
  // no object for a deleted row outlives it, and clear each entry's from-db mark before the next
  // pass.
  void clear() {
    db->executeUpdate("DELETE FROM Entries");
    db->executeUpdate("DELETE FROM sqlite_sequence");
    Entry::sharedCache().removeAllObjects();
    for (auto& e : entries) e->setIsFromDb(false);
  }
  // All kRows inserts run in one transaction and give ids 1..kRows, which the read benchmarks rely
  // on.
  void fill() {
    clear();
    db->beginTransaction();
    for (auto& e : entries) e->insertOrUpdateInDb(*db);
    db->commit();
  }

  fs::path dir;
  std::unique_ptr<kit::DVDatabase> db;
  std::vector<std::shared_ptr<Entry>> entries;
};

void BM_EntityInsert(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    // The reset runs untimed, so each timed pass is only the transaction of kRows inserts.
    state.PauseTiming();
    f.clear();
    state.ResumeTiming();
    f.db->beginTransaction();
    for (auto& e : f.entries) e->insertOrUpdateInDb(*f.db);
    f.db->commit();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EntityInsert)->Unit(benchmark::kMillisecond);

void BM_RawInsert(benchmark::State& state) {
  Fixture f;
  sqlite3* db = f.db->sqliteHandle();
  for (auto _ : state) {
    state.PauseTiming();
    f.clear();
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared once per pass and reused for every row through sqlite3_reset.
    sqlite3_prepare_v2(db, "INSERT INTO Entries (data, dateModified, historyId, hits) VALUES (?, ?, ?, ?)", -1, &stmt,
                       nullptr);
    for (auto& e : f.entries) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the binding does not depend
      // on the entry's buffer after the call.
      sqlite3_bind_blob(stmt, 1, e->fields_.data.data(), static_cast<int>(e->fields_.data.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(stmt, 2, e->fields_.dateModified);
      sqlite3_bind_text(stmt, 3, e->fields_.historyId.c_str(), static_cast<int>(e->fields_.historyId.size()),
                        SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 4, e->fields_.hits);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
      // Reading the new rowid keeps the per-row id lookup inside the measured work.
      benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);

// Does the same work as BM_RawInsert's timed body, as one callable for the side-by-side baseline.
void rawInsertAll(Fixture& f) {
  sqlite3* db = f.db->sqliteHandle();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Entries (data, dateModified, historyId, hits) VALUES (?, ?, ?, ?)", -1, &stmt,
                     nullptr);
  for (auto& e : f.entries) {
    sqlite3_bind_blob(stmt, 1, e->fields_.data.data(), static_cast<int>(e->fields_.data.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 2, e->fields_.dateModified);
    sqlite3_bind_text(stmt, 3, e->fields_.historyId.c_str(), static_cast<int>(e->fields_.historyId.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 4, e->fields_.hits);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_InsertSideBySide(benchmark::State& state) {
  Fixture f;
  f.db->executeUpdate(state.range(0) ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = OFF");
  // One connection, so one set of settings; each side starts from an emptied table.
  auto empty = [&f] { f.clear(); };
  benchsupport::sideBySide(
      state, empty,
      [&f] {
        f.db->beginTransaction();
        for (auto& e : f.entries) e->insertOrUpdateInDb(*f.db);
        f.db->commit();
      },
      empty, [&f] { rawInsertAll(f); });
  // Records the argument in the output so the two runs can be told apart.
  state.counters["sync"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_InsertSideBySide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EntityGetByIdCold(benchmark::State& state) {
  Fixture f;
  f.fill();
  for (auto _ : state) {
    state.PauseTiming();
    // The cache is emptied untimed on every pass, so each getById below starts without a cached
    // object.
    Entry::sharedCache().removeAllObjects();
    state.ResumeTiming();
    // Passing the database lets a lookup that misses the cache read the row. Ids 1..kRows exist
    // because fill() restarted the sequence.
    for (int id = 1; id <= kRows; ++id) benchmark::DoNotOptimize(Entry::getById(id, *f.db));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EntityGetByIdCold)->Unit(benchmark::kMillisecond);

void BM_RawSelectById(benchmark::State& state) {
  Fixture f;
  f.fill();
  sqlite3* db = f.db->sqliteHandle();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    // SELECT * returns the schema's column order: 0 id, 1 data, 2 dateModified, 3 historyId, 4
    // hits. The indexes below follow that order.
    sqlite3_prepare_v2(db, "SELECT * FROM Entries WHERE id = ?", -1, &stmt, nullptr);
    for (int id = 1; id <= kRows; ++id) {
      sqlite3_bind_int(stmt, 1, id);
      if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 1));
        // Each row's data, historyId, dateModified and hits are read out, as the entity side
        // builds them.
        kit::DVBlob data(bytes, bytes + sqlite3_column_bytes(stmt, 1));
        std::string historyId(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(historyId);
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 2));
        benchmark::DoNotOptimize(sqlite3_column_int(stmt, 4));
      }
      sqlite3_reset(stmt);
    }
    // The statement is prepared and finalized within each pass.
    sqlite3_finalize(stmt);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawSelectById)->Unit(benchmark::kMillisecond);

// One lookup per iteration: the figure is the time of a single cached getById.
void BM_EntityGetByIdCached(benchmark::State& state) {
  Fixture f;
  f.fill();
  // id cycles through 1..kRows. Starting at 0 the first lookup is 1, and after kRows it wraps to
  // kRows % kRows + 1 = 1.
  int id = 0;
  for (auto _ : state) {
    id = id % kRows + 1;
    // The single-argument form is given no database, so it runs after fill() has stored every row.
    benchmark::DoNotOptimize(Entry::getById(id));
  }
}
BENCHMARK(BM_EntityGetByIdCached);

}  // namespace
