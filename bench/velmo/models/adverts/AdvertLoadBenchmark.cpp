// Loading the 20 adverts of one page by id with their pictures, seller, contact address and attribute
// values, as the list and the detail screen do from cold identity caches, beside a baseline that reads
// the same rows with raw sqlite3 statements on one connection. The ratio model/raw is printed at exit.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"
#include "velmo/context/VLContext.h"

namespace {

using namespace velmo;
// advertIds builds ids 1000 to 1019 from this count, and the printed ratio line assumes 20.
constexpr int kAdverts = 20;

// Timing keeps the wall time and step count of one side, taken inside the timed loops, so the
// ratio compares mean seconds per step whatever iteration count the library chose. perRun gives 0
// before any run instead of dividing by zero.
struct Timing {
  double seconds = 0;
  std::int64_t runs = 0;
  double perRun() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
// These are globals, not benchmark counters, because the ratio needs both sides' totals after
// every benchmark has ended.
Timing gModel, gRaw;

// Printed when the program ends, after every benchmark ran.
struct RatioPrinter {
  // Prints only when both sides ran; a benchmark skipped by a filter or by SkipWithError leaves
  // runs at 0. For example, 300 µs per model step over 150 µs per raw step prints 2.00.
  ~RatioPrinter() {
    if (gModel.runs && gRaw.runs) {
      std::printf("\nratio model/raw (20 adverts with pictures, seller, address, values): %.2f (target <= 2)\n",
                  gModel.perRun() / gRaw.perRun());
    }
  }
} gRatioPrinter;

std::vector<std::int32_t> advertIds() {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < kAdverts; ++i) ids.push_back(1000 + i);
  return ids;
}

// Empties the identity caches of all five model types, so each timed model load starts cold and
// reads the database, as the raw side does on every step.
void dropCaches() {
  VLAdvertDetail::sharedCache().removeAllObjects();
  VLAdvertDetailAttribute::sharedCache().removeAllObjects();
  VLPicture::sharedCache().removeAllObjects();
  VLUser::sharedCache().removeAllObjects();
  VLAddress::sharedCache().removeAllObjects();
}

// The built databases in a private data folder, with 20 stored adverts: 2 pictures in 3 sizes, a
// seller (shared by pairs), an address and 4 attribute values each.
struct Installation {
  // Models find their database manager through the installed context, as in the app.
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  // The context is installed and the data folder and preferences are set before the database
  // manager sets up, so the models and the manager work in this private folder.
  Installation() {
    velmo::VLContext::setCurrent(context);
    // The process id keeps two benchmark runs at the same time from sharing one folder.
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-adverts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
    userPath = kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().string();
    auto queue = VLAdvertDetail::dbQueue();
    // With no queue, the constructor returns without inserting any rows.
    if (!queue) return;
    // All 20 adverts and their related rows are written in one transaction.
    queue->inTransaction([](kit::DVDatabase& db, bool&) {
      for (auto advertId : advertIds()) {
        auto seller = VLUser::create();
        // Seller id is 500 + advertId / 2, so adverts 1000 and 1001 both get 1000, and 1002 and
        // 1003 get 1001: 10 sellers for 20 adverts.
        seller->setId(500 + advertId / 2);
        seller->setFields({.language = "de", .lastLogin = kit::DVDate{}, .registeredSince = kit::DVDate{},
                           .roles = "member,smsValidated", .username = "seller"});
        // Only the first advert of a pair inserts the seller; the second finds it already stored.
        if (VLUser::getById(seller->id(), db) == nullptr) seller->insertOrUpdateInDb(db);
        auto address = VLAddress::create();
        address->setFields({.city = "Zürich", .countryCode = "ch", .gender = 2, .firstname = "Anna",
                            .lastname = "Muster", .phoneMobile = "079", .phonePrivate = "044", .street = "Seestrasse 1",
                            .zip = "8001", .longitude = 8.54, .latitude = 47.37});
        // The advert takes address->id() after this insert as its addressId.
        address->insertOrUpdateInDb(db);
        auto advert = VLAdvertDetail::create();
        advert->setId(advertId);
        VLAdvertDetail::Fields f;
        f.addressId = address->id();
        f.title = "Helle Wohnung am See";
        f.description = std::string(400, 'x');
        f.userId = seller->id();
        f.categoryId = 11;
        f.price = 1850;
        f.productIds = std::vector<std::int32_t>{1, 4};
        f.advertDetailLinks = std::map<std::string, std::string>{{"de", "http://x/de"}, {"fr", "http://x/fr"}};
        f.posted = kit::DVDate{};
        advert->setFields(f);
        advert->insertOrUpdateInDb(db);
        for (int sort = 1; sort <= 2; ++sort) {
          for (int size = 1; size <= 3; ++size) {
            // Two pictures in three sizes give six rows per advert. pictureId is advertId*10+sort,
            // for example 10001 and 10002 for advert 1000, and the three sizes of one picture
            // share it.
            VLPicture::create({.size = size, .pictureId = advertId * 10 + sort, .sortOrder = sort,
                               .filePath = "http://127.0.0.1/img/" + std::to_string(advertId) + ".jpg",
                               .advertDetailId = advertId})
                ->insertOrUpdateInDb(db);
          }
        }
        // Four attribute values per advert, each with both text and number set.
        for (int attributeId : {207, 1, 183, 302}) {
          auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(advertId, attributeId);
          value->setInputText("x");
          value->setInputNumber(1850);
          value->insertOrUpdateInDb(db);
        }
      }
    });
    // Clears the objects created while installing, so they do not warm the caches for the first
    // timed step.
    dropCaches();
  }
  // As a function-local static, this runs at exit. The manager is reset before the folder that
  // holds its databases is removed, and the context is uninstalled last.
  ~Installation() {
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    velmo::VLContext::setCurrent(nullptr);
  }
  std::filesystem::path dir;
  // An empty userPath makes both benchmarks skip.
  std::string userPath;
};

// Built on first use, so only when a benchmark runs. Both benchmarks share it and read the same
// file.
Installation& installation() {
  static Installation instance;
  return instance;
}

void BM_ModelLoadAdverts(benchmark::State& state) {
  if (installation().userPath.empty()) {
    state.SkipWithError("no user database");
    return;
  }
  const auto ids = advertIds();
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The cache drop lies inside the timed span and counts as model cost.
    dropCaches();
    rows = 0;
    // rows counts the advert, its pictures and values, and one each for a loaded seller and
    // address. With the installed data that is 1 + 6 + 4 + 1 + 1 = 13 per advert, 260 per page.
    for (const auto& advert : VLAdvertDetail::advertsWithRelatedObjects(ids)) {
      benchmark::DoNotOptimize(advert->title());
      rows += 1 + advert->pictures().size() + advert->attributes().size();
      if (advert->user()) ++rows;
      if (advert->address()) ++rows;
    }
    gModel.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gModel.runs;
  }
  // The counter shows the last step's row count, so the two sides can be checked to load the same
  // number of rows.
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ModelLoadAdverts)->Unit(benchmark::kMicrosecond);

// Steps a bound statement to its end. It copies each text and blob column and reads other columns
// as doubles, so the raw side pays for every value. The reset lets the same statement be bound
// again for the next advert.
std::size_t readRows(sqlite3_stmt* statement) {
  std::size_t count = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_TEXT:
          benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
          break;
        case SQLITE_BLOB:
          benchmark::DoNotOptimize(std::string(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                                               static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
          break;
        default:
          benchmark::DoNotOptimize(sqlite3_column_double(statement, i));
      }
    }
    ++count;
  }
  sqlite3_reset(statement);
  return count;
}

void BM_RawLoadAdverts(benchmark::State& state) {
  if (installation().userPath.empty()) {
    state.SkipWithError("no user database");
    return;
  }
  const auto ids = advertIds();
  std::string idList;
  // The ids are joined into one IN list, 1000,1001,…,1019, so one select fetches every advert.
  for (auto advertId : ids) idList += (idList.empty() ? "" : ",") + std::to_string(advertId);
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    // Opening the connection and preparing the statements happen inside each timed step, so this
    // setup counts toward the raw time.
    sqlite3_open_v2(installation().userPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *adverts = nullptr, *pictures = nullptr, *values = nullptr, *users = nullptr, *addresses = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM VLAdvertDetails WHERE id IN (" + idList + ")").c_str(), -1, &adverts, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLPictures WHERE advertDetailId = ? ORDER BY id", -1, &pictures, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLAdvertDetailAttributes WHERE advertDetailId = ? ORDER BY id", -1, &values,
                       nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLUsers WHERE id = ?", -1, &users, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM VLAddresses WHERE id = ?", -1, &addresses, nullptr);
    rows = 0;
    // Ids are collected first; the related selects run only after the advert statement has stepped
    // to its end.
    std::vector<std::array<int, 3>> found;  // id, userId, addressId
    while (sqlite3_step(adverts) == SQLITE_ROW) {
      int advertId = 0, userId = 0, addressId = 0;
      // Columns are matched by name, so their order in the table does not matter; text columns are
      // copied as readRows does.
      for (int i = 0; i < sqlite3_column_count(adverts); ++i) {
        const std::string name = sqlite3_column_name(adverts, i);
        if (name == "id") advertId = sqlite3_column_int(adverts, i);
        if (name == "userId") userId = sqlite3_column_int(adverts, i);
        if (name == "addressId") addressId = sqlite3_column_int(adverts, i);
        if (sqlite3_column_type(adverts, i) == SQLITE_TEXT)
          benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(adverts, i))));
      }
      found.push_back({advertId, userId, addressId});
      ++rows;
    }
    // Per advert this adds 6 picture rows, 4 value rows, 1 user and 1 address to the advert row
    // counted above, matching the model's 260.
    for (const auto& [advertId, userId, addressId] : found) {
      sqlite3_bind_int(pictures, 1, advertId);
      rows += readRows(pictures);
      sqlite3_bind_int(values, 1, advertId);
      rows += readRows(values);
      sqlite3_bind_int(users, 1, userId);
      rows += readRows(users);
      sqlite3_bind_int(addresses, 1, addressId);
      rows += readRows(addresses);
    }
    // Every statement is finalized before the connection is closed.
    for (auto* statement : {adverts, pictures, values, users, addresses}) sqlite3_finalize(statement);
    sqlite3_close(db);
    gRaw.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gRaw.runs;
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawLoadAdverts)->Unit(benchmark::kMicrosecond);

}  // namespace
