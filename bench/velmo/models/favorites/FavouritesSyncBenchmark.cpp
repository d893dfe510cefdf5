// The favourites' sync of a list the device already holds (the reply's adverts stored, the order the
// same), at 500, 2,000 and 8,000 favourites, beside the plain libraries doing the reading it needs: the
// same reply fetched with a plain HTTP client and parsed with nlohmann-json, the member's rows read and
// each advert's stored date looked up with raw sqlite3 statements. The per-entry figures and the ratio
// stay flat when the sync grows with the list.
//
// BM_FavouritesOpenings runs the favourites tab's model steps against the stand-in's own favourites of
// the member (the sync, then the stored adverts of the list read as the screen reads them) four times,
// and reports the peak and the settled resident memory of each, for the sample member's three favourites
// and for a list at the device's bound. The stand-in runs in this process, as the app's embedded one
// does. Run it alone (--benchmark_filter=BM_FavouritesOpenings): what a run before it left in the
// allocator shows in its figures.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/kit/db/SideBySide.h"
#include "kit/db/DVDatabaseManager.h"
#include "kit/operations/DVOperationObserverAdapter.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/context/VLContext.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace {

using nlohmann::json;

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return 0;
}

// Starts the peak (VmHWM) afresh from the resident memory now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Installation {
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  Installation() {
    velmo::VLContext::setCurrent(context);
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-favourites-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    platform::MainQueue::shared().bindToCurrentThread();
    standin::StandinOptions options;
    options.apiKey = "bench-key";
    options.sharedSecret = "bench-secret";
    options.checkSignature = false;
    options.threads = 4;
    options.maxRecordedRequests = 0;
    // Enough adverts for a member at the device's bound.
    options.advertCount = velmo::VLAdvertDetailFavoriteList::kMaximumEntries + 1;
    server = std::make_unique<standin::BackendStandin>(options);
    if (!server->start()) return;
    client = velmo::VLApiClient::setupWithBaseUrl(server->baseUrl(), false, "1.0", "bench-key", "bench-secret", false);
    if (!client) return;
    // The sample member, whose favourites the stand-in serves.
    auto member = context->currentMember();
    member->setUsername(std::string(standin::kMemberMax.username));
    member->setPassword(std::string(standin::kMemberMax.password));
    bool loggedIn = false, ended = false;
    auto login = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
        nullptr, nullptr, [&](const auto&, std::int32_t) { ended = loggedIn = true; },
        [&](const auto&, std::int32_t, const kit::DVOptionalError&) { ended = true; }, [&] { ended = true; });
    member->addObserverForLoginOperation(login);
    member->asyncLogin();
    platform::MainQueue::shared().runUntil([&] { return ended; }, 60);
    member->removeObserverForLoginOperation(login);
    if (!loggedIn) return;
    list = context->advertDetailFavoriteList();
    auto ids = server->store().advertIds();
    ids.resize(std::min<std::size_t>(ids.size(), 300));
    samples = server->store().advertsJson(ids, false);
  }
  ~Installation() {
    list.reset();
    if (server) server->stop();
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    velmo::VLContext::setCurrent(nullptr);
  }

  // The reply of `count` favourites, newest first: the stand-in's adverts over and over, each under an id
  // of its own.
  std::string reply(int count) const {
    json favourites = json::array();
    for (int i = 0; i < count; ++i) {
      json element = samples[static_cast<std::size_t>(i) % samples.size()];
      element["Id"] = count - i;
      favourites.push_back(std::move(element));
    }
    return favourites.dump();
  }

  // Serves `body` as the member's favourites from now on.
  void serve(const std::string& body) { server->script("GET", "favorites", {.status = 200, .body = body}); }

  // One sync to its end; false when it failed.
  bool sync() {
    bool ended = false, ok = false;
    auto adapter = kit::DVOperationObserverAdapter::observerAdapterWithStartBlock(
        nullptr, nullptr, [&](const auto&, std::int32_t) { ended = ok = true; },
        [&](const auto&, std::int32_t, const kit::DVOptionalError&) { ended = true; }, [&] { ended = true; });
    list->addObserverForGetAdvertDetailFavoritesOperation(adapter);
    list->asyncUpdateFavorites();
    platform::MainQueue::shared().runUntil([&] { return ended; }, 600);
    list->removeObserverForGetAdvertDetailFavoritesOperation(adapter);
    return ok;
  }

  std::filesystem::path dir;
  std::unique_ptr<standin::BackendStandin> server;
  std::shared_ptr<velmo::VLApiClient> client;
  velmo::VLAdvertDetailFavoriteList::Ptr list;
  json samples;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// The reading the sync needs, by hand: the reply fetched and parsed, the rows read, each advert's stored
// date looked up.
class RawReading {
 public:
  RawReading(const Installation& setup, std::string historyId)
      : http_("127.0.0.1", setup.server->port()), historyId_(std::move(historyId)) {
    http_.set_tcp_nodelay(true);
    const auto path = kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath();
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db_, "SELECT data, dateModified FROM VLHistoryEntries WHERE historyId = ? ORDER BY dateModified DESC",
                       -1, &rows_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT modified FROM VLAdvertDetails WHERE id = ?", -1, &advert_, nullptr);
  }
  ~RawReading() {
    sqlite3_finalize(rows_);
    sqlite3_finalize(advert_);
    sqlite3_close(db_);
  }
  RawReading(const RawReading&) = delete;
  RawReading& operator=(const RawReading&) = delete;

  // The number of reply elements whose advert is stored.
  int run() {
    auto got = http_.Get("/v1/favorites?language=de");
    const json reply = got ? json::parse(got->body, nullptr, false) : json();
    if (!reply.is_array()) return -1;
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_bind_text(rows_, 1, historyId_.c_str(), -1, SQLITE_STATIC);
    std::size_t held = 0;
    while (sqlite3_step(rows_) == SQLITE_ROW) ++held;
    sqlite3_reset(rows_);
    int stored = 0;
    for (const auto& element : reply) {
      sqlite3_bind_int(advert_, 1, element.value("Id", 0));
      const std::string modified = element.value("Modified", std::string());
      if (sqlite3_step(advert_) == SQLITE_ROW && sqlite3_column_text(advert_, 0) && !modified.empty()) ++stored;
      sqlite3_reset(advert_);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return held > 0 ? stored : -1;
  }

 private:
  httplib::Client http_;
  std::string historyId_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *rows_ = nullptr, *advert_ = nullptr;
};

void BM_FavouritesSync(benchmark::State& state) {
  auto& setup = installation();
  if (!setup.list || !setup.server || !setup.server->isRunning()) {
    state.SkipWithError("no stand-in or client");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  setup.serve(setup.reply(count));
  // The device takes the list once; every timed sync then finds it held.
  if (!setup.sync() || setup.list->count() != count) {
    state.SkipWithError("the first sync did not take the list");
    return;
  }
  RawReading raw(setup, setup.list->identifier());
  bool ok = true;
  int stored = 0;
  benchsupport::sideBySide(state, [&] { ok = setup.sync() && ok; }, [&] { stored = raw.run(); });
  if (!ok || setup.list->count() != count || stored != count) state.SkipWithError("a sync failed or lost entries");
  state.counters["entries"] = count;
  state.counters["subject_us_per_entry"] = state.counters["subject_us"] / count;
  state.counters["raw_us_per_entry"] = state.counters["raw_us"] / count;
}
BENCHMARK(BM_FavouritesSync)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_FavouritesOpenings(benchmark::State& state) {
  auto& setup = installation();
  if (!setup.list || !setup.server || !setup.server->isRunning()) {
    state.SkipWithError("no stand-in or client");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  // The stand-in's own favourites of the member: its sample ones, or as many of its adverts as the device
  // keeps, each added a moment after the other.
  setup.server->clearScript("GET", "favorites");
  auto& store = setup.server->store();
  const int member = standin::kMemberMax.id;
  if (static_cast<int>(store.favoriteIds(member).size()) != count) {
    store.removeAllFavorites(member);
    const auto adverts = store.advertIds();
    for (std::size_t i = 0; i < adverts.size() && static_cast<int>(i) < count; ++i) store.addFavorite(member, adverts[i]);
  }
  if (static_cast<int>(store.favoriteIds(member).size()) != count) {
    state.SkipWithError("the stand-in has too few adverts");
    return;
  }
  const double mib = 1024.0;
  state.counters["reply_mib"] = static_cast<double>(store.favoritesText(member).size()) / mib / mib;
  const double before = static_cast<double>(statusKb("VmRSS")) / mib;
  double peak = 0, settled = 0;
  for (auto _ : state) {
    for (int opening = 1; opening <= 4; ++opening) {
      resetPeak();
      if (!setup.sync()) {
        state.SkipWithError("the sync failed");
        return;
      }
      {
        // What the tab shows: the stored advert of each favourite, newest first; gone when it closes.
        std::vector<std::shared_ptr<velmo::VLAdvertDetail>> shown;
        for (const auto id : setup.list->favoritesSortedByAdditionDateDesc())
          if (auto advert = velmo::VLAdvertDetail::getById(id.value())) shown.push_back(std::move(advert));
        if (static_cast<int>(shown.size()) != count) state.SkipWithError("the tab would not show every favourite");
      }
      platform::MainQueue::shared().runPending();
      peak = std::max(peak, static_cast<double>(statusKb("VmHWM")) / mib);
      settled = static_cast<double>(statusKb("VmRSS")) / mib;
      state.counters["settled_mib_" + std::to_string(opening)] = settled;
    }
  }
  state.counters["entries"] = count;
  state.counters["before_mib"] = before;
  state.counters["peak_mib"] = peak;
  state.counters["peak_over_before_mib"] = peak - before;
  state.counters["settled_over_before_mib"] = settled - before;
  // Of the settled figure: what the process still holds, and what the allocator keeps of what it freed.
  const auto heap = mallinfo2();
  state.counters["settled_in_use_mib"] = static_cast<double>(heap.uordblks) / mib / mib;
  state.counters["settled_kept_free_mib"] = static_cast<double>(heap.fordblks) / mib / mib;
}
// The sample member's three favourites (as the stand-in makes them), then a list at the bound.
BENCHMARK(BM_FavouritesOpenings)->Arg(3)->Arg(9999)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
