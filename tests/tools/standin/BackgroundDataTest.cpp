// A stand-in that reads its data on its own thread after start() (the app's embedded one): requests sent at
// once wait for the data instead of failing, a stop during the reading ends, and data that cannot be read is
// reported by every request instead of a silent hang.

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/standin/StandinTestSupport.h"

namespace standin::testing {
namespace {

StandinOptions backgroundOptions() {
  StandinOptions options = testOptions();
  options.readDataInBackground = true;
  return options;
}

TEST(StandinBackgroundDataTest, RequestsSentAtOnceAreAnsweredFromTheData) {
  BackendStandin server(backgroundOptions());
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  Client client(server.port());
  const Reply counts = client.post("/v1/searchcounts", Json{{"CategoryId", 0}});
  ASSERT_EQ(counts.status, 200) << counts.body;
  EXPECT_TRUE(counts.json().is_object());
  EXPECT_FALSE(counts.json().empty());
  const Json body{{"CategoryId", 0},    {"SearchDistance", 0}, {"SortOrder", false},   {"Language", "de"},
                  {"WithImagesOnly", false}, {"AdvertType", 0},   {"ResultRows", "5"},     {"ResultStart", 0},
                  {"AttributeFilter", {{"AttributeOrIds", nullptr}}}};
  const Reply search = client.post("/v1/search", body);
  ASSERT_EQ(search.status, 200) << search.body;
  EXPECT_GT(search.json().value("TotalCount", 0), 0);
  server.stop();
}

TEST(StandinBackgroundDataTest, StopsWhileOrRightAfterReading) {
  // Stopped at once, the server may still be reading, about to listen or listening: each way stop() ends.
  for (int i = 0; i < 5; ++i) {
    BackendStandin server(backgroundOptions());
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    server.stop();
    EXPECT_FALSE(server.isRunning());
  }
}

TEST(StandinBackgroundDataTest, UnreadableDataIsReportedByEveryRequest) {
  testsupport::TempDir dir;
  // A folder where the database file should be: SQLite cannot open it.
  std::filesystem::create_directories(dir.path() / "standin.sqlite");
  StandinOptions options = backgroundOptions();
  options.dataDir = dir.path();
  BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  Client client(server.port());
  const Reply reply = client.post("/v1/searchcounts", Json{{"CategoryId", 0}});
  EXPECT_EQ(reply.status, 503);
  EXPECT_NE(reply.json().value("Message", std::string()).find("could not be read"), std::string::npos) << reply.body;
  server.stop();
}

// A FIFO beside the database (its log, index or journal, which SQLite opens by name) is not opened: the data
// counts as unreadable, every request says which file, and the stop ends, instead of a reading thread that
// waits for the FIFO's other end for good.
TEST(StandinBackgroundDataTest, AFifoAmongTheDataFilesIsReportedByEveryRequestNotWaitedOn) {
  for (const char* name : {"standin.sqlite-wal", "standin.sqlite-journal"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0600), 0);
    StandinOptions options = backgroundOptions();
    options.dataDir = dir.path();
    BackendStandin server(options);
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    Client client(server.port());
    const Reply reply = client.post("/v1/searchcounts", Json{{"CategoryId", 0}});
    EXPECT_EQ(reply.status, 503);
    EXPECT_NE(reply.json().value("Message", std::string()).find((dir.path() / name).string() + " is not a regular file (a FIFO)"),
              std::string::npos)
        << reply.body;
    server.stop();
  }
}

}  // namespace
}  // namespace standin::testing
