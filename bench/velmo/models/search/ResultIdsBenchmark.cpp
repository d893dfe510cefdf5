// Reading a reply of 1000 result ids into a search and storing it, with 0, 5k, 20k and 50k ids held
// already, beside the floor of the same work done by hand: parsing the same bytes and, in one write
// transaction on a connection kept open, inserting the page's ids as one blob and writing the paging
// columns with prepared raw sqlite3 statements. Each side has its own connection to the same file with
// the same settings, puts back its starting state on that connection before each of its steps, and the
// two take turns going first. Targets: ratio <= 1.5 and flat over the ids held, for the median step and
// the whole run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/Paths.h"
#include "velmo/context/VLContext.h"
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
    // Models find their database manager through the installed context, as in the app.
    velmo::VLContext::setCurrent(context);
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  }
  ~Databases() {
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    velmo::VLContext::setCurrent(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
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
    // The settings of the manager's connections to the user database: WAL without syncs on commit,
    // the log kept across closes, and copied back by a commit only once it holds 1000 pages (the
    // manager's own mark for a file that is never left alone, as here; its thread may copy it back
    // sooner, between steps).
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 1048576; "
                 "PRAGMA wal_autocheckpoint = 1000",
                 nullptr, nullptr, nullptr);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE IF NOT EXISTS RawPages (searchId INTEGER NOT NULL, start INTEGER NOT NULL, ids BLOB, "
                 "PRIMARY KEY (searchId, start)); INSERT OR IGNORE INTO VLSearchParameters (id) VALUES (10)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO RawPages (searchId, start, ids) VALUES (?1, ?2, ?3)", -1, &insert,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE VLSearchParameters SET _totalCount = ?1, _resultStart = ?2 WHERE id = 10", -1,
                       &paging, nullptr);
  }
  // Back to `held` ids and no stored page, as the model's set-up does for its search.
  void rewind(int held) {
    const std::string sql = "BEGIN IMMEDIATE; DELETE FROM RawPages WHERE searchId = 10; "
                            "UPDATE VLSearchParameters SET _totalCount = 0, _resultStart = " +
                            std::to_string(held) + " WHERE id = 10; COMMIT";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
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
  bool ok = true;
  benchsupport::sideBySide(
      state,
      [&] {
        // Back to `held` stored ids, so every round stores the same page.
        search->setResultAdvertIds(heldIds);
        ok = search->insertOrUpdate() && ok;
      },
      [&] {
        const json reply = json::parse(bytes, nullptr, false);
        kit::DVOptionalError error;
        ok = search->deserializeForOperationNamed(velmo::VLSearchParameters::kGetAdvertDetailIdsOperation, 200, reply,
                                                  {}, nullptr, error, nullptr) &&
             ok;
      },
      [&] { raw.rewind(held); }, [&] { ok = raw.store(bytes, held) && ok; });
  if (!ok) state.SkipWithError("a store failed");
  // The manager's thread copies the log back while the file is left alone, here between steps.
  state.counters["log_checkpoints"] = static_cast<double>(kit::DVDatabaseManager::sharedDatabaseManager().logCheckpointCount());
  state.counters["held"] = held;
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
