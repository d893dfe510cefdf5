// Reading a reply of 1000 result ids into a search and storing it, with 0, 5k, 20k and 50k ids held
// already, beside the floor of the same work done by hand: parsing the same bytes and, in one write
// transaction on a connection kept open, inserting the page's ids as one blob and writing the paging
// columns with prepared raw sqlite3 statements. Both run alternately in one loop and the benchmark
// reports the ratio per row. Targets: ratio <= 1.5 and flat over the ids held.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/Paths.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::int32_t kSearchId = 9;

std::string idReply() {
  json ids = json::array();
  for (int id = 0; id < 1000; ++id) ids.push_back(500000 + id * 7);
  return json{{"ObjectIds", ids}, {"TotalCount", 100000}}.dump();
}

// A private data folder with freshly installed databases, for the whole run.
struct Databases {
  Databases() {
    dir = fs::temp_directory_path() / ("kivano-bench-ids-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    platform::Paths::setDataDir(dir);
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  }
  ~Databases() {
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

Databases& databases() {
  static Databases shared;
  return shared;
}

// The raw floor: its own page table in the same file, statements prepared once.
struct RawStore {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* paging = nullptr;
  RawStore() {
    const std::string path = kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS RawPages (searchId INTEGER NOT NULL, start INTEGER NOT NULL, ids BLOB, "
                 "PRIMARY KEY (searchId, start)); INSERT OR IGNORE INTO VLSearchParameters (id) VALUES (10)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO RawPages (searchId, start, ids) VALUES (?1, ?2, ?3)", -1, &insert,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE VLSearchParameters SET _totalCount = ?1, _resultStart = ?2 WHERE id = 10", -1,
                       &paging, nullptr);
  }
  ~RawStore() {
    sqlite3_finalize(insert);
    sqlite3_finalize(paging);
    sqlite3_close(db);
  }
  bool store(const std::string& bytes, int held) {
    const json reply = json::parse(bytes, nullptr, false);
    std::vector<std::int32_t> ids;
    const auto& objectIds = reply["ObjectIds"];
    ids.reserve(objectIds.size());
    for (const auto& id : objectIds) ids.push_back(id.get<std::int32_t>());
    const std::string blob = json(ids).dump();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int(insert, 1, 10);
    sqlite3_bind_int(insert, 2, held);
    sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    sqlite3_bind_int(paging, 1, reply["TotalCount"].get<int>());
    sqlite3_bind_int(paging, 2, held + static_cast<int>(ids.size()));
    ok = sqlite3_step(paging) == SQLITE_DONE && ok;
    sqlite3_reset(paging);
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }
};

void BM_ResultIdPageSideBySide(benchmark::State& state) {
  databases();
  const auto held = static_cast<std::int32_t>(state.range(0));
  const std::string bytes = idReply();
  std::vector<std::int32_t> heldIds(static_cast<std::size_t>(held));
  for (std::int32_t i = 0; i < held; ++i) heldIds[static_cast<std::size_t>(i)] = 100000 + i;

  auto search = velmo::VLSearchParameters::getById(kSearchId);
  if (!search) {
    search = velmo::VLSearchParameters::create();
    search->setId(kSearchId);
  }
  RawStore raw;
  using Clock = std::chrono::steady_clock;
  std::vector<double> modelUs, rawUs;
  for (auto _ : state) {
    state.PauseTiming();
    // Back to `held` stored ids, so every round stores the same page.
    search->setResultAdvertIds(heldIds);
    if (!search->insertOrUpdate()) state.SkipWithError("the search could not be stored");
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const json reply = json::parse(bytes, nullptr, false);
    kit::DVOptionalError error;
    const bool ok = search->deserializeForOperationNamed(velmo::VLSearchParameters::kGetAdvertDetailIdsOperation, 200,
                                                         reply, {}, nullptr, error, nullptr);
    const auto t1 = Clock::now();
    const bool rawOk = raw.store(bytes, held);
    const auto t2 = Clock::now();
    if (!ok || !rawOk) state.SkipWithError("a store failed");
    modelUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    rawUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double m = benchsupport::median(modelUs), r = benchsupport::median(rawUs);
  state.counters["held"] = held;
  state.counters["subject_us"] = m;
  state.counters["raw_us"] = r;
  state.counters["ratio"] = r > 0 ? m / r : 0;
}
BENCHMARK(BM_ResultIdPageSideBySide)->Arg(0)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Paging through 50 pages of 1000 ids from nothing: linear in the ids, so the time per page stays flat.
void BM_PagingThrough50kIds(benchmark::State& state) {
  databases();
  const std::string bytes = idReply();
  auto search = velmo::VLSearchParameters::getById(kSearchId);
  if (!search) {
    search = velmo::VLSearchParameters::create();
    search->setId(kSearchId);
  }
  for (auto _ : state) {
    state.PauseTiming();
    search->rewind();
    state.ResumeTiming();
    for (int page = 0; page < 50; ++page) {
      const json reply = json::parse(bytes, nullptr, false);
      kit::DVOptionalError error;
      search->deserializeForOperationNamed(velmo::VLSearchParameters::kGetAdvertDetailIdsOperation, 200, reply, {},
                                           nullptr, error, nullptr);
    }
  }
  state.counters["per_page"] =
      benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PagingThrough50kIds)->Unit(benchmark::kMillisecond);

}  // namespace
