#include "velmo/context/VLContext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/client/VLApiClient.h"
#include "velmo/models/history/VLSearchHistoryList.h"
#include "velmo/models/lists/VLAdvertDetailList.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/member/VLMember.h"
#include "velmo/models/search/VLSearchParameters.h"
#include "velmo/modelcontext/ModelContext.h"

namespace {

using velmo::ModelContext;
using velmo::VLApiClient;
using velmo::VLCategory;

constexpr const char* kUnreachable = "http://127.0.0.1:9/v1/";  // no request is made

bool masterSql(const std::string& sql) {
  auto queue = velmo::modelContext()->databaseManager().masterDataDatabaseQueue();
  return queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
}

TEST(VLContextTest, TheClassAccessorsGiveTheInstalledContextsObjects) {
  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  context.withClient(kUnreachable).withLanguage(3);
  EXPECT_EQ(ModelContext::current(), context.get());
  EXPECT_EQ(velmo::VLContext::current(), context.get());
  EXPECT_EQ(&kit::DVDatabaseManager::sharedDatabaseManager(), &context->databaseManager());
  EXPECT_EQ(&kit::DVLocalization::sharedLocalization(), &context->localization());
  EXPECT_EQ(VLApiClient::apiClient(), context.client());
  EXPECT_EQ(kit::DVDatabaseManager::sharedDatabaseManager().userDataDatabasePath().parent_path(), data.path());
  EXPECT_EQ(kit::DVLocalization::sharedLocalization().appLanguageIsoString(), "fr");
  // The context's localization reads the texts of the context's own text database.
  EXPECT_NE(context->localization().localizedTextForKey("apps.loading"), "apps.loading");
  // A second set-up into the same context gives its client.
  EXPECT_EQ(VLApiClient::setupWithBaseUrl("http://127.0.0.1:1/other/", false, "2.0", "k", "s", false), context.client());
}

TEST(VLContextTest, WithoutAnInstalledContextKitGivesItsProcessObjectsAndAModelFailsTheTest) {
  {
    testsupport::ScopedDataDir data;
    testsupport::FreshContext context;
    context.withClient(kUnreachable);
  }
  EXPECT_EQ(ModelContext::installed(), nullptr);
  EXPECT_EQ(velmo::VLContext::current(), nullptr);
  EXPECT_FALSE(kit::DVDatabaseManager::sharedDatabaseManager().isSetUp());
  // A model reaching for its context without one would read and write the process's databases in
  // silence; in a test binary it ends the run with the reason instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ModelContext::current(), "Programming error: a model needs its context, and no model context is installed");
  EXPECT_DEATH(VLCategory::getById(113), "no model context is installed");
  EXPECT_DEATH(VLApiClient::apiClient(), "no model context is installed");
}

// Two contexts one after the other, as two tests (or two start-ups) in one process: the second sees
// nothing of the first's member, lists, databases, caches, language or clock.
TEST(VLContextTest, TwoContextsInSequenceShareNothing) {
  std::weak_ptr<velmo::VLContext> first;
  std::shared_ptr<VLCategory> kept;  // a record of the first context that outlives it
  {
    testsupport::ScopedDataDir data;
    testsupport::FreshContext context;
    context.withClient(kUnreachable).withLanguage(3);
    first = context.get();
    context->setClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'425'200'000)); });
    context->currentMember()->setUsername("max");
    ASSERT_TRUE(context->searchHistoryList()->addToHistory("cid=113"));
    // A changed row read into the identity cache, and the memo of the categories without a price.
    ASSERT_TRUE(masterSql("UPDATE VLCategories SET nameDe = 'Erster Kontext' WHERE id = 113; "
                          "DELETE FROM VLCategoryAttributes WHERE categoryId = 113"));
    kept = VLCategory::getById(113);
    ASSERT_EQ(kept->nameDe(), "Erster Kontext");
    ASSERT_EQ(VLCategory::categoriesWithoutPriceAttribute().count(113), 1u);
    context->advertDetailList()->searchParameters()->setSearchText("Velo");
  }
  // Nothing the first context made (client, member, lists) keeps it alive.
  EXPECT_TRUE(first.expired());

  testsupport::ScopedDataDir data;
  testsupport::FreshContext context;
  EXPECT_FALSE(context->databaseManager().isSetUp());
  EXPECT_EQ(context.client(), nullptr);
  EXPECT_EQ(context->localization().appLanguageIsoString(), std::nullopt);
  EXPECT_GT(context->now(), std::chrono::system_clock::time_point(std::chrono::seconds(1'600'000'000)));

  context.withClient(kUnreachable);
  EXPECT_EQ(context->currentMember()->username(), std::nullopt);
  EXPECT_EQ(context->searchHistoryList()->count(), 0);
  // The record still held is the first context's: the second's identity cache starts empty.
  EXPECT_EQ(VLCategory::getById(113)->nameDe(), "Personenwagen");
  EXPECT_NE(VLCategory::getById(113), kept);
  EXPECT_EQ(VLCategory::sharedCache().count(), 0u) << "nobody holds the second context's record";
  EXPECT_EQ(VLCategory::categoriesWithoutPriceAttribute().count(113), 0u);
  EXPECT_EQ(context->advertDetailList()->searchParameters()->searchText(), std::nullopt);
}

}  // namespace
