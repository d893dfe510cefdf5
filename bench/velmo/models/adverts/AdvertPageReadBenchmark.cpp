// Reading a page reply of 20 adverts (the stand-in's page shape: pictures in three sizes, seller,
// contact address, no attribute values) into the user database with the advert reply reader, from a flat
// document as a list reads its pages, beside parsing the same bytes with the JSON library and writing the
// same rows with raw sqlite3 statements on one connection of its own copy of the file (WAL, synchronous
// NORMAL, as the app's connections; its copy has no triggers).
// Each benchmark runs two cases (argument "changed"):
//  - changed:0, the same page read again unchanged. The model keeps a digest of each advert object with
//    its rows and, when it is unchanged, reads back only the advert row and its picture/value ids and
//    writes nothing. The raw side does the plain equivalent: SHA-256 over the element's dump(), kept in
//    the advert row's replyDigest column of its copy, one select to compare, nothing written when equal.
//  - changed:1, every advert changed since the last read (title, hits, its pictures' files, its seller's
//    name and its address's phone, altered the same way for both sides, untimed, before each step), so
//    that both write: the model compares and rewrites the parts that changed, the raw side computes and
//    compares the digest too, then deletes and inserts the advert's pictures and address and replaces its
//    seller and advert rows with the new digest.
// The ratio model/raw of each case is printed at exit.

// The raw side hashes with the same low-level calls as the model's digest, so that both pay the same
// SHA-256 (the one-shot SHA256() looks the algorithm up through the provider interface on every call).
#define OPENSSL_API_COMPAT 10101

#include <benchmark/benchmark.h>
#include <openssl/sha.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "platform/FlatJson.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "velmo/models/adverts/AdvertReplyReader.h"
#include "velmo/context/VLContext.h"

namespace {

using namespace velmo;
using nlohmann::json;

struct Timing {
  double seconds = 0;
  std::int64_t runs = 0;
  double perRun() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
// Indexed by the "changed" argument.
Timing gModel[2], gRaw[2];

struct RatioPrinter {
  ~RatioPrinter() {
    const char* cases[2] = {"the same page read again (both skip every advert)",
                            "every advert changed since the last read (both write)"};
    bool header = false;
    for (int changed : {0, 1}) {
      if (!gModel[changed].runs || !gRaw[changed].runs) continue;
      if (!header) std::printf("\nratio model/raw, reading a 20-advert page reply (target <= 2 in each case):\n");
      header = true;
      std::printf("  %-55s %.2f\n", cases[changed], gModel[changed].perRun() / gRaw[changed].perRun());
    }
  }
} gRatioPrinter;

std::string pageBytes() {
  json page = json::array();
  for (int i = 0; i < 20; ++i) {
    const int advertId = 5001 + i;
    json pictures = json::array();
    for (int picture = 0; picture < 2; ++picture) {
      json sizes = json::array();
      for (int size : {1, 3, 5}) {
        sizes.push_back({{"Id", advertId * 10 + picture},
                         {"Size", size},
                         {"SortOrder", picture + 1},
                         {"FilePath", "http://127.0.0.1:8080/img/" + std::to_string(advertId) + "_" + std::to_string(size) + ".jpg"}});
      }
      pictures.push_back(std::move(sizes));
    }
    page.push_back({{"Id", advertId},
                    {"Title", "Helle Wohnung am See " + std::to_string(i)},
                    {"Abstract", "3.5 Zimmer"},
                    {"Description", std::string(300, 'x')},
                    {"CategoryId", 11},
                    {"Type", 6},
                    {"State", 10},
                    {"Price", 1850.0},
                    {"ContactType", 3},
                    {"Hits", 12},
                    {"Language", "de"},
                    {"Location", "8001 Zürich"},
                    {"Thumbnail", "http://127.0.0.1:8080/img/t.jpg"},
                    {"ExternalUrl", nullptr},
                    {"ExternalCode", ""},
                    {"ProductIds", {1, 4}},
                    {"DetailLinks", {{"de", "http://x/de"}, {"fr", "http://x/fr"}, {"it", "http://x/it"}}},
                    {"Posted", "2015-03-01T09:05:00"},
                    {"Expiring", "2015-04-01T09:05:00"},
                    {"Modified", "2015-03-02T10:00:00"},
                    {"AddressId", 0},
                    {"Pictures", pictures},
                    {"User", {{"Id", 42 + i % 4}, {"Username", "anna"}, {"Language", "de"}, {"Roles", "member"},
                              {"LastLogin", "2015-03-01T08:00:00"}, {"RegisteredSince", "2012-01-15T00:00:00"}}},
                    {"ContactAddress", {{"FirstName", "Anna"}, {"LastName", "Muster"}, {"Street", "Seestrasse 1"},
                                        {"ZIP", "8001"}, {"City", "Zürich"}, {"CountryCode", "ch"}, {"Gender", 2},
                                        {"PhoneMobile", ""}, {"PhonePrivate", "044"}, {"Latitude", 47.37},
                                        {"Longitude", 8.54}}}});
  }
  return page.dump();
}

struct Installation {
  // Models find their database manager through the installed context, as in the app.
  std::shared_ptr<velmo::VLContext> context = velmo::VLContext::create();
  Installation() {
    velmo::VLContext::setCurrent(context);
    dir = std::filesystem::temp_directory_path() / ("kivano-bench-advertpage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    platform::Paths::setDataDir(dir);
    platform::UserDefaults::standard().open(dir / "preferences.json");
    kit::DVDatabaseManager::sharedDatabaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
    userPath = kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().string();
    rawPath = (dir / "raw.sqlite").string();
    std::filesystem::copy_file(userPath, rawPath);
    dropTriggers(rawPath);
    bytes = pageBytes();
    page = json::parse(bytes);
    // The app always has other connections on the user file open; without one, every page's queue
    // would be the last connection and its close would checkpoint the WAL, which the raw baseline
    // (one connection kept open) never pays.
    keepOpen = VLAdvertDetail::dbQueue();
    if (keepOpen) {
      keepOpen->inDatabase([](kit::DVDatabase& db) {
        if (auto rows = db.executeQuery("SELECT count(*) FROM VLAdvertDetails")) rows->next();
      });
    }
  }
  ~Installation() {
    kit::DVDatabaseManager::sharedDatabaseManager().reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    velmo::VLContext::setCurrent(nullptr);
  }
  std::filesystem::path dir;
  std::string userPath, rawPath, bytes;
  json page;
  std::shared_ptr<kit::DVDatabaseQueue> keepOpen;

  // The schema's triggers keep the model's digests honest against the app's other writers; the raw
  // side's copy has no other writer and does not carry them.
  static void dropTriggers(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::vector<std::string> names;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    sqlite3_finalize(select);
    for (const auto& name : names) sqlite3_exec(db, ("DROP TRIGGER \"" + name + "\"").c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// The page with every advert changed in each part its rows are made from (the advert, its pictures,
// its seller, its address); each round gives other values than the one before.
std::string changedPageBytes(std::int64_t round) {
  json page = installation().page;
  const std::string tag = std::to_string(round);
  for (auto& a : page) {
    a["Title"] = a["Title"].get<std::string>() + " " + tag;
    a["Hits"] = 1000 + round;
    for (auto& group : a["Pictures"])
      for (auto& p : group) p["FilePath"] = p["FilePath"].get<std::string>() + "?v=" + tag;
    a["User"]["Username"] = "anna " + tag;
    a["ContactAddress"]["PhonePrivate"] = "044 " + tag;
  }
  return page.dump();
}

// Times `read` over the page of the case state.range(0) names, into `timings[case]`. Unchanged: the
// page is read once untimed first, so every timed step finds the rows and digests it left. Changed:
// each step gets the next round's page (made untimed); `round` is the side's own, so both sides see the
// same sequence of pages.
template <class Read>
void runCase(benchmark::State& state, Timing* timings, std::int64_t& round, Read&& read) {
  const bool changed = state.range(0) != 0;
  const std::string& same = installation().bytes;
  if (!changed) read(same);
  std::string bytes;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      bytes = changedPageBytes(++round);
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    read(changed ? bytes : same);
    timings[changed].seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++timings[changed].runs;
  }
}

std::int64_t gModelRound = 0, gRawRound = 0;

void BM_ModelReadPage(benchmark::State& state) {
  // Kept from page to page, as a list keeps its own.
  platform::FlatJson page;
  runCase(state, gModel, gModelRound, [&](const std::string& bytes) {
    page.read(bytes);
    auto queue = VLAdvertDetail::dbQueue();
    std::vector<AdvertReplyReader::Read> reads;
    queue->inTransaction([&](kit::DVDatabase& db, bool&) {
      for (const auto& element : page.root()) {
        if (auto read = AdvertReplyReader::readIntoDb(element, nullptr, db, true)) reads.push_back(std::move(*read));
      }
    });
    for (auto& read : reads) AdvertReplyReader::apply(read);
    benchmark::DoNotOptimize(reads.size());
    page.clear();
  });
}
BENCHMARK(BM_ModelReadPage)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The API date as seconds since 1970 (GMT), parsed as the records do it.
double apiDate(const json& v) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  if (!v.is_string() || std::sscanf(v.get_ref<const std::string&>().c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6)
    return 0;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  return static_cast<double>(timegm(&tm));
}

void bindText(sqlite3_stmt* s, int i, const json& v) {
  if (v.is_string()) sqlite3_bind_text(s, i, v.get_ref<const std::string&>().c_str(), -1, SQLITE_TRANSIENT);
  else sqlite3_bind_null(s, i);
}

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

Digest digestOf(const std::string& text) {
  Digest digest;
  SHA256_CTX context;
  SHA256_Init(&context);
  SHA256_Update(&context, text.data(), text.size());
  SHA256_Final(digest.data(), &context);
  return digest;
}

void BM_RawReadPage(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(installation().rawPath.c_str(), &db);
  // As the app's connections to the user file: no disk sync on every commit.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA journal_size_limit=1048576", nullptr,
               nullptr, nullptr);
  sqlite3_stmt *selDigest, *delPictures, *insPicture, *upUser, *insAddress, *delAddress, *upAdvert;
  sqlite3_prepare_v2(db, "SELECT replyDigest FROM VLAdvertDetails WHERE id = ?", -1, &selDigest, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM VLPictures WHERE advertDetailId = ?", -1, &delPictures, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO VLPictures (size, filePath, advertDetailId, sortOrder, pictureId) VALUES (?,?,?,?,?)",
                     -1, &insPicture, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO VLUsers (id, language, lastLogin, registeredSince, roles, username) "
                     "VALUES (?,?,?,?,?,?)", -1, &upUser, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO VLAddresses (city, countryCode, gender, firstname, lastname, phoneMobile, "
                     "phonePrivate, street, zip, latitude, longitude) VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &insAddress,
                     nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM VLAddresses WHERE id = (SELECT addressId FROM VLAdvertDetails WHERE id = ?)", -1,
                     &delAddress, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO VLAdvertDetails (id, addressId, externalUrl, isFullyPopulated, "
                     "abstractString, type, description, expiring, location, modified, title, posted, thumbnail, "
                     "categoryId, price, userId, productIds, advertDetailLinks, state, externalCode, language, "
                     "contactType, hits, replyDigest) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &upAdvert, nullptr);
  auto step = [](sqlite3_stmt* s) {
    sqlite3_step(s);
    sqlite3_reset(s);
  };
  runCase(state, gRaw, gRawRound, [&](const std::string& bytes) {
    const json page = json::parse(bytes);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& a : page) {
      const int advertId = a["Id"].get<int>();
      const Digest digest = digestOf(a.dump());
      sqlite3_bind_int(selDigest, 1, advertId);
      const bool unchanged = sqlite3_step(selDigest) == SQLITE_ROW &&
                             sqlite3_column_bytes(selDigest, 0) == static_cast<int>(digest.size()) &&
                             std::memcmp(sqlite3_column_blob(selDigest, 0), digest.data(), digest.size()) == 0;
      sqlite3_reset(selDigest);
      if (unchanged) continue;
      sqlite3_bind_int(delPictures, 1, advertId);
      step(delPictures);
      for (const auto& group : a["Pictures"]) {
        for (const auto& p : group) {
          sqlite3_bind_int(insPicture, 1, p["Size"].get<int>());
          bindText(insPicture, 2, p["FilePath"]);
          sqlite3_bind_int(insPicture, 3, advertId);
          sqlite3_bind_int(insPicture, 4, p["SortOrder"].get<int>());
          sqlite3_bind_int(insPicture, 5, p["Id"].get<int>());
          step(insPicture);
        }
      }
      const auto& u = a["User"];
      sqlite3_bind_int(upUser, 1, u["Id"].get<int>());
      bindText(upUser, 2, u["Language"]);
      sqlite3_bind_double(upUser, 3, apiDate(u["LastLogin"]));
      sqlite3_bind_double(upUser, 4, apiDate(u["RegisteredSince"]));
      bindText(upUser, 5, u["Roles"]);
      bindText(upUser, 6, u["Username"]);
      step(upUser);
      sqlite3_bind_int(delAddress, 1, advertId);
      step(delAddress);
      const auto& c = a["ContactAddress"];
      int column = 1;
      for (const char* key : {"City", "CountryCode"}) bindText(insAddress, column++, c[key]);
      sqlite3_bind_int(insAddress, column++, c["Gender"].get<int>());
      for (const char* key : {"FirstName", "LastName", "PhoneMobile", "PhonePrivate", "Street", "ZIP"})
        bindText(insAddress, column++, c[key]);
      sqlite3_bind_double(insAddress, column++, c["Latitude"].get<double>());
      sqlite3_bind_double(insAddress, column++, c["Longitude"].get<double>());
      step(insAddress);
      const auto addressId = sqlite3_last_insert_rowid(db);
      sqlite3_bind_int(upAdvert, 1, advertId);
      sqlite3_bind_int64(upAdvert, 2, addressId);
      bindText(upAdvert, 3, a["ExternalUrl"]);
      sqlite3_bind_int(upAdvert, 4, 0);
      bindText(upAdvert, 5, a["Abstract"]);
      sqlite3_bind_int(upAdvert, 6, a["Type"].get<int>());
      bindText(upAdvert, 7, a["Description"]);
      sqlite3_bind_double(upAdvert, 8, apiDate(a["Expiring"]));
      bindText(upAdvert, 9, a["Location"]);
      sqlite3_bind_double(upAdvert, 10, apiDate(a["Modified"]));
      bindText(upAdvert, 11, a["Title"]);
      sqlite3_bind_double(upAdvert, 12, apiDate(a["Posted"]));
      bindText(upAdvert, 13, a["Thumbnail"]);
      sqlite3_bind_int(upAdvert, 14, a["CategoryId"].get<int>());
      sqlite3_bind_double(upAdvert, 15, a["Price"].get<double>());
      sqlite3_bind_int(upAdvert, 16, u["Id"].get<int>());
      const std::string products = a["ProductIds"].dump(), links = a["DetailLinks"].dump();
      sqlite3_bind_blob(upAdvert, 17, products.data(), static_cast<int>(products.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(upAdvert, 18, links.data(), static_cast<int>(links.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(upAdvert, 19, a["State"].get<int>());
      bindText(upAdvert, 20, a["ExternalCode"]);
      bindText(upAdvert, 21, a["Language"]);
      sqlite3_bind_int(upAdvert, 22, a["ContactType"].get<int>());
      sqlite3_bind_int(upAdvert, 23, a["Hits"].get<int>());
      sqlite3_bind_blob(upAdvert, 24, digest.data(), static_cast<int>(digest.size()), SQLITE_STATIC);
      step(upAdvert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  for (auto* s : {selDigest, delPictures, insPicture, upUser, insAddress, delAddress, upAdvert}) sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_RawReadPage)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
