#include "velmo/migration/VLDatabaseMigrationHelper.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

namespace fs = std::filesystem;

VLDatabaseMigrationHelper& VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper() {
  static VLDatabaseMigrationHelper helper;
  return helper;
}

std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion2() {
  return {
      "CREATE TABLE temp_advertDetails AS SELECT * FROM VLAdvertDetails",
      "DROP TABLE VLAdvertDetails",
      "CREATE TABLE `VLAdvertDetails` (`advertDetailLinks` BLOB, `advertDetailListId` INTEGER, `addressId` INTEGER, "
      "`externalUrl` VARCHAR, `userId` INTEGER, `isFullyPopulated` SMALLINT, `abstractString` VARCHAR, "
      "`categoryId` INTEGER, `type` INTEGER, `description` VARCHAR, `expiring` VARCHAR, `location` VARCHAR, "
      "`modified` VARCHAR, `posted` VARCHAR, `title` VARCHAR, `productIds` BLOB, `thumbnail` VARCHAR, "
      "`price` DOUBLE PRECISION, `id` INTEGER NOT NULL, UNIQUE (`id`), PRIMARY KEY (`id`))",
      "INSERT INTO VLAdvertDetails SELECT * FROM temp_advertDetails",
      "DROP TABLE temp_advertDetails",
  };
}

std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion3() {
  return {
      "CREATE TABLE temp_advertDetails AS SELECT advertDetailLinks, addressId, externalUrl, userId, isFullyPopulated, "
      "abstractString, categoryId, type, description, expiring, location, modified, posted, title, productIds, "
      "thumbnail, price, id, 10 as 'state', '' as 'externalCode' FROM VLAdvertDetails",
      "DROP TABLE VLAdvertDetails",
      "CREATE TABLE `VLAdvertDetails` (`advertDetailLinks` BLOB, `addressId` INTEGER, `externalCode` VARCHAR, "
      "`externalUrl` VARCHAR, `userId` INTEGER, `isFullyPopulated` SMALLINT, `abstractString` VARCHAR, "
      "`categoryId` INTEGER, `type` INTEGER, `description` VARCHAR, `expiring` VARCHAR, `title` VARCHAR, "
      "`location` VARCHAR, `modified` VARCHAR, `posted` VARCHAR, `thumbnail` VARCHAR, `productIds` BLOB, "
      "`state` INTEGER, `price` DOUBLE PRECISION, `id` INTEGER NOT NULL, UNIQUE (`id`), PRIMARY KEY (`id`))",
      "INSERT INTO VLAdvertDetails (advertDetailLinks, addressId, externalUrl, userId, isFullyPopulated, "
      "abstractString, categoryId, type, description, expiring, title, location, modified, posted, thumbnail, "
      "productIds, price, id, state, externalCode) SELECT advertDetailLinks, addressId, externalUrl, userId, "
      "isFullyPopulated, abstractString, categoryId, type, description, expiring, title, location, modified, posted, "
      "thumbnail, productIds, price, id, state, externalCode FROM temp_advertDetails",
      "DROP TABLE temp_advertDetails",
      "CREATE TABLE temp_advertDetailLists AS SELECT * FROM VLAdvertDetailLists",
      "DROP TABLE VLAdvertDetailLists",
      "  CREATE TABLE `VLAdvertDetailLists` (`offset` BLOB, `searchParameterId` INTEGER NOT NULL, "
      "`name` VARCHAR NOT NULL, `pageSize` INTEGER, `id` INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE (`name`))",
      "INSERT INTO VLAdvertDetailLists (offset, id, name, searchParameterId, pageSize) SELECT _offset, id, "
      "'default' AS name, searchParameterId, pageSize FROM temp_advertDetailLists LIMIT 1",
      "DROP TABLE temp_advertDetailLists",
  };
}

std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion4() {
  return {
      "ALTER TABLE VLPictures ADD COLUMN sortOrder INTEGER DEFAULT 0",
      "ALTER TABLE VLPictures ADD COLUMN pictureId INTEGER DEFAULT 0",
      "ALTER TABLE VLAdvertDetails ADD COLUMN hits INTEGER DEFAULT 0",
      "ALTER TABLE VLAdvertDetails ADD COLUMN language VARCHAR",
      "ALTER TABLE VLAdvertDetails ADD COLUMN contactType INTEGER",
      "CREATE TABLE temp_addresses AS SELECT * FROM VLAddresses",
      "DROP TABLE VLAddresses",
      "CREATE TABLE `VLAddresses` (`zip` VARCHAR, `city` VARCHAR, `countryCode` VARCHAR, `gender` INTEGER, "
      "`street` VARCHAR, `firstname` VARCHAR, `lastname` VARCHAR, `phoneMobile` VARCHAR, `phonePrivate` VARCHAR, "
      "`id` INTEGER PRIMARY KEY AUTOINCREMENT, latitude DOUBLE PRECISION DEFAULT 0, "
      "longitude DOUBLE PRECISION DEFAULT 0)",
      // The ids are carried over: adverts refer to their address by id.
      "INSERT INTO VLAddresses (id, zip, city, countryCode, gender, street, firstname, lastname, phoneMobile, "
      "phonePrivate, latitude, longitude) SELECT id, zip, city, countryCode, gender, street, '', name, '', phone, 0, 0 "
      "FROM temp_addresses",
      "DROP TABLE temp_addresses",
  };
}

// Storing an advert asks whether another advert still points at the address it replaces; without the
// index that question read every stored advert, at each advert of a page and at each advert opened.
std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion5() {
  return {"CREATE INDEX IF NOT EXISTS ix_VLAdvertDetails_address ON VLAdvertDetails (addressId)"};
}

// The same question for sellers: removing an advert, and the purge's sweep of sellers no advert refers to,
// read every stored advert without it.
std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion6() {
  return {"CREATE INDEX IF NOT EXISTS ix_VLAdvertDetails_user ON VLAdvertDetails (userId)"};
}

// A list page's advert whose object is the one its rows were last made from is not read back: the digest
// of that object kept with the advert's row, and triggers that clear it when another writer changes the
// rows in place (rows added or deleted the reader finds by itself: no trigger for each row it or a purge
// writes). A later step that rebuilds one of these tables must make its triggers again.
// The advert row's trigger names every column but the digest: clearing the digest then fires no trigger and
// SQLite updates the rows in one pass, without a temporary table at each firing; the old and the new owner
// are cleared in two statements, as a list ("IN (OLD.x, NEW.x)") is looked up through a temporary index.
std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion7() {
  return {
      "ALTER TABLE VLAdvertDetails ADD COLUMN replyDigest BLOB",
      // A file from before the attribute values were kept has no table for them to hang a trigger on.
      "CREATE TABLE IF NOT EXISTS VLAdvertDetailAttributes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "advertDetailId INTEGER, attributeEntryId INTEGER, attributeId INTEGER, inputDate REAL, "
      "inputNumber DOUBLE PRECISION, inputText VARCHAR)",
      "CREATE INDEX IF NOT EXISTS ix_VLAdvertDetailAttributes_advert ON VLAdvertDetailAttributes (advertDetailId)",
      "CREATE TRIGGER VLAdvertDetails_digest_update AFTER UPDATE OF advertDetailLinks, addressId, externalCode, "
      "externalUrl, userId, isFullyPopulated, abstractString, categoryId, type, description, expiring, title, location, "
      "modified, posted, thumbnail, productIds, state, price, id, hits, language, contactType ON VLAdvertDetails "
      "WHEN OLD.replyDigest IS NOT NULL AND NEW.replyDigest IS OLD.replyDigest "
      "BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE id = NEW.id; END",
      "CREATE TRIGGER VLPictures_digest_update AFTER UPDATE ON VLPictures "
      "BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE id = OLD.advertDetailId AND replyDigest IS NOT NULL; "
      "UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE id = NEW.advertDetailId AND replyDigest IS NOT NULL; END",
      "CREATE TRIGGER VLAdvertDetailAttributes_digest_update AFTER UPDATE ON VLAdvertDetailAttributes "
      "BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE id = OLD.advertDetailId AND replyDigest IS NOT NULL; "
      "UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE id = NEW.advertDetailId AND replyDigest IS NOT NULL; END",
      "CREATE TRIGGER VLUsers_digest_update AFTER UPDATE ON VLUsers "
      "BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE userId = OLD.id AND replyDigest IS NOT NULL; "
      "UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE userId = NEW.id AND replyDigest IS NOT NULL; END",
      "CREATE TRIGGER VLAddresses_digest_update AFTER UPDATE ON VLAddresses "
      "BEGIN UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE addressId = OLD.id AND replyDigest IS NOT NULL; "
      "UPDATE VLAdvertDetails SET replyDigest = NULL "
      "WHERE addressId = NEW.id AND replyDigest IS NOT NULL; END",
  };
}

namespace {

// Each member's favourites keep one row per advert: the newest.
constexpr const char* kKeepNewestFavoriteRows =
    "DELETE FROM VLHistoryEntries WHERE id IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY "
    "historyId, data ORDER BY dateModified DESC, id DESC) AS rank FROM VLHistoryEntries "
    "WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_') WHERE rank > 1)";
// What the favourites' unique index is on, after its name.
constexpr const char* kFavoriteIndexDefinition =
    "ON VLHistoryEntries (historyId, data) WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_'";
// Its WHERE clause as canonicalSql() writes it.
constexpr std::string_view kFavoriteIndexClause = "wheresubstr(historyid,1,22)='advertdetailfavorites_'";

// Statement text without white space and in lower case outside quotes: two spellings of one statement
// read the same.
std::string canonicalSql(std::string_view sql) {
  std::string out;
  char quote = 0;
  for (const char c : sql) {
    if (quote) {
      out += c;
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      quote = c == '[' ? ']' : c;
      out += c;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

bool namesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Processes sharing a data folder each wrote favourites from a copy of the rows read once, and an advert
// could get two rows in a member's list: each list keeps one row per advert (its newest), and an index
// keeps it so.
std::vector<std::string> VLDatabaseMigrationHelper::updatesToVersion8() {
  return {
      // A file from before the histories were kept has no table to clean.
      "CREATE TABLE IF NOT EXISTS VLHistoryEntries (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB, "
      "dateModified REAL, historyId VARCHAR)",
      kKeepNewestFavoriteRows,
      std::string("CREATE UNIQUE INDEX IF NOT EXISTS ") + kFavoriteIndexName + " " + kFavoriteIndexDefinition,
  };
}

bool VLDatabaseMigrationHelper::favoriteIndexIsIntact(kit::DVDatabase& db) {
  // Its own name, on its table (an index of that name on another table keeps nothing here)...
  auto master = db.executeQuery("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND name = ?",
                                {kit::DVSqlValue(kFavoriteIndexName)});
  if (!master || !master->next()) return false;
  const auto table = master->stringForColumnIndex(0);
  const auto sql = master->stringForColumnIndex(1);
  if (!table || !namesEqual(*table, "VLHistoryEntries") || !sql) return false;
  // ...unique and partial, made by a statement...
  auto list = db.executeQuery("SELECT \"unique\", origin, partial FROM pragma_index_list('VLHistoryEntries') "
                              "WHERE name = ?",
                              {kit::DVSqlValue(kFavoriteIndexName)});
  if (!list || !list->next() || list->intForColumnIndex(0) != 1 || list->stringForColumnIndex(1) != "c" ||
      list->intForColumnIndex(2) != 1)
    return false;
  // ...keyed by historyId then data, ascending, as the columns compare...
  auto columns = db.executeQuery(
      "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
      {kit::DVSqlValue(kFavoriteIndexName)});
  const char* const keys[] = {"historyId", "data"};
  std::size_t count = 0;
  while (columns && columns->next()) {
    const auto name = columns->stringForColumnIndex(0);
    if (count == std::size(keys) || !name || !namesEqual(*name, keys[count]) || columns->intForColumnIndex(1) != 0 ||
        !namesEqual(columns->stringForColumnIndex(2).value_or(""), "BINARY"))
      return false;
    ++count;
  }
  if (count != std::size(keys)) return false;
  // ...over the favourites' rows only: the WHERE clause after the column list.
  const std::string canonical = canonicalSql(*sql);
  const auto close = canonical.find(')');
  return close != std::string::npos && std::string_view(canonical).substr(close + 1) == kFavoriteIndexClause;
}

bool VLDatabaseMigrationHelper::mendFavoriteIndexIfNeeded(kit::DVDatabaseQueue& queue) {
  if (queue.withDatabase([](kit::DVDatabase& db) { return favoriteIndexIsIntact(db); })) return true;
  int removed = 0;
  bool mended = false;
  const bool committed = queue.inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    // Under the write lock: another process starting on the folder may have mended it meanwhile.
    if (favoriteIndexIsIntact(db)) return;
    const auto run = [&](const std::string& sql) {
      if (db.executeUpdate(sql)) return true;
      platform::log(fmt::format("Last error: {}", db.lastErrorMessage()));
      rollback = true;
      return false;
    };
    if (!run(std::string("DROP INDEX IF EXISTS ") + kFavoriteIndexName) || !run(kKeepNewestFavoriteRows)) return;
    removed = db.changes();
    mended = run(std::string("CREATE UNIQUE INDEX ") + kFavoriteIndexName + " " + kFavoriteIndexDefinition);
  });
  if (!committed) {
    platform::log(fmt::format("Failed mending the favourites' index {}", kFavoriteIndexName));
    return false;
  }
  if (mended)
    platform::log(fmt::format("The favourites' index {} was missing or not as made: made again, {} doubled "
                              "favourite rows removed",
                              kFavoriteIndexName, removed));
  return true;
}

bool VLDatabaseMigrationHelper::updateDatabaseSchemasIfNeeded(int* failureCode) {
  auto queue = modelContext()->databaseManager().userDataDataDatabaseQueue();
  if (!queue) {
    platform::log("Failed applying updates: the user database is not available");
    if (failureCode) *failureCode = 0;
    return false;
  }
  return updateUserDatabaseIfNeeded(*queue, failureCode);
}

bool VLDatabaseMigrationHelper::updateUserDatabaseIfNeeded(kit::DVDatabaseQueue& queue, int* failureCode) {
  // A later step builds on the shape the earlier one leaves; after a failed step it would at best
  // fail too and at worst stamp a version past the missing changes.
  const bool migrated = applyUpdates(updatesToVersion2(), 2, queue, failureCode) &&
                        applyUpdates(updatesToVersion3(), 3, queue, failureCode) &&
                        applyUpdates(updatesToVersion4(), 4, queue, failureCode) &&
                        applyUpdates(updatesToVersion5(), 5, queue, failureCode) &&
                        applyUpdates(updatesToVersion6(), 6, queue, failureCode) &&
                        applyUpdates(updatesToVersion7(), 7, queue, failureCode) &&
                        applyUpdates(updatesToVersion8(), 8, queue, failureCode);
  // A file at the current version may still have lost what a step made (the step to 8 makes its index only
  // where none of its name exists). A mend that fails is logged and tried again at the next start; the
  // lists work without the index, as before the step.
  if (migrated) mendFavoriteIndexIfNeeded(queue);
  return migrated;
}

bool VLDatabaseMigrationHelper::applyUpdates(const std::vector<std::string>& statements, std::int32_t version,
                                             kit::DVDatabaseQueue& queue, int* failureCode) {
  int failure = 0;
  const int current = queue.withDatabase([&](kit::DVDatabase& db) {
    const int read = db.userVersion();
    failure = db.lastErrorCode();
    return read;
  });
  if (current >= version) return true;

  bool ran = false;
  bool stored = false;
  queue.inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    ran = true;
    auto fail = [&] {
      failure = db.lastErrorCode();
      platform::log(fmt::format("Last error: {}", db.lastErrorMessage()));
      rollback = true;
    };
    // Read again under the write lock: another process starting on the same folder may have applied
    // this step since the version was read above, and applying it twice fails (and the start-up would
    // then take the file for one that cannot be migrated).
    if (db.userVersion() >= version) {
      stored = true;
      return;
    }
    for (const auto& sql : statements) {
      if (!db.executeUpdate(sql)) return fail();
    }
    // Inside the step's transaction: the schema change and its version are stored together.
    if (!db.setUserVersion(version)) return fail();
    // Committed here so that a commit the disk refuses is told apart from a statement that does not fit.
    if (db.commit()) {
      stored = true;
    } else {
      failure = db.lastErrorCode();
      platform::log(fmt::format("Last error: {}", db.lastErrorMessage()));
      if (db.isInTransaction()) db.rollback();
    }
  });
  // The transaction could not begin (a lock, a file that cannot be read or written): the reason is the
  // connection's last error.
  if (!ran) failure = queue.withDatabase([](kit::DVDatabase& db) { return db.lastErrorCode(); });
  if (!stored) {
    platform::log(fmt::format("Failed applying updates for v{}", version));
    if (failureCode) *failureCode = failure;
  }
  return stored;
}

fs::path VLDatabaseMigrationHelper::filePathOfOldDatabase() const {
  return kit::DVDatabaseManager::applicationDocumentsDirectory() / "userdata.sqlite";
}

bool VLDatabaseMigrationHelper::deleteOldDatabase() {
  const fs::path path = filePathOfOldDatabase();
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  fs::remove(path, ec);
  if (ec) {
    platform::log(fmt::format("Error deleting {}", path.string()));
    return false;
  }
  return true;
}

}  // namespace velmo
