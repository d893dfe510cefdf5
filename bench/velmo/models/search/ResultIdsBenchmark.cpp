// Reading a reply of 1000 result ids into a search and storing it, beside the floor of the same work
// done by hand: parsing the same bytes and writing one blob with a prepared raw sqlite3 statement on a
// connection kept open. Target: the search's reader within 2x of the raw baseline.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
  return json{{"ObjectIds", ids}, {"TotalCount", 2345}}.dump();
}

// A private data folder with freshly installed databases, for the whole run.
struct Databases {
  Databases() {
    dir = fs::temp_directory_path() / ("kivano-bench-ids-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    platform::paths::setDataDir(dir);
    DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
    // One connection stays open for the run, as the running app always has one somewhere: without it
    // every access would also pay for SQLite recreating and deleting the WAL files.
    keeper = DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  }
  ~Databases() {
    keeper.reset();
    DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::shared_ptr<DVDatabaseQueue> keeper;
};

Databases& databases() {
  static Databases shared;
  return shared;
}

void BM_SearchReadsAndStoresIdReply(benchmark::State& state) {
  databases();
  const std::string bytes = idReply();
  auto search = velmo::VLSearchParameters::getById(kSearchId);
  if (!search) {
    search = velmo::VLSearchParameters::create();
    search->setId(kSearchId);
  }
  if (!search->rewind()) {
    state.SkipWithError("the search could not be stored");
    return;
  }
  for (auto _ : state) {
    search->setResultAdvertIds(std::nullopt);
    const json reply = json::parse(bytes, nullptr, false);
    DVOptionalError error;
    const bool ok = search->deserializeForOperationNamed(velmo::VLSearchParameters::kGetAdvertDetailIdsOperation, 200,
                                                         reply, {}, nullptr, error, nullptr);
    if (!ok) state.SkipWithError("the reply was refused");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SearchReadsAndStoresIdReply)->Unit(benchmark::kMicrosecond);

// Where the difference goes: every access of the storage layer opens its own connection (and SQLite
// parses the schema for it). This is that cost alone, with nothing written.
void BM_OpenUserDatabaseConnection(benchmark::State& state) {
  databases();
  for (auto _ : state) {
    auto queue = DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    queue->inDatabase([](DVDatabase& db) { db.executeQuery("SELECT 1 FROM VLSearchParameters LIMIT 1"); });
  }
}
BENCHMARK(BM_OpenUserDatabaseConnection)->Unit(benchmark::kMicrosecond);

void BM_RawParseAndBlobWrite(benchmark::State& state) {
  auto& env = databases();
  const std::string bytes = idReply();
  sqlite3* db = nullptr;
  const std::string path = DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().string();
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the user database");
    sqlite3_close(db);
    return;
  }
  (void)env;
  sqlite3_exec(db, "INSERT OR IGNORE INTO VLSearchParameters (id) VALUES (9)", nullptr, nullptr, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "UPDATE VLSearchParameters SET resultAdvertIds = ?1, _totalCount = ?2, _resultStart = ?3 "
                     "WHERE id = ?4",
                     -1, &statement, nullptr);
  for (auto _ : state) {
    const json reply = json::parse(bytes, nullptr, false);
    std::vector<std::int32_t> ids;
    const auto& objectIds = reply["ObjectIds"];
    ids.reserve(objectIds.size());
    for (const auto& id : objectIds) ids.push_back(id.get<std::int32_t>());
    const std::string blob = json(ids).dump();
    sqlite3_bind_blob(statement, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, reply["TotalCount"].get<int>());
    sqlite3_bind_int(statement, 3, static_cast<int>(ids.size()));
    sqlite3_bind_int(statement, 4, kSearchId);
    if (sqlite3_step(statement) != SQLITE_DONE) state.SkipWithError("the update failed");
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RawParseAndBlobWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
