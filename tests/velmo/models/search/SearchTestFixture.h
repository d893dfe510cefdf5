/*
 * Gives each search test its own context over the built databases, then offers three kinds of
 * help: creating a search with a chosen id, looking up catalogue records by id, and running SQL
 * against the user database. Record lookups report a missing id as a non-fatal failure and hand
 * back the empty pointer, so the calling test keeps running. The SQL helpers go through the shared
 * database manager's user-data queue and turn a missing queue or an empty result into false, -1 or
 * no value.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/masterdata/VLAttribute.h"
#include "velmo/models/masterdata/VLAttributeEntry.h"
#include "velmo/models/masterdata/VLNumericRange.h"
#include "velmo/models/search/VLAttributeSearchParameters.h"
#include "velmo/models/search/VLSearchParameters.h"

// A fresh context with a copy of the built databases in a temporary data folder, German as the app
// language and no client (so the app's 1000 ids per result-id request).
class SearchDatabaseTest : public ::testing::Test {
 protected:
  // An ASSERT here ends the test before its body runs if the databases are not set up, so no test
  // works against a half-built context.
  void SetUp() override {
    context_.withDatabases().withLanguage(1);
    ASSERT_TRUE(context_->databaseManager().isSetUp());
  }

  // Forgets the in-memory objects so the next load reads the rows.
  void dropSearchCaches() { context_.forgetRecords(); }

  // Only the id is set; everything else keeps what create() gives it, so two searches made here
  // differ only by id.
  static std::shared_ptr<velmo::VLSearchParameters> newSearch(std::int32_t id) {
    auto search = velmo::VLSearchParameters::create();
    search->setId(id);
    return search;
  }

  // EXPECT rather than ASSERT: a missing id is logged with its number and null is returned, so the
  // caller must be ready for a null pointer.
  static std::shared_ptr<velmo::VLAttributeEntry> entry(std::int32_t id) {
    auto found = velmo::VLAttributeEntry::getById(id);
    EXPECT_TRUE(found) << "entry " << id;
    return found;
  }
  static std::shared_ptr<velmo::VLAttribute> attribute(std::int32_t id) {
    auto found = velmo::VLAttribute::getById(id);
    EXPECT_TRUE(found) << "attribute " << id;
    return found;
  }
  static std::shared_ptr<velmo::VLNumericRange> range(std::int32_t id) {
    auto found = velmo::VLNumericRange::getById(id);
    EXPECT_TRUE(found) << "range " << id;
    return found;
  }

  // Runs SQL on the user database; false on failure.
  static bool userSql(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    if (!queue) return false;
    return queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
  }
  // Reads the first column of the first row as an integer; -1 stands for a missing queue, a failed
  // query or no rows, so it cannot be told apart from a stored -1.
  static std::int64_t userCount(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    if (!queue) return -1;
    return queue->withDatabase([&](kit::DVDatabase& db) -> std::int64_t {
      auto rows = db.executeQuery(sql);
      return rows && rows->next() ? rows->longForColumnIndex(0) : -1;
    });
  }
  // Same first-row, first-column read as userCount, but as text, with no value where userCount
  // gives -1.
  static std::optional<std::string> userText(const std::string& sql) {
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    if (!queue) return std::nullopt;
    return queue->withDatabase([&](kit::DVDatabase& db) -> std::optional<std::string> {
      auto rows = db.executeQuery(sql);
      if (!rows || !rows->next()) return std::nullopt;
      return rows->stringForColumnIndex(0);
    });
  }

  // Declared before context_, so the data folder is constructed first and destroyed only after the
  // context is gone.
  testsupport::ScopedDataDir dataDir_;
  testsupport::FreshContext context_;
};
