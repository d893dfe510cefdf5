#include "StandinTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>
#include <tuple>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

namespace standin::testing {
namespace {

// 50 clients at once: half search, half add and remove favourites of their own member. Each favourite
// client ends by adding its own advert, so the final favourites are known exactly.
TEST_F(StandinTest, FiftyParallelClientsLeaveConsistentData) {
  // At least 60 adverts, so the odd client indexes up to 49 each find their own advert in all[t].
  const auto all = store().advertIds();
  ASSERT_GE(all.size(), 60u);
  // The favourites are emptied first, so the final sets depend only on this test; these three
  // DELETEs are the leading 3 in the request count below.
  const StandinMemberLogin members[] = {kMemberMax, kMemberAnna, kMemberAlice};
  for (const auto& m : members) {
    Client c = memberClient(m);
    ASSERT_EQ(c.send("DELETE", "/v1/favorites").status, 200);
  }
  constexpr int kClients = 50, kRounds = 12;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    // t is captured by value so each thread keeps its own index; failures is the only counter the
    // threads share, hence atomic.
    threads.emplace_back([&, t] {
      Client c(server().port());
      // Even t searches: 25 threads of 12 rounds, 300 requests, alternating categories 16 and 4
      // with ResultStart moving one row per round.
      if (t % 2 == 0) {
        for (int round = 0; round < kRounds; ++round) {
          const Json body = {{"CategoryId", round % 2 ? 16 : 4}, {"ResultRows", "20"}, {"ResultStart", round}};
          const Reply r = c.post("/v1/search", body);
          if (r.status != 200 || !r.json()["ObjectIds"].is_array()) ++failures;
        }
      } else {
        // Odd t logs in as members[t % 3], e.g. t = 1 as Anna and t = 3 as Max, and works only on
        // all[t], so no two threads touch the same favourite of a member.
        const auto& m = members[t % 3];
        c.setCredentials(Credentials{m.username, m.password});
        const std::string path = "/v1/favorites/" + std::to_string(all[static_cast<std::size_t>(t)]);
        // Twelve PUT/DELETE pairs and one closing PUT: 25 requests per thread, and after them the
        // advert stays a favourite.
        for (int round = 0; round < kRounds; ++round) {
          if (c.send("PUT", path).status != 200) ++failures;
          const int removed = c.send("DELETE", path).status;
          if (removed != 200) ++failures;
        }
        if (c.send("PUT", path).status != 200) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  for (int m = 0; m < 3; ++m) {
    std::vector<int> expected;
    // Expected favourites of member m are the adverts of odd t with t % 3 == m: for m = 0 that is
    // t = 3, 9, …, 45, eight adverts; the three members share all 25.
    for (int t = 1; t < kClients; t += 2) {
      if (t % 3 == m) expected.push_back(all[static_cast<std::size_t>(t)]);
    }
    auto actual = store().favoriteIds(members[m].id);
    // Both lists are sorted so they compare as sets, whatever order favoriteIds returns.
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected) << members[m].username;
    Client c = memberClient(members[m]);
    // The count the members endpoint reports must agree with the stored favourites; these three
    // GETs are the trailing 3 in the request count.
    EXPECT_EQ(c.get("/v1/members").json()["FavoritesCount"], static_cast<int>(expected.size()));
  }
  // 3 + 300 + 25 × 25 + 3 = 931 requests in all, so no request was lost or counted twice under
  // contention.
  EXPECT_EQ(server().requestCount(), 3u + 25u * kRounds + 25u * (2u * kRounds + 1u) + 3u);
}

// The fixture ids form an inclusive range, hence the + 1.
constexpr std::size_t kFixtureAdverts = kLastFixtureAdvertId - kFirstFixtureAdvertId + 1;

TEST(StandinDataTest, GenerationIsDeterministic) {
  // Each advert becomes one string of id, title, price, zip and value count, so two runs compare
  // row by row.
  auto snapshot = [](std::uint64_t seed) {
    StandinOptions options = testOptions();
    options.seed = seed;
    BackendStandin server(options);
    EXPECT_TRUE(server.start());
    std::vector<std::string> rows;
    for (int id : server.store().advertIds()) {
      const auto a = server.store().advert(id);
      rows.push_back(std::to_string(id) + a->title + std::to_string(a->price) + a->zip + std::to_string(a->values.size()));
    }
    return rows;
  };
  const auto first = snapshot(1), again = snapshot(1), other = snapshot(2);
  // The default run generates 300 adverts besides the fixtures, the same for seed 1 twice, and
  // different for seed 2.
  EXPECT_EQ(first.size(), 300u + kFixtureAdverts);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST(StandinDataTest, AdvertsAreConsistentWithTheCatalogue) {
  BackendStandin server(testOptions());
  ASSERT_TRUE(server.start());
  const Catalogue& catalogue = server.store().catalogue();
  std::set<int> categories;
  for (int id : server.store().advertIds()) {
    const auto a = server.store().advert(id);
    categories.insert(a->categoryId);
    ASSERT_NE(catalogue.category(a->categoryId), nullptr);
    std::set<int> linked;
    for (const auto& link : catalogue.linksOf(a->categoryId)) linked.insert(link.attributeId);
    // The complete fixture advert also carries values its category does not link (yes/no, 183).
    const bool fixture = id >= kFirstFixtureAdvertId && id <= kLastFixtureAdvertId;
    for (const auto& value : a->values) {
      if (!fixture) {
        EXPECT_TRUE(linked.count(value.attributeId)) << id << " " << value.attributeId;
      }
      if (value.entryId) {
        const auto* entry = catalogue.entry(value.entryId);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->attributeId, value.attributeId);
        const auto* attribute = catalogue.attribute(value.attributeId);
        // An attribute with a parent needs the advert to also carry that parent attribute with
        // exactly the entry this entry hangs under.
        if (attribute->parentId) {
          // A dependent entry goes with the chosen entry of its parent attribute (model with make).
          EXPECT_TRUE(std::any_of(a->values.begin(), a->values.end(),
                                  [&](auto& p) { return p.attributeId == attribute->parentId && p.entryId == entry->parentId; }));
        }
      }
    }
    for (const auto& link : catalogue.linksOf(a->categoryId)) {
      if (link.isMandatory) {
        EXPECT_TRUE(std::any_of(a->values.begin(), a->values.end(), [&](auto& v) { return v.attributeId == link.attributeId; }))
            << id << " lacks " << link.attributeId;
      }
    }
  }
  // At least eight distinct categories, so generation spreads adverts beyond a few categories.
  EXPECT_GE(categories.size(), 8u);
}

TEST(StandinDataTest, TheFixtureAdvertsAreFoundByTheirWordNewestFirst) {
  BackendStandin server(testOptions());
  ASSERT_TRUE(server.start());
  Client client(server.port());
  const Json found = client.post("/v1/search", Json{{"SearchText", "Testinserat"}}).json();
  EXPECT_EQ(found["TotalCount"].get<int>(), 6);
  // Ascending ids mean newest first: fixture 4001 + k is posted 6 − k hours after the base time,
  // so 4001 is the latest.
  EXPECT_EQ(found["ObjectIds"], Json({4001, 4002, 4003, 4004, 4005, 4006}));
  const Json seller = client.post("/v1/search", Json{{"MemberId", kFixtureSellerId}}).json();
  EXPECT_EQ(seller["ObjectIds"], Json({4001, 4002, 4003}));
  const Json complete = client.get("/v1/advertdetails/4001").json();
  EXPECT_EQ(complete["User"]["Username"], "seller77");
  EXPECT_EQ(complete["Pictures"].size(), 3u);
  // The search is for a backslash followed by n, two characters, not a newline.
  EXPECT_NE(complete["Description"].get<std::string>().find("\\n"), std::string::npos);
  EXPECT_EQ(complete["ContactAddress"]["PhonePrivate"], "+41 (0)44 123 45 67");
  EXPECT_EQ(client.get("/v1/advertdetails/4002").json()["ExternalUrl"], "https://www.example.com/inserate/4002");
  EXPECT_TRUE(client.get("/v1/advertdetails/4003").json()["ExternalUrl"].is_null());
  EXPECT_EQ(client.get("/v1/advertdetails/4005").json()["ProductIds"], Json({84}));
}

TEST(StandinDataTest, WritesSurviveARestartInTheDataFolder) {
  // A folder unique to this process, removed first so the first start generates its data afresh.
  const auto dir = std::filesystem::temp_directory_path() / ("standin-data-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  StandinOptions options = testOptions();
  options.dataDir = dir;
  int favourite = 0;
  {
    BackendStandin server(options);
    ASSERT_TRUE(server.start());
    favourite = server.store().advertIds().back();
    ASSERT_EQ(server.store().addFavorite(55, favourite).status, 200);
    ASSERT_TRUE(server.store().addMail("contactus", 0, Json{{"Message", "hello"}}));
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "standin.sqlite"));
  {
    BackendStandin server(options);
    ASSERT_TRUE(server.start());
    const auto ids = server.store().favoriteIds(55);
    EXPECT_NE(std::find(ids.begin(), ids.end(), favourite), ids.end());
    ASSERT_EQ(server.store().mails().size(), 1u);
    // A count of exactly 300 plus the fixtures shows the second start read the folder rather than
    // adding a generated set to it.
    EXPECT_EQ(server.store().advertIds().size(), 300u + kFixtureAdverts);  // not generated a second time
  }
  std::filesystem::remove_all(dir);
}

// The members' sample jobs are written in the query form the app reads; a data folder made while they
// had keys the app does not read is mended at its next start.
TEST(StandinDataTest, SampleJobsTakeTheAppsQueryFormAlsoInAnOlderDataFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("standin-jobs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  StandinOptions options = testOptions();
  options.dataDir = dir;
  // Each call starts and destroys its own server on the same folder, so every start reads what the
  // previous one left.
  const auto jobsOf = [&options](const StandinMemberLogin& member) {
    BackendStandin server(options);
    EXPECT_TRUE(server.start());
    Client client(server.port());
    client.setCredentials(Credentials{member.username, member.password});
    std::map<std::string, std::string> jobs;
    for (const auto& job : client.get("/v1/searchjobs").json()) jobs[job["Name"]] = job["SearchParameters"];
    return jobs;
  };
  const std::map<std::string, std::string> max = {
      {"Golf Diesel", "aidl=3104,3202&alng=de&cid=113&ps=1000&so=b"},
      {"Wohnung Zürich", "alng=de&cid=410&loc=8001&ps=1000&sdc=10&so=b"}};
  const std::map<std::string, std::string> anna = {{"Velo", "alng=de&fts=Velo&ps=1000&so=b"}};
  EXPECT_EQ(jobsOf(kMemberMax), max);
  EXPECT_EQ(jobsOf(kMemberAnna), anna);

  // As the stand-in wrote them before.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "standin.sqlite").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE searchjobs SET searchParameters = 'alng=de&cid=410&sl=8001&sd=10' WHERE name = 'Wohnung Zürich';"
                         "UPDATE searchjobs SET searchParameters = 'alng=de&st=Velo' WHERE name = 'Velo';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(jobsOf(kMemberMax), max);
  EXPECT_EQ(jobsOf(kMemberAnna), anna);
  std::filesystem::remove_all(dir);
}

// A data folder made while the sample dates counted from 1 March 2015 (every online advert long past its
// end) gets them counted from the day of its next start, by each advert's state then; a change date the
// member's own change set stays, and an advert the member posted keeps its dates.
TEST(StandinDataTest, AnOlderDataFoldersSampleDatesCountFromTheDayOfItsStart) {
  const auto dir = std::filesystem::temp_directory_path() / ("standin-dates-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  StandinOptions options = testOptions();
  options.dataDir = dir;
  options.advertCount = 60;
  using Dates = std::map<int, std::tuple<int, std::string, std::string, std::string>>;  // state, posted, modified, expiring
  // Each call starts a server on the folder and records every advert's state and three dates, then
  // shuts the server down.
  const auto datesAfterStart = [&options] {
    BackendStandin server(options);
    EXPECT_TRUE(server.start());
    Dates dates;
    for (const int id : server.store().advertIds()) {
      const auto a = server.store().advert(id);
      dates[id] = {a->state, a->posted, a->modified, a->expiring};
    }
    return dates;
  };
  const Dates made = datesAfterStart();
  // 60 generated adverts plus the six fixtures.
  ASSERT_EQ(made.size(), 66u);

  // As the stand-in made them before, counted from 2015-03-01 09:05:00: a sample advert 5001 + i posted i
  // times five hours before, changed 20 hours after its posting; a fixed advert 4001 + k posted 6 - k
  // hours after; each ending 30 days after its posting. Advert 5002 was changed since by its member, the
  // expired 5023 activated (before an activation gave a fresh period), and 5060 posted anew.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "standin.sqlite").c_str(), &db), SQLITE_OK);
  // For example 5003 is posted 2 × 18000 s = 10 hours before the base time and 4001 is posted
  // (4007 − 4001) × 3600 s = 6 hours after it; expiring is 30 days after posting for all ids up to
  // 5060.
  const char* former =
      "UPDATE adverts SET posted = strftime('%Y-%m-%dT%H:%M:%S', CASE WHEN id >= 5001 THEN 1425200700 - (id - 5001) * "
      "18000 ELSE 1425200700 + (4007 - id) * 3600 END, 'unixepoch') WHERE id <= 5060;"
      "UPDATE adverts SET modified = CASE WHEN id >= 5001 THEN strftime('%Y-%m-%dT%H:%M:%S', posted, '+20 hours') "
      "ELSE posted END, expiring = strftime('%Y-%m-%dT%H:%M:%S', posted, '+30 days') WHERE id <= 5060;"
      "UPDATE adverts SET modified = '2015-03-04T08:00:00' WHERE id = 5002;"
      "UPDATE adverts SET state = 10 WHERE id = 5023;"
      "UPDATE adverts SET posted = '2026-02-20T08:00:00', modified = '2026-02-20T08:00:00',"
      " expiring = '2026-03-22T08:00:00' WHERE id = 5060;";
  ASSERT_EQ(sqlite3_exec(db, former, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  const Dates mended = datesAfterStart();
  ASSERT_EQ(mended.size(), 66u);
  for (const auto& [id, dates] : mended) {
    SCOPED_TRACE(id);
    // 5060's own posting keeps all three of its dates; only its state is taken from the first
    // start.
    if (id == 5060) {
      EXPECT_EQ(dates, (std::tuple<int, std::string, std::string, std::string>{
                           std::get<0>(made.at(5060)), "2026-02-20T08:00:00", "2026-02-20T08:00:00", "2026-03-22T08:00:00"}));
      continue;
    }
    // 5023 was made expired and set online in the older form; after mending it stays online, its
    // posting date unchanged and its ending moved past the day named here; ISO strings compare in
    // date order.
    if (id == 5023) {
      ASSERT_EQ(std::get<0>(made.at(id)), 1) << "made expired";
      // Online now: its period runs from its posting past today, as a sample that was made online.
      EXPECT_EQ(std::get<0>(dates), 10);
      EXPECT_EQ(std::get<1>(dates), std::get<1>(made.at(id)));
      EXPECT_GT(std::get<3>(dates), "2026-03-03");
      continue;
    }
    // Every other advert gets back the dates the first start gave it, apart from 5002's change
    // date, which its member's own change set.
    EXPECT_EQ(std::get<1>(dates), std::get<1>(made.at(id))) << "posted";
    EXPECT_EQ(std::get<2>(dates), id == 5002 ? "2015-03-04T08:00:00" : std::get<2>(made.at(id))) << "changed";
    EXPECT_EQ(std::get<3>(dates), std::get<3>(made.at(id))) << "ending";
  }
  std::filesystem::remove_all(dir);
}

TEST(StandinDataTest, ReadsTheCatalogueFromAMasterDatabase) {
  const auto dir = std::filesystem::temp_directory_path() / ("standin-master-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "velmo.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Five tables with one link: attribute 208 is mandatory in category 2, whose parent is root
  // category 1.
  const char* schema =
      "CREATE TABLE VLCategories (id INTEGER PRIMARY KEY, nameDe TEXT, nameEn TEXT, nameFr TEXT, nameIt TEXT,"
      " parentId INTEGER, topSortOrder INTEGER, sortNumber INTEGER);"
      "CREATE TABLE VLAttributes (id INTEGER PRIMARY KEY, defaultSelectItemId INTEGER, numericRangeId INTEGER,"
      " nameDe TEXT, nameEn TEXT, nameFr TEXT, nameIt TEXT, parentId INTEGER, type INTEGER, unitDe TEXT, unitEn TEXT,"
      " unitFr TEXT, unitIt TEXT);"
      "CREATE TABLE VLAttributeEntries (id INTEGER PRIMARY KEY, parentId INTEGER, attributeId INTEGER, nameDe TEXT,"
      " nameEn TEXT, nameFr TEXT, nameIt TEXT, sortOrder INTEGER);"
      "CREATE TABLE VLNumericRanges (id INTEGER PRIMARY KEY, isDescending INTEGER, isDynamic INTEGER, isInteger INTEGER,"
      " maxValue REAL, minValue REAL, stepValue REAL, stringFormat TEXT);"
      "CREATE TABLE VLCategoryAttributes (id INTEGER PRIMARY KEY, attributeId INTEGER, categoryId INTEGER,"
      " isInSummary INTEGER, isMainSearch INTEGER, isMandatory INTEGER, isSearchable INTEGER, sortOrder INTEGER);"
      "INSERT INTO VLCategories VALUES (1, 'Alles', 'All', 'Tout', 'Tutto', NULL, 1, 1);"
      "INSERT INTO VLCategories VALUES (2, 'Velos', 'Bikes', 'Vélos', 'Bici', 1, 0, 1);"
      "INSERT INTO VLAttributes VALUES (208, 0, 0, 'Typ', NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL);"
      "INSERT INTO VLAttributeEntries VALUES (1, NULL, 208, 'Verkaufen', NULL, NULL, NULL, 1);"
      "INSERT INTO VLCategoryAttributes VALUES (1, 208, 2, 0, 0, 1, 1, 0);";
  ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  StandinOptions options = testOptions();
  options.masterDatabase = file;
  options.advertCount = 25;
  BackendStandin server(options);
  ASSERT_TRUE(server.start());
  // With masterDatabase set, the catalogue comes from that file, not the built-in one.
  EXPECT_FALSE(server.store().catalogue().isBuiltIn());
  EXPECT_EQ(server.store().advertIds().size(), 25u);
  // Every advert lands in category 2, the only category with a link, and carries its mandatory
  // attribute's only entry.
  for (int id : server.store().advertIds()) {
    const auto a = server.store().advert(id);
    EXPECT_EQ(a->categoryId, 2);
    ASSERT_EQ(a->values.size(), 1u);
    EXPECT_EQ(a->values[0].entryId, 1);
  }
  Client client(server.port());
  const Json roots = client.post("/v1/searchcounts", Json{{"CategoryId", 0}}).json();
  // The root count for category 1 must equal a search's total there, since all adverts sit in its
  // child 2.
  EXPECT_EQ(roots["1"].get<int>(), client.post("/v1/search", Json{{"CategoryId", 1}}).json()["TotalCount"].get<int>());
  const Json french = client.get("/v1/categories?language=fr").json();
  // With language fr the French names are served; the root has a null ParentId.
  EXPECT_EQ(french[1]["Name"], "Vélos");
  EXPECT_EQ(french[1]["ParentId"], 1);
  EXPECT_TRUE(french[0]["ParentId"].is_null());
  server.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace standin::testing
