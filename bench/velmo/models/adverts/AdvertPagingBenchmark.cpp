// Paging through 1000 hits of the in-process stand-in with the advert list (one ids request, then 50
// pages of 20 adverts, each read into the user database), beside the same HTTP requests made with a
// plain HTTP client and the same advert rows written with raw sqlite3 statements. The ratio
// model/raw is printed at exit, with the resident memory after each run of pages.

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

#include "kit/db/DVDatabaseManager.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tools/standin/BackendStandin.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/search/VLSearchParameters.h"

namespace {

using namespace velmo;
using nlohmann::json;

struct Timing {
  double seconds = 0;
  std::int64_t runs = 0;
  double perRun() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Timing gModel, gRaw;
long gRssFirst = 0, gRssLast = 0;

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct RatioPrinter {
  ~RatioPrinter() {
    if (gModel.runs && gRaw.runs) {
      std::printf("\nratio model/raw (1000 hits: ids once, 50 pages of 20): %.2f (target <= 1.5)\n",
                  gModel.perRun() / gRaw.perRun());
      std::printf("resident memory after the first and the last model run: %ld kB, %ld kB\n", gRssFirst, gRssLast);
    }
  }
} gRatioPrinter;

struct Installation {
  Installation() {
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-paging-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    platform::MainQueue::shared().bindToCurrentThread();
    standin::StandinOptions options;
    options.apiKey = "bench-key";
    options.sharedSecret = "bench-secret";
    options.checkSignature = false;
    options.advertCount = 1000;
    options.threads = 4;
    server = std::make_unique<standin::BackendStandin>(options);
    if (!server->start()) return;
    platform::UserDefaults::standard().setString("preferredBaseUrl", server->baseUrl());
    client = VLApiClient::setupWithBaseUrl(server->baseUrl(), false, "1.0", "bench-key", "bench-secret", false);
    if (!client) return;
    client->setAdvertListPageSize(20);
    client->setAdvertDetailIdsToPrefetch(1000);
    VLSearchParameters::setAdvertDetailIdsToPrefetch(1000);
    list = VLAdvertDetailList::listWithId(1, "default");
    keepOpen = VLAdvertDetail::dbQueue();
    if (keepOpen) {
      keepOpen->inDatabase([](kit::DVDatabase& db) {
        if (auto rows = db.executeQuery("SELECT count(*) FROM VLAdvertDetails")) rows->next();
      });
    }
    rawPath = (dir / "raw.sqlite").string();
    std::filesystem::copy_file(kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath(), rawPath);
  }
  ~Installation() {
    list.reset();
    keepOpen.reset();
    if (server) server->stop();
    VLApiClient::resetForTesting();
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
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

void BM_ModelPaging(benchmark::State& state) {
  auto& setup = installation();
  if (!setup.list) {
    state.SkipWithError("no stand-in or client");
    return;
  }
  std::size_t pages = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    setup.list->rewindAndSave();
    pages = 0;
    bool ended = false;
    bool failed = false;
    auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
        nullptr, nullptr, [&](const auto&, std::int32_t) { ended = true; },
        [&](const auto&, std::int32_t, const kit::DVOptionalError&) { ended = failed = true; }, [&] { ended = failed = true; });
    setup.list->addObserverForGetAdvertDetailsOperation(adapter);
    while (!failed && setup.list->hasMoreUnfetchedAdverts()) {
      ended = false;
      setup.list->asyncGetAdvertDetails();
      platform::MainQueue::shared().runUntil([&] { return ended; }, 30);
      ++pages;
    }
    setup.list->removeObserverForGetAdvertDetailsOperation(adapter);
    gModel.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gModel.runs;
    const long rss = residentKb();
    if (!gRssFirst) gRssFirst = rss;
    gRssLast = rss;
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ModelPaging)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawPaging(benchmark::State& state) {
  auto& setup = installation();
  if (!setup.server || !setup.server->isRunning()) {
    state.SkipWithError("no stand-in");
    return;
  }
  httplib::Client http("127.0.0.1", setup.server->port());
  http.set_tcp_nodelay(true);
  sqlite3* db = nullptr;
  sqlite3_open(setup.rawPath.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_stmt *delPictures = nullptr, *insPicture = nullptr, *upUser = nullptr, *insAddress = nullptr,
               *upAdvert = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM VLPictures WHERE advertDetailId = ?", -1, &delPictures, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO VLPictures (size, filePath, advertDetailId, sortOrder, pictureId) VALUES (?,?,?,?,?)",
                     -1, &insPicture, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO VLUsers (id, username, roles, language) VALUES (?,?,?,?)", -1, &upUser,
                     nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO VLAddresses (city, zip, street, lastname) VALUES (?,?,?,?)", -1, &insAddress, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO VLAdvertDetails (id, addressId, title, description, price, userId, "
                     "categoryId, state, type, thumbnail, location, productIds, advertDetailLinks) VALUES "
                     "(?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &upAdvert, nullptr);
  auto text = [](sqlite3_stmt* s, int i, const json& v) {
    if (v.is_string()) sqlite3_bind_text(s, i, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_bind_null(s, i);
  };
  auto step = [](sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  };
  std::size_t pages = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto found = http.Post("/v1/search", R"({"ResultRows":"1000","ResultStart":0,"SortOrder":true})", "application/json");
    const json ids = found ? json::parse(found->body, nullptr, false) : json();
    const auto& list = ids.is_object() && ids["ObjectIds"].is_array() ? ids["ObjectIds"] : json::array();
    pages = 0;
    for (std::size_t offset = 0; offset < list.size(); offset += 20) {
      json body = {{"List", json::array()}};
      for (std::size_t i = offset; i < std::min(list.size(), offset + 20); ++i) body["List"].push_back(list[i]);
      auto reply = http.Post("/v1/advertdetails", body.dump(), "application/json");
      if (!reply) break;
      const json page = json::parse(reply->body, nullptr, false);
      if (!page.is_array()) break;
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (const auto& a : page) {
        const int advertId = a.value("Id", 0);
        sqlite3_bind_int(delPictures, 1, advertId);
        step(delPictures);
        if (a.contains("Pictures") && a["Pictures"].is_array()) {
          for (const auto& group : a["Pictures"]) {
            for (const auto& p : group) {
              sqlite3_bind_int(insPicture, 1, p.value("Size", 0));
              text(insPicture, 2, p["FilePath"]);
              sqlite3_bind_int(insPicture, 3, advertId);
              sqlite3_bind_int(insPicture, 4, p.value("SortOrder", 0));
              sqlite3_bind_int(insPicture, 5, p.value("Id", 0));
              step(insPicture);
            }
          }
        }
        int userId = 0;
        if (a.contains("User") && a["User"].is_object()) {
          const auto& u = a["User"];
          userId = u.value("Id", 0);
          sqlite3_bind_int(upUser, 1, userId);
          text(upUser, 2, u["Username"]);
          text(upUser, 3, u["Roles"]);
          text(upUser, 4, u["Language"]);
          step(upUser);
        }
        const json& c = a.contains("ContactAddress") ? a["ContactAddress"] : json::object();
        text(insAddress, 1, c.value("City", json()));
        text(insAddress, 2, c.value("ZIP", json()));
        text(insAddress, 3, c.value("Street", json()));
        text(insAddress, 4, c.value("LastName", json()));
        step(insAddress);
        sqlite3_bind_int(upAdvert, 1, advertId);
        sqlite3_bind_int64(upAdvert, 2, sqlite3_last_insert_rowid(db));
        text(upAdvert, 3, a["Title"]);
        text(upAdvert, 4, a["Description"]);
        sqlite3_bind_double(upAdvert, 5, a.value("Price", 0.0));
        sqlite3_bind_int(upAdvert, 6, userId);
        sqlite3_bind_int(upAdvert, 7, a.value("CategoryId", 0));
        sqlite3_bind_int(upAdvert, 8, a.value("State", 0));
        sqlite3_bind_int(upAdvert, 9, a.value("Type", 0));
        text(upAdvert, 10, a["Thumbnail"]);
        text(upAdvert, 11, a["Location"]);
        const std::string products = a.value("ProductIds", json()).dump(), links = a.value("DetailLinks", json()).dump();
        sqlite3_bind_blob(upAdvert, 12, products.data(), static_cast<int>(products.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(upAdvert, 13, links.data(), static_cast<int>(links.size()), SQLITE_TRANSIENT);
        step(upAdvert);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      ++pages;
    }
    gRaw.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++gRaw.runs;
  }
  for (auto* s : {delPictures, insPicture, upUser, insAddress, upAdvert}) sqlite3_finalize(s);
  sqlite3_close(db);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_RawPaging)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
