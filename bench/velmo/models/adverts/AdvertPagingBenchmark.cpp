// Paging through the hits of the in-process stand-in with the advert list (one ids request, then pages
// of 20 adverts, each read into the user database), beside the same HTTP requests made with a plain HTTP
// client and the same advert rows written with raw sqlite3 statements. The two run in turn in one loop
// (BM_PagingSideBySide reports the ratio model/raw), and the process's resident memory after the first
// and the last model run (raw runs in between) is printed at exit.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVDatabaseManager.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/context/VLContext.h"

namespace {

using namespace velmo;
using nlohmann::json;

// Both are written only by modelRun: gRssFirst keeps the first nonzero reading and gRssLast is
// overwritten on every model run. While gRssFirst is 0 (no model run yet, or no reading), the exit
// line is not printed.
long gRssFirst = 0, gRssLast = 0;

// Scans /proc/self/status for the line that starts with "VmRSS:" and hands the text after those 6
// characters to atol, which skips the spaces and stops at " kB", so "VmRSS:   51234 kB" gives
// 51234. It returns 0 when the file can't be read or has no such line.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// A namespace-scope object, so its destructor runs during static destruction after main returns,
// after the benchmark report. It was built before installation()'s local static, so it is
// destroyed after the Installation.
struct MemoryPrinter {
  ~MemoryPrinter() {
    if (gRssFirst) {
      std::printf("resident memory after the first and the last model run (raw runs between them): %ld kB, %ld kB\n",
                  gRssFirst, gRssLast);
    }
  }
} gMemoryPrinter;

struct Installation {
  // Models find their database manager through the installed context, as in the app.
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  Installation() {
    velmo::VLContext::setCurrent(context);
    // The process id in the folder name keeps concurrent runs from sharing files.
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-paging-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    platform::MainQueue::shared().bindToCurrentThread();
    standin::StandinOptions options;
    options.apiKey = "bench-key";
    options.sharedSecret = "bench-secret";
    options.checkSignature = false;
    // 1000 adverts, 1000 prefetched ids, the raw search's ResultRows of 1000 and pages of 20 all
    // agree: 1000 / 20 gives 50 pages on both sides.
    options.advertCount = 1000;
    options.threads = 4;
    // The stand-in runs in this process: its record of requests would show in the memory line.
    options.maxRecordedRequests = 0;
    server = std::make_unique<standin::BackendStandin>(options);
    if (!server->start()) return;
    platform::UserDefaults::standard().setString("preferredBaseUrl", server->baseUrl());
    client = VLApiClient::setupWithBaseUrl(server->baseUrl(), false, "1.0", "bench-key", "bench-secret", false);
    if (!client) return;
    // Must stay equal to the raw pager's step of 20, or the two page counts differ and the
    // benchmark is skipped with an error.
    client->setAdvertListPageSize(20);
    client->setAdvertDetailIdsToPrefetch(1000);
    list = VLAdvertDetailList::listWithId(1, "default");
    // keepOpen holds the advert queue for the life of the installation, and its count query runs
    // once on that queue before the user database file is copied below.
    keepOpen = VLAdvertDetail::dbQueue();
    if (keepOpen) {
      keepOpen->inDatabase([](kit::DVDatabase& db) {
        if (auto rows = db.executeQuery("SELECT count(*) FROM VLAdvertDetails")) rows->next();
      });
    }
    rawPath = (dir / "raw.sqlite").string();
    // copy_file throws if the source is missing or the destination already exists. The raw side
    // starts from the same rows as the model and writes only to its own copy.
    std::filesystem::copy_file(kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath(), rawPath);
  }
  // The list and the held queue are released before the database manager is reset. The server is
  // stopped before the folder is removed, and errors from the removal are ignored.
  ~Installation() {
    list.reset();
    keepOpen.reset();
    if (server) server->stop();
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    velmo::VLContext::setCurrent(nullptr);
  }
  std::filesystem::path dir;
  std::unique_ptr<standin::BackendStandin> server;
  std::shared_ptr<VLApiClient> client;
  VLAdvertDetailList::Ptr list;
  std::shared_ptr<kit::DVDatabaseQueue> keepOpen;
  std::string rawPath;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// One run of the list: rewound, then every page fetched; the number of pages, or -1 when a page failed.
int modelRun(Installation& setup) {
  setup.list->rewindAndSave();
  int pages = 0;
  bool ended = false;
  bool failed = false;
  // The start and progress blocks are null. The completion block sets only ended; the last two
  // blocks set ended and failed, which ends the loop below.
  auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
      nullptr, nullptr, [&](const auto&, std::int32_t) { ended = true; },
      [&](const auto&, std::int32_t, const kit::DVOptionalError&) { ended = failed = true; }, [&] { ended = failed = true; });
  setup.list->addObserverForGetAdvertDetailsOperation(adapter);
  // Each pass starts one page fetch and pumps the main queue until a block sets ended or 30
  // seconds pass. pages is counted even when the wait timed out, and a failure makes the run
  // return -1 whatever was counted.
  while (!failed && setup.list->hasMoreUnfetchedAdverts()) {
    ended = false;
    setup.list->asyncGetAdvertDetails();
    platform::MainQueue::shared().runUntil([&] { return ended; }, 30);
    ++pages;
  }
  setup.list->removeObserverForGetAdvertDetailsOperation(adapter);
  // Sampled at the end of every model run. Because the runs alternate, raw runs fall between the
  // first and the last sample.
  const long rss = residentKb();
  if (!gRssFirst) gRssFirst = rss;
  gRssLast = rss;
  return failed ? -1 : pages;
}

// The same requests and rows by hand: prepared statements on a copy of the user database.
class RawPager {
 public:
  // The constructor assumes setup.server is non-null, which the benchmark checks first. The return
  // codes of open, exec and prepare are not checked.
  explicit RawPager(const Installation& setup) : http_("127.0.0.1", setup.server->port()) {
    http_.set_tcp_nodelay(true);
    sqlite3_open(setup.rawPath.c_str(), &db_);
    // The settings the app's user database runs with, so that neither side syncs more than the other.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=1048576", nullptr,
                 nullptr, nullptr);
    // Each statement is prepared once and reused through step(). sqlite3_reset keeps the bindings,
    // so a value bound in one use stays bound into the next.
    sqlite3_prepare_v2(db_, "DELETE FROM VLPictures WHERE advertDetailId = ?", -1, &delPictures_, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO VLPictures (size, filePath, advertDetailId, sortOrder, pictureId) VALUES (?,?,?,?,?)",
                       -1, &insPicture_, nullptr);
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO VLUsers (id, username, roles, language) VALUES (?,?,?,?)", -1, &upUser_,
                       nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO VLAddresses (city, zip, street, lastname) VALUES (?,?,?,?)", -1, &insAddress_,
                       nullptr);
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO VLAdvertDetails (id, addressId, title, description, price, userId, "
                       "categoryId, state, type, thumbnail, location, productIds, advertDetailLinks) VALUES "
                       "(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &upAdvert_, nullptr);
  }
  ~RawPager() {
    for (auto* s : {delPictures_, insPicture_, upUser_, insAddress_, upAdvert_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  RawPager(const RawPager&) = delete;
  RawPager& operator=(const RawPager&) = delete;

  // The number of pages stored.
  int run() {
    // A failed request or a reply that is not an object leaves an empty id list, and the run
    // stores 0 pages.
    auto found = http_.Post("/v1/search", R"({"ResultRows":"1000","ResultStart":0,"SortOrder":true})", "application/json");
    const json ids = found ? json::parse(found->body, nullptr, false) : json();
    const auto& list = ids.is_object() && ids["ObjectIds"].is_array() ? ids["ObjectIds"] : json::array();
    int pages = 0;
    // For example, 45 ids give offsets 0, 20 and 40, so 3 pages of 20, 20 and 5.
    for (std::size_t offset = 0; offset < list.size(); offset += 20) {
      json body = {{"List", json::array()}};
      for (std::size_t i = offset; i < std::min(list.size(), offset + 20); ++i) body["List"].push_back(list[i]);
      auto reply = http_.Post("/v1/advertdetails", body.dump(), "application/json");
      // The first failed request or non-array reply ends the run with the pages stored so far. The
      // benchmark then sees counts that differ from the model's.
      if (!reply) break;
      const json page = json::parse(reply->body, nullptr, false);
      if (!page.is_array()) break;
      // One write transaction per page. IMMEDIATE takes the write lock when it begins rather than
      // at the first write.
      sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (const auto& a : page) {
        const int advertId = a.value("Id", 0);
        // The advert's pictures are deleted before they are inserted again, so repeated runs don't
        // add duplicate picture rows.
        sqlite3_bind_int(delPictures_, 1, advertId);
        step(delPictures_);
        if (a.contains("Pictures") && a["Pictures"].is_array()) {
          for (const auto& group : a["Pictures"]) {
            for (const auto& p : group) {
              sqlite3_bind_int(insPicture_, 1, p.value("Size", 0));
              text(insPicture_, 2, p["FilePath"]);
              sqlite3_bind_int(insPicture_, 3, advertId);
              sqlite3_bind_int(insPicture_, 4, p.value("SortOrder", 0));
              sqlite3_bind_int(insPicture_, 5, p.value("Id", 0));
              step(insPicture_);
            }
          }
        }
        // When the reply has no User object, userId stays 0 and the advert row stores 0.
        int userId = 0;
        if (a.contains("User") && a["User"].is_object()) {
          const auto& u = a["User"];
          userId = u.value("Id", 0);
          sqlite3_bind_int(upUser_, 1, userId);
          text(upUser_, 2, u["Username"]);
          text(upUser_, 3, u["Roles"]);
          text(upUser_, 4, u["Language"]);
          step(upUser_);
        }
        // A missing address becomes an empty object, so every value() call below yields null and
        // is bound as NULL. A new address row is inserted for every advert.
        const json& c = a.contains("ContactAddress") ? a["ContactAddress"] : json::object();
        text(insAddress_, 1, c.value("City", json()));
        text(insAddress_, 2, c.value("ZIP", json()));
        text(insAddress_, 3, c.value("Street", json()));
        text(insAddress_, 4, c.value("LastName", json()));
        step(insAddress_);
        sqlite3_bind_int(upAdvert_, 1, advertId);
        // This has to be read right after the address insert, before the advert statement runs, so
        // that it is the address row's id.
        sqlite3_bind_int64(upAdvert_, 2, sqlite3_last_insert_rowid(db_));
        text(upAdvert_, 3, a["Title"]);
        text(upAdvert_, 4, a["Description"]);
        sqlite3_bind_double(upAdvert_, 5, a.value("Price", 0.0));
        sqlite3_bind_int(upAdvert_, 6, userId);
        sqlite3_bind_int(upAdvert_, 7, a.value("CategoryId", 0));
        sqlite3_bind_int(upAdvert_, 8, a.value("State", 0));
        sqlite3_bind_int(upAdvert_, 9, a.value("Type", 0));
        text(upAdvert_, 10, a["Thumbnail"]);
        text(upAdvert_, 11, a["Location"]);
        // Both are stored as their JSON text; a missing field becomes the text "null".
        const std::string products = a.value("ProductIds", json()).dump(), links = a.value("DetailLinks", json()).dump();
        sqlite3_bind_blob(upAdvert_, 12, products.data(), static_cast<int>(products.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(upAdvert_, 13, links.data(), static_cast<int>(links.size()), SQLITE_TRANSIENT);
        step(upAdvert_);
      }
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      ++pages;
    }
    return pages;
  }

 private:
  // Binds JSON strings as text; anything else (missing, null, a number) is bound as NULL.
  // SQLITE_TRANSIENT makes sqlite keep its own copy.
  static void text(sqlite3_stmt* s, int i, const json& v) {
    if (v.is_string()) sqlite3_bind_text(s, i, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(s, i);
  }
  // The step's result is ignored; the reset lets the statement run again.
  static void step(sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  }

  httplib::Client http_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *delPictures_ = nullptr, *insPicture_ = nullptr, *upUser_ = nullptr, *insAddress_ = nullptr,
               *upAdvert_ = nullptr;
};

void BM_PagingSideBySide(benchmark::State& state) {
  auto& setup = installation();
  // This is the case where the Installation constructor returned early.
  if (!setup.list || !setup.server || !setup.server->isRunning()) {
    state.SkipWithError("no stand-in or client");
    return;
  }
  // Built once per benchmark call, outside the alternating runs.
  RawPager raw(setup);
  int modelPages = 0, rawPages = 0;
  // Each lambda overwrites its own count, so the check below compares the last model run with the
  // last raw run.
  benchsupport::sideBySide(state, [&] { modelPages = modelRun(setup); }, [&] { rawPages = raw.run(); });
  // -1 marks a failed model page; unequal counts mean the two sides stored different numbers of
  // pages.
  if (modelPages < 0 || modelPages != rawPages) state.SkipWithError("the model and the raw run paged differently");
  state.counters["pages"] = modelPages;
}
BENCHMARK(BM_PagingSideBySide)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
