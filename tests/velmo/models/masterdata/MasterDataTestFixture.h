/*
 * Gives every master-data test its own data folder and a fresh context holding copies of the
 * master and text databases, with language 1 set. Helpers run raw SQL on either database queue and
 * read back a single value, so tests can plant edge rows and check what the readers stored.
 * dataDir_ is declared before context_, so it is constructed before the context and destroyed
 * after it.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLCategory.h"
#include "velmo/models/masterdata/VLCategoryAttribute.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/models/masterdata/VLResource.h"

// A fresh context with a copy of the built master and text databases in a temporary data folder and
// German as the app language. Tests may add edge rows: the copy is their own.
class MasterDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.withDatabases().withLanguage(1);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a context
    // without databases.
    ASSERT_TRUE(context_->databaseManager().isSetUp());
  }

  // Forgets the in-memory objects so the next load reads the rows again.
  void dropCaches() {
    context_.forgetRecords();
    // The list of categories without a price attribute is kept apart from the record caches, so
    // forgetting the records alone would leave the old list in place.
    velmo::VLCategory::resetCategoriesWithoutPriceAttribute();
  }

  static void setLanguage(std::int32_t language) { kit::DVLocalization::sharedLocalization().setCurrentLanguage(language); }

  static bool masterSql(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue();
    // Returns false when the queue is missing; otherwise it returns what executeStatements
    // reports, which lets one string hold several statements separated by semicolons.
    return queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
  }
  static bool textSql(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue();
    return queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
  }
  // Reads column 0 of the first row as an integer, so any single-number query works, not only
  // count(*). Both a missing queue and an empty result give -1.
  static std::int64_t count(const std::shared_ptr<kit::DVDatabaseQueue>& queue, const std::string& sql) {
    if (!queue) return -1;
    return queue->withDatabase([&](kit::DVDatabase& db) -> std::int64_t {
      auto rows = db.executeQuery(sql);
      return rows && rows->next() ? rows->longForColumnIndex(0) : -1;
    });
  }
  static std::int64_t masterCount(const std::string& sql) {
    return count(kit::DVDatabaseManager::sharedDatabaseManager().masterDataDatabaseQueue(), sql);
  }
  static std::int64_t textCount(const std::string& sql) {
    return count(kit::DVDatabaseManager::sharedDatabaseManager().textResourcesDatabaseQueue(), sql);
  }
  // Returns nullopt both when the queue is missing and when the query yields no row, and otherwise
  // the first column of the first row as a string.
  static std::optional<std::string> text(const std::shared_ptr<kit::DVDatabaseQueue>& queue, const std::string& sql) {
    if (!queue) return std::nullopt;
    return queue->withDatabase([&](kit::DVDatabase& db) -> std::optional<std::string> {
      auto rows = db.executeQuery(sql);
      return rows && rows->next() ? rows->stringForColumnIndex(0) : std::nullopt;
    });
  }

  testsupport::ScopedDataDir dataDir_;
  testsupport::FreshContext context_;
};

// Keeps the order of the records so tests can compare it with ElementsAre. It dereferences every
// element, so the list must not hold null pointers.
template <class T>
std::vector<std::int32_t> idsOf(const std::vector<std::shared_ptr<T>>& records) {
  std::vector<std::int32_t> ids;
  for (const auto& record : records) ids.push_back(record->id());
  return ids;
}
