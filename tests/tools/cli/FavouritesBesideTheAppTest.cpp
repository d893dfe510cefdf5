// The app's favourites and kivano-cli's on one data folder at once: the app's list (the models in this
// process, as the app holds them) and the program in child processes add and remove favourites side by
// side, against one stand-in. Whatever order their writes took, a fetch of either leaves the back-end's
// list on the folder, each advert once.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/db/DVDatabase.h"
#include "kit/db/DVSqlValue.h"
#include "kit/operations/DVJsonRequestOperation.h"
#include "kit/operations/Observation.h"
#include "kit/security/DVKeyChainStore.h"
#include "kit/security/DVKeyChainUtils.h"
#include "platform/MainQueue.h"
#include "platform/http/HttpSession.h"
#include "tests/support/Patience.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "tests/tools/cli/CliProcess.h"
#include "tools/standin/BackendStandin.h"
#include "tools/standin/StandinStore.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"
#include "velmo/models/favorites/VLAdvertDetailFavoriteList.h"
#include "velmo/models/member/VLMember.h"

namespace {

using velmo::AdvertId;

std::vector<int> idsIn(const std::string& listing) {
  std::vector<int> ids;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(std::atoi(line.substr(0, line.find('\t')).c_str()));
  return ids;
}

class FavouritesBesideTheApp : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::StandinOptions options;
    options.advertCount = 40;
    server_ = std::make_unique<standin::BackendStandin>(options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    // Both processes keep the member's password in the folder's keychain file.
    kit::DVKeyChainUtils::setStore(std::make_shared<kit::DVFileKeyChainStore>());
    const auto login = cli({"login", standin::kMemberMax.username}, std::string(standin::kMemberMax.password) + "\n");
    ASSERT_EQ(login.status, 0) << login.err;
    ASSERT_EQ(cli({"favourites", "clear"}).status, 0);
    // The app starts on the folder the program logged in on.
    context_.emplace();
    context_->withClient(server_->baseUrl(), server_->apiKey(), server_->sharedSecret()).withLanguage(1);
    ASSERT_TRUE((*context_)->currentMember()->isLoggedIn());
    list_ = (*context_)->advertDetailFavoriteList();
    ASSERT_TRUE(list_);
    ASSERT_EQ(list_->memberId(), velmo::MemberId(standin::kMemberMax.id));
    adverts_ = server_->store().advertIds();
    ASSERT_GE(adverts_.size(), 20u);
  }

  void TearDown() override {
    // Drain: no transfer in flight, the reply queue idle, its outcomes run.
    platform::MainQueue::shared().runUntil([] { return platform::http::HttpSession::shared().activeCount() == 0; },
                                           testsupport::kPatienceSeconds);
    kit::DVJsonRequestOperation::responseQueue().sync([] {});
    platform::MainQueue::shared().runPending();
    platform::MainQueue::shared().clear();
    list_.reset();
    context_.reset();
    kit::DVKeyChainUtils::setStore(nullptr);
    if (server_) server_->stop();
  }

  clitest::CliRun cli(const std::vector<std::string>& words, const std::string& input = {}) {
    auto scratch = std::make_shared<testsupport::TempDir>();
    scratches_.push_back(scratch);
    std::vector<std::string> args = {"--data-dir", data_.path().string(), "--base-url", server_->baseUrl()};
    args.insert(args.end(), words.begin(), words.end());
    return clitest::runCli(args, scratch->path(), input, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  }

  // The app's add or removal of one favourite, to its end.
  void app(bool add, int advert) {
    bool finished = false;
    auto observer = kit::makeObserver({
        .success = [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) { finished = true; },
        .failure = [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t status,
                       const kit::DVOptionalError&) {
          ADD_FAILURE() << (add ? "adding " : "removing ") << advert << " failed: " << status;
          finished = true;
        },
        .cancellation = [&] { finished = true; },
    });
    using List = velmo::VLAdvertDetailFavoriteList;
    const auto addObserver = add ? &List::addObserverForAddAdvertDetailFavoriteOperation
                                 : &List::addObserverForRemoveAdvertDetailFavoriteOperation;
    const auto removeObserver = add ? &List::removeObserverForAddAdvertDetailFavoriteOperation
                                    : &List::removeObserverForRemoveAdvertDetailFavoriteOperation;
    ((*list_).*addObserver)(observer);
    if (add)
      list_->asyncAddToFavorites(AdvertId(advert));
    else
      list_->asyncRemoveFromFavorites(AdvertId(advert));
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return finished; }, testsupport::kPatienceSeconds));
    ((*list_).*removeObserver)(observer);
  }

  // The folder's favourite rows of the member, one id per row (an advert stored twice comes twice).
  std::vector<int> storedRows() {
    std::vector<int> ids;
    velmo::userDataDatabaseQueue()->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT CAST(data AS TEXT) FROM VLHistoryEntries WHERE historyId = ? ORDER BY id",
                                  {kit::DVSqlValue("advertdetailfavorites_42")});
      while (rows && rows->next()) ids.push_back(std::atoi(rows->stringForColumnIndex(0).value_or("0").c_str()));
    });
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  testsupport::ScopedDataDir data_;
  std::unique_ptr<standin::BackendStandin> server_;
  std::optional<testsupport::FreshContext> context_;
  velmo::VLAdvertDetailFavoriteList::Ptr list_;
  std::vector<int> adverts_;
  std::vector<std::shared_ptr<testsupport::TempDir>> scratches_;
};

TEST_F(FavouritesBesideTheApp, ChangingFavouritesAtOnceEndsWithTheBackEndsListEachAdvertOnce) {
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto at = [&](int i) { return adverts_[static_cast<std::size_t>(round * 4 + i)]; };
    // At once: the program adds two and removes one the app added a round before, the app adds two others.
    auto program = std::async(std::launch::async, [&, round] {
      std::vector<clitest::CliRun> runs{cli({"favourites", "add", std::to_string(at(0))}),
                                        cli({"favourites", "add", std::to_string(at(1))})};
      if (round > 0) runs.push_back(cli({"favourites", "remove", std::to_string(adverts_[(round - 1) * 4 + 2])}));
      return runs;
    });
    app(true, at(2));
    app(true, at(3));
    for (const auto& run : program.get()) EXPECT_EQ(run.status, 0) << run.err;
    // Then each touches what the other added: the app what the program added, the program what the app did.
    app(true, at(0));
    app(false, at(1));
    EXPECT_EQ(cli({"favourites", "add", std::to_string(at(3))}).status, 0);
  }

  auto backEnd = server_->store().favoriteIds(standin::kMemberMax.id);
  std::sort(backEnd.begin(), backEnd.end());
  ASSERT_FALSE(backEnd.empty());

  // The program's sync lists the back-end's favourites, each once, and the folder holds them so.
  const auto sync = cli({"favourites", "sync"});
  ASSERT_EQ(sync.status, 0) << sync.err;
  auto listed = idsIn(sync.out);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, backEnd) << sync.out;
  EXPECT_EQ(storedRows(), backEnd);

  // So does the app's fetch (the favourites screen fetches each time it is shown).
  bool fetched = false;
  auto observer = kit::makeObserver({
      .success = [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t) { fetched = true; },
      .failure = [&](const std::shared_ptr<kit::DVOperationTarget>&, std::int32_t, const kit::DVOptionalError&) {
        fetched = true;
      },
  });
  list_->addObserverForGetAdvertDetailFavoritesOperation(observer);
  ASSERT_TRUE(list_->asyncUpdateFavorites());
  ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return fetched; }, testsupport::kPatienceSeconds));
  list_->removeObserverForGetAdvertDetailFavoritesOperation(observer);
  std::vector<int> shown;
  for (const auto& entry : list_->favoriteEntries()) shown.push_back(entry->advertDetailId().value());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, backEnd);
  EXPECT_EQ(list_->count(), static_cast<std::int32_t>(backEnd.size()));
  EXPECT_EQ(storedRows(), backEnd);
}

}  // namespace
