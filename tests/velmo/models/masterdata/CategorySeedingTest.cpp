/*
 * Tests category seeding from the server in two ways. One is the class operation, which builds an
 * unstarted GET request whose callbacks go to a given observer collection. The other is the
 * client's own seeding, which passes the reply to a reader that stores categories. Both run
 * against the fixture's scripted server and wait with pump until a recording adapter hears the
 * end.
 */
#include <gtest/gtest.h>

#include "kit/operations/DVOperationObserverCollection.h"
#include "tests/support/backend/BackendModelFixture.h"
#include "velmo/models/masterdata/VLCategory.h"

namespace {

using modeltest::BackendModelTest;
using modeltest::Heard;
using modeltest::recordingAdapter;
using velmo::VLCategory;

class CategorySeedingTest : public BackendModelTest {
 protected:
  // The second test installs the seeding reader globally, and clearing it here keeps it from
  // handling category replies in later tests.
  void TearDown() override {
    velmo::VLApiClient::setCategoriesReader(nullptr);
    BackendModelTest::TearDown();
  }
};

// The class operation builds the request and leaves starting it to the caller; its callbacks reach the
// adapters the given collection holds under "getAllCategories".
TEST_F(CategorySeedingTest, SeedCategoriesFromServerBuildsTheRequestForTheCollection) {
  auto collection = kit::DVOperationObserverCollection::observerCollection();
  auto heard = std::make_shared<Heard>();
  auto adapter = recordingAdapter(heard);
  collection->addObserver(adapter, "getAllCategories");

  auto operation = VLCategory::seedCategoriesFromServer(collection);
  ASSERT_TRUE(operation);
  // The class remembers the operation it built, so it can be reached later through
  // lastSeedCategoriesOperation.
  EXPECT_EQ(VLCategory::lastSeedCategoriesOperation(), operation);
  EXPECT_EQ(operation->operationName(), "getAllCategories");
  EXPECT_EQ(operation->request().method, "GET");
  EXPECT_EQ(operation->request().url, server_->baseUrl() + "categories?language=de");
  EXPECT_TRUE(requestsTo("GET", "categories").empty());  // built, not started

  operation->start();
  // pump drives the loop until the adapter records the end; the first event it heard must be the
  // start.
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  EXPECT_EQ(heard->events.front(), "start");
  EXPECT_TRUE(heard->succeeded());
  EXPECT_EQ(heard->status, 200);
  ASSERT_EQ(requestsTo("GET", "categories").size(), 1u);
  collection->removeObserver(adapter, "getAllCategories");
}

// The client's seeding hands its reply to the category tree's reader once the start-up installed it.
TEST_F(CategorySeedingTest, TheClientsSeedingStoresTheCategoriesItReads) {
  standin::ScriptedReply reply;
  // Both rows share Id 99001 and differ only in Language, so the reader must merge them into one
  // category carrying both the German and French names.
  reply.body = R"([{"Id":99001,"ParentId":null,"Language":"de","Name":"Testkategorie","SortNumber":5},)"
               R"({"Id":99001,"ParentId":null,"Language":"fr","Name":"Catégorie test","SortNumber":5}])";
  server_->script("GET", "categories", reply);
  auto heard = std::make_shared<Heard>();
  auto adapter = recordingAdapter(heard);
  client_->addObserverForSeedCategoriesOperation(adapter);

  // Installed before asyncSeedCategories so that the reply reaches this reader.
  VLCategory::installSeedingReader();
  ASSERT_TRUE(client_->asyncSeedCategories());
  ASSERT_TRUE(pump([&] { return heard->finished(); }));
  client_->removeObserverForSeedCategoriesOperation(adapter);
  EXPECT_TRUE(heard->succeeded());

  auto category = VLCategory::getById(99001);
  ASSERT_TRUE(category);
  EXPECT_EQ(category->nameDe(), "Testkategorie");
  EXPECT_EQ(category->nameFr(), "Catégorie test");
  EXPECT_EQ(category->sortNumber(), 5);
}

}  // namespace
