/*
 * Helpers shared by the advert model tests: a VLAdvertDetail::Fields value with every stored field
 * filled, a call that empties the shared manager's entity caches, and small readers that run SQL
 * straight on the user database through the shared manager's user-data queue instead of through
 * the model classes. storedRow reports each column's SQLite storage class with its text form, so a
 * test can check the encoding a model wrote to disk. AdvertDatabaseTest gives every test its own
 * data folder and a fresh context with databases. The readers need that set-up; without a queue
 * they return false, -1, an empty string or an empty map.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/db/DVDatabaseManager.h"
#include "kit/localization/DVLocalization.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/models/adverts/VLAddress.h"
#include "velmo/models/adverts/VLAdvertDetail.h"
#include "velmo/models/adverts/VLAdvertDetailAttribute.h"
#include "velmo/models/adverts/VLPicture.h"
#include "velmo/models/adverts/VLUser.h"

namespace adverttest {

// Whole seconds since 1970, as the API's dates are.
inline kit::DVDate at(std::int64_t seconds) { return kit::DVDate(std::chrono::seconds(seconds)); }

// An advert with every stored field set.
inline velmo::VLAdvertDetail::Fields everyAdvertField() {
  using namespace velmo;
  VLAdvertDetail::Fields f;
  f.addressId = 12;
  f.externalUrl = "https://example.invalid/a/7";
  f.isFullyPopulated = true;
  f.abstractString = "3.5 Zimmer";
  f.type = VLAdvertTypeOfferForRent;
  f.description = "Schöne Wohnung mit Balkon";
  // The three dates differ and run posted < modified < expiring (1425200700 < 1425290400 <
  // 1428000000), so a mix-up between these fields shows in a comparison.
  f.expiring = at(1428000000);
  f.location = "8001 Zürich";
  f.modified = at(1425290400);
  f.title = "Helle Wohnung am See";
  f.posted = at(1425200700);
  f.thumbnail = "http://127.0.0.1/img/7_t.jpg";
  f.categoryId = 2;
  // A fractional price, so a value stored as REAL is told apart from one cut to an integer.
  f.price = 1850.5;
  f.userId = 55;
  f.productIds = std::vector<std::int32_t>{1, 4};
  f.advertDetailLinks = std::map<std::string, std::string>{{"de", "http://x/de/7"}, {"fr", "http://x/fr/7"}};
  f.state = VLAdvertStateDraft;
  f.externalCode = "EXT-1";
  f.language = "de";
  f.contactType = VLContactTypeFormAndPhone;
  f.hits = 12;
  return f;
}

// Acts on the shared manager, so it empties the caches of whatever context is set up at the time.
inline void dropAdvertCaches() { kit::DVDatabaseManager::sharedDatabaseManager().dropEntityCaches(); }

// Runs SQL on the user database through its own connection.
inline bool userSql(const std::string& sql) {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  // Short-circuits to false when there is no queue; otherwise it is the result of
  // executeStatements.
  return queue && queue->withDatabase([&](kit::DVDatabase& db) { return db.executeStatements(sql); });
}

inline std::int64_t userCount(const std::string& sql) {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  // -1 stands for no queue, a failed query or no row alike, so a test cannot tell these cases
  // apart.
  if (!queue) return -1;
  return queue->withDatabase([&](kit::DVDatabase& db) -> std::int64_t {
    auto rows = db.executeQuery(sql);
    // Only the first column of the first row is read; further rows are ignored.
    return rows && rows->next() ? rows->longForColumnIndex(0) : -1;
  });
}

inline std::string userText(const std::string& sql) {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  if (!queue) return {};
  return queue->withDatabase([&](kit::DVDatabase& db) -> std::string {
    auto rows = db.executeQuery(sql);
    // A NULL in the first column gives "" here, the same as no row.
    return rows && rows->next() ? rows->stringForColumnIndex(0).value_or("") : std::string();
  });
}

// Column -> "<storage class>:<value as text>" of one row of the user database, e.g. "real:1850.5",
// "blob:[1,4]", "null:": what a file written by the app holds, whatever reads it.
inline std::map<std::string, std::string> storedRow(const std::string& table, std::int32_t id) {
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  std::map<std::string, std::string> row;
  if (!queue) return row;
  // inDatabase is used because the result is gathered into `row` by reference rather than
  // returned.
  queue->inDatabase([&](kit::DVDatabase& db) {
    std::vector<std::string> names;
    // table_info returns one row per column; its "name" column gives the list of columns to read
    // one at a time.
    if (auto info = db.executeQuery("PRAGMA table_info(" + table + ")")) {
      while (info->next()) names.push_back(info->stringForColumn("name").value_or(""));
    }
    for (const auto& name : names) {
      // CAST of NULL to TEXT is NULL, so coalesce turns it into '' and a NULL column reads
      // "null:"; a REAL 1425300000 reads "real:1425300000.0".
      auto value = db.executeQuery("SELECT typeof(" + name + ") || ':' || coalesce(CAST(" + name + " AS TEXT), '') FROM " +
                                       table + " WHERE id = ?",
                                   {kit::DVSqlValue(id)});
      // A column appears in the map only when a row with this id exists, so an unknown id gives an
      // empty map.
      if (value && value->next()) row[name] = value->stringForColumnIndex(0).value_or("?");
    }
  });
  return row;
}

// A fresh context with a copy of the built databases in a temporary data folder, German as the app
// language.
class AdvertDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.withDatabases().withLanguage(1);
    // A failed assertion here ends SetUp only, and gtest then skips the test body.
    ASSERT_TRUE(context_->databaseManager().isSetUp());
  }

  // Declared before context_, so the data folder exists before the context is built and outlives
  // it on destruction.
  testsupport::ScopedDataDir dataDir_;
  testsupport::FreshContext context_;
};

}  // namespace adverttest
