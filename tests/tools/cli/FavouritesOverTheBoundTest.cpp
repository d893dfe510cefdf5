// A member with more favourites on the back-end than a device keeps: kivano-cli's sync keeps the newest,
// in the back-end's order, and says that the older ones are held on the server only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"

namespace {

std::vector<int> listedIdsOf(const std::string& listing) {
  std::vector<int> ids;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(std::atoi(line.substr(0, line.find('\t')).c_str()));
  return ids;
}

TEST(FavouritesOverTheBound, TheProgramKeepsTheNewestAndSaysTheOlderAreOnTheServerOnly) {
  constexpr int kOnServer = 10500;
  constexpr int kKept = velmo::VLAdvertDetailFavoriteList::kMaximumEntries;
  // The back-end's clock: the sample day while the adverts are made, then a minute on for each favourite.
  std::atomic<int> minute{0};
  const auto day = std::chrono::sys_days{std::chrono::year{2015} / 3 / 1};
  standin::StandinOptions options;
  options.advertCount = kOnServer + 100;
  options.today = [&minute, day] { return day + std::chrono::minutes(minute.load()); };
  standin::BackendStandin server(options);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  auto& store = server.store();
  const auto adverts = store.advertIds();
  ASSERT_GE(adverts.size(), static_cast<std::size_t>(kOnServer));
  ASSERT_EQ(store.removeAllFavorites(standin::kMemberMax.id).status, 200);
  for (int i = 0; i < kOnServer; ++i) {
    minute = i + 1;
    ASSERT_EQ(store.addFavorite(standin::kMemberMax.id, adverts[static_cast<std::size_t>(i)]).status, 200);
  }
  // The newest first: the last added.
  std::vector<int> newest;
  for (int i = kOnServer - 1; i >= kOnServer - kKept; --i) newest.push_back(adverts[static_cast<std::size_t>(i)]);
  const auto onServer = store.favoriteIds(standin::kMemberMax.id);
  ASSERT_EQ(onServer.size(), static_cast<std::size_t>(kOnServer));
  ASSERT_EQ(std::vector<int>(onServer.begin(), onServer.begin() + kKept), newest);

  testsupport::TempDir scratch, data;
  auto cli = [&](const std::vector<std::string>& words, const std::string& input = {}) {
    std::vector<std::string> args = {"--data-dir", data.path().string(), "--base-url", server.baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return clitest::runCli(args, scratch.path(), input, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  };
  const auto login = cli({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
  ASSERT_EQ(login.status, 0) << login.err;
  const std::string words = "this device keeps the 9999 newest favourites; any older ones are held only on the server";
  for (const char* action : {"sync", "list"}) {
    SCOPED_TRACE(action);
    const auto run = cli(std::string(action) == "sync" ? std::vector<std::string>{"favourites", "sync"}
                                                       : std::vector<std::string>{"favourites"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(listedIdsOf(run.out), newest);
    EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
  }
  // One fewer than the device keeps: nothing to say.
  const auto removed = cli({"favourites", "remove", std::to_string(newest.front())});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(listedIdsOf(removed.out).size(), static_cast<std::size_t>(kKept - 1));
  EXPECT_EQ(removed.err.find("older ones"), std::string::npos) << removed.err;
}

}  // namespace
