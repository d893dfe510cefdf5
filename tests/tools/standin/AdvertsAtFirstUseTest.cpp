// A stand-in that reads its adverts at their first use (the app's embedded one): the counts below a category
// are answered before the adverts are read, with the numbers the adverts give; a change reads them first and
// is counted; adverts that cannot be read then are reported, not answered as none.

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/standin/StandinTestSupport.h"

namespace standin::testing {
namespace {

Catalogue builtInCatalogue() {
  Catalogue catalogue;
  catalogue.loadBuiltIn();
  return catalogue;
}

// 0 (the roots) and every category that has children: each one the counts can be asked below.
std::vector<int> parentsOf(const Catalogue& catalogue) {
  std::vector<int> parents{0};
  for (const auto& [id, category] : catalogue.categories()) {
    if (!catalogue.childrenOf(id).empty()) parents.push_back(id);
  }
  return parents;
}

StandinOptions embeddedOptions(const std::filesystem::path& dataDir) {
  StandinOptions options = testOptions();
  options.dataDir = dataDir;
  options.readDataInBackground = true;
  options.readAdvertsAtFirstUse = true;
  return options;
}

const Json kSearchBody{{"CategoryId", 0},        {"SearchDistance", 0}, {"SortOrder", false},
                       {"Language", "de"},        {"WithImagesOnly", false}, {"AdvertType", 0},
                       {"ResultRows", "5"},       {"ResultStart", 0},
                       {"AttributeFilter", {{"AttributeOrIds", nullptr}}}};

TEST(StandinAdvertsAtFirstUseTest, CountsBelowEveryCategoryAreTheAdvertsOwnBeforeAndAfterTheyAreRead) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "standin.sqlite";
  StandinStore read;  // reads its adverts at the start, as before
  std::string error;
  ASSERT_TRUE(read.open(file, builtInCatalogue(), 300, 20150301, &error)) << error;
  ASSERT_TRUE(read.advertsRead());
  StandinStore later;
  ASSERT_TRUE(later.open(file, builtInCatalogue(), 300, 20150301, &error, true)) << error;
  EXPECT_FALSE(later.advertsRead());

  const auto parents = parentsOf(read.catalogue());
  ASSERT_GT(parents.size(), 3u);
  int counted = 0;
  for (int parent : parents) {
    const auto expected = read.countsBelow(parent);
    EXPECT_EQ(later.countsBelow(parent), expected) << "below " << parent;
    for (const auto& [child, n] : expected) counted += parent == 0 ? n : 0;
  }
  EXPECT_GT(counted, 0);
  EXPECT_FALSE(later.advertsRead()) << "the counts read every advert";

  // A search reads them; the counts then come from them, the same.
  SearchQuery everything;
  EXPECT_EQ(later.search(everything).totalCount, read.search(everything).totalCount);
  EXPECT_TRUE(later.advertsRead());
  for (int parent : parents) EXPECT_EQ(later.countsBelow(parent), read.countsBelow(parent)) << "below " << parent;
}

TEST(StandinAdvertsAtFirstUseTest, FirstUsesAtOnceFromSeveralThreadsAllSeeEveryAdvert) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "standin.sqlite";
  StandinStore read;
  std::string error;
  ASSERT_TRUE(read.open(file, builtInCatalogue(), 300, 20150301, &error)) << error;
  StandinStore later;
  ASSERT_TRUE(later.open(file, builtInCatalogue(), 300, 20150301, &error, true)) << error;
  const SearchQuery everything;
  const int total = read.search(everything).totalCount;
  const auto roots = read.countsBelow(0);
  std::vector<int> totals(6, -1);
  std::vector<std::map<int, int>> counts(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    threads.emplace_back([&, i] {
      // Half of them search (which reads the adverts), half ask the counts, which need no advert read.
      if (i % 2 == 0) totals[i] = later.search(everything).totalCount;
      counts[i] = later.countsBelow(0);
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < totals.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(totals[i], total) << "thread " << i;
    }
    EXPECT_EQ(counts[i], roots) << "thread " << i;
  }
  EXPECT_TRUE(later.advertsRead());
}

TEST(StandinAdvertsAtFirstUseTest, AChangeBeforeAnyReadIsCounted) {
  testsupport::TempDir dir;
  StandinStore store;
  std::string error;
  ASSERT_TRUE(store.open(dir.path() / "standin.sqlite", builtInCatalogue(), 300, 20150301, &error, true)) << error;
  const int root = store.catalogue().rootOf(113);  // the fixed complete advert's category
  const int before = store.countsBelow(0).at(root);
  ASSERT_FALSE(store.advertsRead());

  const StoreReply reply = store.setAdvertState(kFixtureSellerId, kFirstFixtureAdvertId, false);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_TRUE(store.advertsRead());
  EXPECT_EQ(store.countsBelow(0).at(root), before - 1);
}

TEST(StandinAdvertsAtFirstUseTest, TheServerAnswersTheHomeScreensCountsWithoutReadingTheAdverts) {
  testsupport::TempDir dir;
  std::map<int, Json> expected;
  {
    StandinOptions options = testOptions();
    options.dataDir = dir.path();
    BackendStandin server(options);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    Client client(server.port());
    for (int category : {16, 0}) {
      const Reply reply = client.post("/v1/searchcounts", Json{{"CategoryId", category}});
      ASSERT_EQ(reply.status, 200) << reply.body;
      expected[category] = reply.json();
    }
    server.stop();
  }
  BackendStandin server(embeddedOptions(dir.path()));
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  Client client(server.port());
  for (int category : {16, 0}) {
    const Reply reply = client.post("/v1/searchcounts", Json{{"CategoryId", category}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), expected[category]) << "below " << category;
  }
  EXPECT_FALSE(server.store().advertsRead());

  const Reply search = client.post("/v1/search", kSearchBody);
  ASSERT_EQ(search.status, 200) << search.body;
  EXPECT_GT(search.json().value("TotalCount", 0), 0);
  EXPECT_TRUE(server.store().advertsRead());
  server.stop();
}

TEST(StandinAdvertsAtFirstUseTest, AdvertsThatCannotBeReadAtFirstUseAreReported) {
  testsupport::TempDir dir;
  BackendStandin server(embeddedOptions(dir.path()));
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  Client client(server.port());
  ASSERT_EQ(client.post("/v1/searchcounts", Json{{"CategoryId", 0}}).status, 200);
  ASSERT_FALSE(server.store().advertsRead());

  // Another program takes the table away after the start.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "standin.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE adverts RENAME TO adverts_gone", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  const Reply search = client.post("/v1/search", kSearchBody);
  EXPECT_EQ(search.status, 503) << search.body;
  EXPECT_NE(search.json().value("Message", std::string()).find("could not be read"), std::string::npos) << search.body;
  const Reply advert = client.get("/v1/advertdetails/4001?language=de");
  EXPECT_EQ(advert.status, 503) << advert.body;
  // The counts below a category need no advert read.
  EXPECT_EQ(client.post("/v1/searchcounts", Json{{"CategoryId", 0}}).status, 200);
  server.stop();
}

}  // namespace
}  // namespace standin::testing
