/*
 * Tests the migration of the user database file. Each test builds a SQLite file at an older schema
 * version, either from hand-written fixtures or from the shipped userdata.sql with the later
 * additions cut out, stamps its user_version, and runs VLDatabaseMigrationHelper on it through a
 * DVDatabaseQueue. The result is compared column by column, index by index and trigger by trigger
 * with a fresh database made from the shipped schema, and the rows are checked to have survived.
 * Further tests cover a step that fails and rolls back, steps at or past the file's version,
 * several connections migrating one file at once, the rebuilding of the favourites' unique index,
 * and the path through the database manager's installed file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/context/FreshContext.h"
#include "velmo/migration/VLDatabaseMigrationHelper.h"

namespace fs = std::filesystem;

namespace {

// Every successful migration must leave the file at this version; the tests compare user_version
// against it instead of a literal.
constexpr int kCurrent = velmo::VLDatabaseMigrationHelper::kCurrentUserDatabaseVersion;

// Left without its closing parenthesis, so fixtureV1 can close it bare and fixtureV2 can append
// the key constraints. Its column order matters because the advert inserts in fixtureV1 give no
// column list.
const char* const kV1Adverts =
    "CREATE TABLE VLAdvertDetails (advertDetailLinks BLOB, advertDetailListId INTEGER, addressId INTEGER, "
    "externalUrl VARCHAR, userId INTEGER, isFullyPopulated SMALLINT, abstractString VARCHAR, categoryId INTEGER, "
    "type INTEGER, description VARCHAR, expiring VARCHAR, location VARCHAR, modified VARCHAR, posted VARCHAR, "
    "title VARCHAR, productIds BLOB, thumbnail VARCHAR, price DOUBLE PRECISION, id INTEGER NOT NULL";
const char* const kOldLists =
    "CREATE TABLE VLAdvertDetailLists (_offset BLOB, id INTEGER PRIMARY KEY AUTOINCREMENT, searchParameterId INTEGER, "
    "pageSize INTEGER)";
const char* const kOldPictures =
    "CREATE TABLE VLPictures (id INTEGER PRIMARY KEY AUTOINCREMENT, size INTEGER, filePath VARCHAR, "
    "advertDetailId INTEGER)";
// The name and phone values stored here must reach lastname and phonePrivate after migration, as
// advertCities checks.
const char* const kOldAddresses =
    "CREATE TABLE VLAddresses (id INTEGER PRIMARY KEY AUTOINCREMENT, zip, city, countryCode, gender INTEGER, street, "
    "name, phone)";
// VLUsers has the same shape in every fixture.
const char* const kUsers = "CREATE TABLE VLUsers (id INTEGER PRIMARY KEY, username VARCHAR)";

// Rows shared by every fixture version; adverts 100 and 200 point at addresses 5 and 9.
std::vector<std::string> commonRows() {
  // Order matters: fixtureV3 takes entries 1 to 3 and skips entry 0, because its lists table has
  // other columns.
  return {
      "INSERT INTO VLAdvertDetailLists (_offset, id, searchParameterId, pageSize) VALUES (40, 1, 1, 20), (0, 2, 2, 20), "
      "(0, 3, 3, 10)",
      "INSERT INTO VLPictures (id, size, filePath, advertDetailId) VALUES (1, 2, '/pics/1.jpg', 100)",
      "INSERT INTO VLAddresses (id, zip, city, countryCode, gender, street, name, phone) VALUES "
      "(5, '8001', 'Zürich', 'ch', 1, 'Bahnhofstrasse 1', 'Muster', '044 000 00 00'), "
      "(9, '3011', 'Bern', 'ch', 0, 'Marktgasse 2', 'Beispiel', '031 000 00 00')",
      "INSERT INTO VLUsers (id, username) VALUES (77, 'member')",
  };
}

// Entry 0 is the adverts table, which fixtureV2 replaces. Both advert inserts give all 19 values
// in declared order. Advert 100 fills nearly every column while 200 leaves most of them NULL, so
// both full and sparse rows pass through the steps. This version has no key on id, so a duplicate
// id can still be inserted, which the rollback test relies on.
std::vector<std::string> fixtureV1() {
  std::vector<std::string> s = {std::string(kV1Adverts) + ")", kOldLists, kOldPictures, kOldAddresses, kUsers,
                                "INSERT INTO VLAdvertDetails VALUES (NULL, 1, 5, 'http://x/100', 77, 1, 'abstract', 4, "
                                "2, 'desc', '2030-01-01', 'Zürich', 'm', 'p', 'Bike', NULL, 'thumb', 150.5, 100)",
                                "INSERT INTO VLAdvertDetails VALUES (NULL, 2, 9, NULL, 77, 0, NULL, 4, 2, NULL, NULL, "
                                "'Bern', NULL, NULL, 'Sofa', NULL, NULL, 80, 200)"};
  for (auto& r : commonRows()) s.push_back(r);
  return s;
}

// Version 2 differs from version 1 only in the adverts' UNIQUE and PRIMARY KEY on id.
std::vector<std::string> fixtureV2() {
  auto s = fixtureV1();
  s[0] = std::string(kV1Adverts) + ", UNIQUE (id), PRIMARY KEY (id))";
  return s;
}

// Version 3 as the steps up to it leave it: quoted names, externalCode and state on the adverts,
// and a lists table with offset, a required unique name and one row. Advert 100 holds state 6 and
// externalCode X1, values that would be overwritten if the step to 3 ran again.
std::vector<std::string> fixtureV3() {
  std::vector<std::string> s = {
      "CREATE TABLE `VLAdvertDetails` (`advertDetailLinks` BLOB, `addressId` INTEGER, `externalCode` VARCHAR, "
      "`externalUrl` VARCHAR, `userId` INTEGER, `isFullyPopulated` SMALLINT, `abstractString` VARCHAR, "
      "`categoryId` INTEGER, `type` INTEGER, `description` VARCHAR, `expiring` VARCHAR, `title` VARCHAR, "
      "`location` VARCHAR, `modified` VARCHAR, `posted` VARCHAR, `thumbnail` VARCHAR, `productIds` BLOB, "
      "`state` INTEGER, `price` DOUBLE PRECISION, `id` INTEGER NOT NULL, UNIQUE (`id`), PRIMARY KEY (`id`))",
      "CREATE TABLE `VLAdvertDetailLists` (`offset` BLOB, `searchParameterId` INTEGER NOT NULL, "
      "`name` VARCHAR NOT NULL, `pageSize` INTEGER, `id` INTEGER PRIMARY KEY AUTOINCREMENT, UNIQUE (`name`))",
      kOldPictures,
      kOldAddresses,
      kUsers,
      "INSERT INTO VLAdvertDetails (id, addressId, title, state, externalCode, price) VALUES "
      "(100, 5, 'Bike', 6, 'X1', 150.5), (200, 9, 'Sofa', 10, '', 80)",
      "INSERT INTO VLAdvertDetailLists (offset, searchParameterId, name, pageSize, id) VALUES (40, 1, 'default', 20, 1)",
  };
  // Pictures, addresses and users come from commonRows; the lists row above takes the place of
  // entry 0.
  auto rows = commonRows();
  s.push_back(rows[1]);
  s.push_back(rows[2]);
  s.push_back(rows[3]);
  return s;
}

// Writes the statements into the file in order and stamps user_version, which is the version the
// tests treat as the file's own.
void build(const fs::path& file, const std::vector<std::string>& statements, int version) {
  kit::DVDatabase db(file);
  ASSERT_TRUE(db.open());
  for (const auto& sql : statements) ASSERT_TRUE(db.executeUpdate(sql)) << sql;
  ASSERT_TRUE(db.setUserVersion(version));
}

using ColumnInfo = std::tuple<std::string, std::string, int, std::string, int>;  // name, type, notnull, default, pk

// One ColumnInfo per column in declared order. A NULL default becomes an empty string, so columns
// without a default compare equal across files.
std::vector<ColumnInfo> columns(kit::DVDatabase& db, const std::string& table) {
  std::vector<ColumnInfo> out;
  auto rows = db.executeQuery("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table});
  while (rows && rows->next()) {
    out.emplace_back(*rows->stringForColumn("name"), *rows->stringForColumn("type"), rows->intForColumn("notnull"),
                     rows->stringForColumn("dflt_value").value_or(""), rows->intForColumn("pk"));
  }
  return out;
}

// "index: column" for each index of the table that names a column (not the key's own).
std::vector<std::string> indexedColumns(kit::DVDatabase& db, const std::string& table) {
  std::vector<std::string> out;
  // origin 'c' keeps only indexes made by CREATE INDEX. Ordering by index name and then column
  // position lets two files with the same indexes compare equal whatever order the indexes were
  // made in.
  auto rows = db.executeQuery(
      "SELECT il.name, ii.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii WHERE il.origin = 'c' "
      "ORDER BY il.name, ii.seqno",
      {table});
  while (rows && rows->next()) out.push_back(*rows->stringForColumnIndex(0) + ": " + *rows->stringForColumnIndex(1));
  return out;
}

// Reads userdata.sql from the test-support source directory and falls back to the directory
// compiled into the test. Only a failure of the fallback is reported, and an empty schema is then
// returned.
std::string shippedSchema() {
  std::string sql;
  const fs::path relative = "resources/sql/userdata.sql";
  if (platform::Paths::readFile(testsupport::sourceDir() / relative, sql)) return sql;
  EXPECT_TRUE(platform::Paths::readFile(fs::path(KIVANO_TEST_SOURCE_DIR) / relative, sql));
  return sql;
}

// The shipped schema as a file of `version` had it: without what the steps after that version add.
std::string schemaAtVersion(int version) {
  // The cuts run from the newest step backward, each applying only below the version that added
  // it. Version 6 loses the favourites' index, replyDigest and the triggers; version 4 also loses
  // both advert indexes.
  std::string schema = shippedSchema();
  auto cut = [&](const std::string& text) {
    const auto at = schema.find(text);
    // Each cut must match the shipped text exactly, so rewording userdata.sql fails here instead
    // of leaving newer parts in an older schema. The ASSERT returns from the lambda only.
    ASSERT_NE(at, std::string::npos) << text;
    schema.erase(at, text.size());
  };
  // The prefix advertdetailfavorites_ is 22 characters long, which is why the index's condition
  // compares substr(historyId, 1, 22).
  if (version < 8) {
    cut("-- A member's favourites hold each advert once.\n"
        "CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data)\n"
        "  WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_';\n");
  }
  if (version < 7) {
    cut(" replyDigest BLOB,");
    // Removes each trigger from CREATE TRIGGER through its END; (the + 4 is the length of "END;").
    // Searching again from the same position finds the next trigger, because the erase moved the
    // following text up to it.
    for (auto at = schema.find("CREATE TRIGGER"); at != std::string::npos; at = schema.find("CREATE TRIGGER", at)) {
      const auto end = schema.find("END;", at);
      EXPECT_NE(end, std::string::npos);
      schema.erase(at, end + 4 - at);
    }
  }
  if (version < 6) cut("CREATE INDEX ix_VLAdvertDetails_user ON VLAdvertDetails (userId);");
  if (version < 5) cut("CREATE INDEX ix_VLAdvertDetails_address ON VLAdvertDetails (addressId);");
  return schema;
}

// "name on table: statement" of each trigger, white space collapsed.
std::vector<std::string> triggers(kit::DVDatabase& db) {
  // Ordered by name, so the lists compare position by position.
  std::vector<std::string> out;
  auto rows = db.executeQuery("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
  while (rows && rows->next()) {
    std::string sql;
    // Runs of spaces and newlines become one space and leading ones are dropped, so "BEGIN\n
    // UPDATE" becomes "BEGIN UPDATE" and triggers that differ only in layout compare equal. Tabs
    // are kept as they are.
    for (char c : rows->stringForColumnIndex(2).value_or("")) {
      const bool space = c == ' ' || c == '\n';
      if (space && (sql.empty() || sql.back() == ' ')) continue;
      sql += space ? ' ' : c;
    }
    out.push_back(*rows->stringForColumnIndex(0) + " on " + *rows->stringForColumnIndex(1) + ": " + sql);
  }
  return out;
}

class MigrationTest : public ::testing::Test {
 protected:
  // Builds the file and then opens the queue the helper migrates through.
  std::shared_ptr<kit::DVDatabaseQueue> queueOn(const std::vector<std::string>& statements, int version) {
    build(file, statements, version);
    return kit::DVDatabaseQueue::databaseQueueWithPath(file);
  }
  // Opens a separate connection on the current file for each call and returns what f returns, so
  // the checks read what the helper committed.
  template <class F>
  auto read(F&& f) {
    kit::DVDatabase db(file);
    EXPECT_TRUE(db.open());
    return f(db);
  }
  void expectShippedShape() {
    // A database built from the shipped schema serves as the expected shape.
    kit::DVDatabase shipped;
    ASSERT_TRUE(shipped.open());
    ASSERT_TRUE(shipped.executeStatements(shippedSchema()));
    read([&](kit::DVDatabase& db) {
      // The column lists of the four tables the steps change, the adverts' named indexes and every
      // trigger must match the shipped schema, and the temporary tables used while rebuilding must
      // be gone.
      for (const char* table : {"VLAdvertDetails", "VLAdvertDetailLists", "VLAddresses", "VLPictures"}) {
        EXPECT_EQ(columns(db, table), columns(shipped, table)) << table;
      }
      EXPECT_EQ(indexedColumns(db, "VLAdvertDetails"), indexedColumns(shipped, "VLAdvertDetails"));
      EXPECT_EQ(triggers(db), triggers(shipped));
      EXPECT_FALSE(db.tableExists("temp_advertDetails"));
      EXPECT_FALSE(db.tableExists("temp_advertDetailLists"));
      EXPECT_FALSE(db.tableExists("temp_addresses"));
      return 0;
    });
  }
  // Adverts joined to their addresses: the ids must still resolve after the rebuild.
  std::vector<std::string> advertCities() {
    return read([](kit::DVDatabase& db) {
      std::vector<std::string> out;
      // Each row reads back as id:city:lastname:phonePrivate, so the fixture's old name and phone
      // values must have arrived under the new column names.
      auto rows = db.executeQuery(
          "SELECT a.id, ad.city, ad.lastname, ad.phonePrivate FROM VLAdvertDetails a JOIN VLAddresses ad ON ad.id = "
          "a.addressId ORDER BY a.id");
      while (rows && rows->next()) {
        out.push_back(std::to_string(rows->intForColumn("id")) + ":" + *rows->stringForColumn("city") + ":" +
                      *rows->stringForColumn("lastname") + ":" + *rows->stringForColumn("phonePrivate"));
      }
      return out;
    });
  }
  int version() {
    return read([](kit::DVDatabase& db) { return db.userVersion(); });
  }

  // Each test gets its own directory. Tests that loop over cases point file at a new name per
  // case, so each case starts from an empty file.
  testsupport::TempDir dir;
  fs::path file = dir / "userdata.sqlite";
  // The shared helper instance, the same object in every test.
  velmo::VLDatabaseMigrationHelper& helper = velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper();
};

// A file made from the shipped schema and stamped current must come through with no log line at
// all, so even the favourites' index check finds nothing to rebuild.
TEST_F(MigrationTest, ShippedDatabaseAtCurrentVersionPassesUntouched) {
  kit::DVDatabase db(file);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(shippedSchema()));
  ASSERT_TRUE(db.setUserVersion(kCurrent));
  db.close();
  auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(file);
  platform::LogCapture log;
  EXPECT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_TRUE(log.lines().empty()) << log.joined();
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
}

// The steps of the query plan SQLite picks for the statement, joined.
std::string queryPlan(kit::DVDatabase& db, const std::string& sql, const kit::DVSqlArguments& arguments) {
  // Column 3 of EXPLAIN QUERY PLAN holds the detail text, such as a SCAN of a table or a SEARCH
  // naming the index it uses.
  auto plan = db.executeQuery("EXPLAIN QUERY PLAN " + sql, arguments);
  std::string steps;
  while (plan && plan->next()) steps += plan->stringForColumnIndex(3).value_or("") + "; ";
  return steps;
}

// Files of the versions before the address index (4) and before the seller index (5): the steps after
// them run, and each question of whether another advert still points at an address or a seller (storing
// or removing an advert, the purge's sweep) reads an index instead of every stored advert.
TEST_F(MigrationTest, FromVersions4And5TheAdvertsGainTheirReferenceIndexes) {
  // At version 4 neither index exists. At version 5 the address index exists, so only the two
  // seller questions must scan there.
  const struct {
    int version;
  } cases[] = {{4}, {5}};
  const struct {
    std::string sql;
    kit::DVSqlArguments arguments;
    std::string index;
  } questions[] = {
      {"SELECT count(*) FROM VLAdvertDetails WHERE addressId = ? AND id <> ?",
       {kit::DVSqlValue(5), kit::DVSqlValue(100)}, "ix_VLAdvertDetails_address"},
      {"SELECT id FROM VLUsers WHERE id NOT IN (SELECT userId FROM VLAdvertDetails WHERE userId IS NOT NULL)", {},
       "ix_VLAdvertDetails_user"},
      {"DELETE FROM VLUsers WHERE id IN (SELECT userId FROM VLAdvertDetails WHERE id = ?1) AND id NOT IN "
       "(SELECT userId FROM VLAdvertDetails WHERE id <> ?1 AND userId IS NOT NULL)",
       {kit::DVSqlValue(100)}, "ix_VLAdvertDetails_user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    file = dir / ("userdata-v" + std::to_string(c.version) + ".sqlite");
    const std::string schema = schemaAtVersion(c.version);
    {
      kit::DVDatabase db(file);
      ASSERT_TRUE(db.open());
      ASSERT_TRUE(db.executeStatements(schema));
      for (const auto& question : questions) {
        // A question whose index this version already has is skipped. The others must scan the
        // adverts table, which shows that the index is what changes the plan afterwards.
        if (schema.find(question.index) != std::string::npos) continue;
        const std::string steps = queryPlan(db, question.sql, question.arguments);
        EXPECT_NE(steps.find("SCAN VLAdvertDetails"), std::string::npos) << question.sql << ": " << steps;
      }
      // Both adverts share address 5 and seller 7 and seller 8 has none, so the
      // unreferenced-seller question must return exactly {8}.
      ASSERT_TRUE(db.executeUpdate("INSERT INTO VLUsers (id, username) VALUES (7, 'anna'), (8, 'ben')"));
      ASSERT_TRUE(db.executeUpdate(
          "INSERT INTO VLAdvertDetails (id, addressId, userId, title) VALUES (100, 5, 7, 'Bike'), (200, 5, 7, 'Sofa')"));
      ASSERT_TRUE(db.setUserVersion(c.version));
    }
    auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(file);
    ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
    EXPECT_EQ(version(), kCurrent);
    expectShippedShape();
    read([&](kit::DVDatabase& db) {
      for (const auto& question : questions) {
        const std::string steps = queryPlan(db, question.sql, question.arguments);
        // After migration every plan must name its index.
        EXPECT_NE(steps.find(question.index), std::string::npos) << question.sql << ": " << steps;
      }
      auto rows = db.executeQuery("SELECT count(*) FROM VLAdvertDetails WHERE addressId = 5 AND userId = 7");
      EXPECT_TRUE(rows && rows->next());
      EXPECT_EQ(rows->intForColumnIndex(0), 2);
      auto unreferenced = db.executeQuery(questions[1].sql);
      std::vector<int> ids;
      while (unreferenced && unreferenced->next()) ids.push_back(unreferenced->intForColumnIndex(0));
      EXPECT_EQ(ids, std::vector<int>{8}) << "the seller no advert refers to";
      return 0;
    });
  }
}

// A file of version 6: its adverts gain an empty reply digest and keep their rows, and from then on any
// write to an advert's row, pictures, attribute values, seller or address clears that advert's digest
// (and no other's), whoever writes it; rows added or deleted clear nothing (the reader finds those).
TEST_F(MigrationTest, FromVersion6TheAdvertsGainAReplyDigestThatEveryOtherWriteClears) {
  file = dir / "userdata-v6.sqlite";
  {
    kit::DVDatabase db(file);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeStatements(schemaAtVersion(6)));
    // Two adverts, each with its own address, seller, picture and attribute value, so a write to
    // one owner's row can be told apart from a write to the other's.
    for (const char* sql : {
             "INSERT INTO VLUsers (id, username) VALUES (7, 'anna'), (8, 'ben')",
             "INSERT INTO VLAddresses (id, city) VALUES (5, 'Bern'), (6, 'Chur')",
             "INSERT INTO VLAdvertDetails (id, addressId, userId, title) VALUES (100, 5, 7, 'Bike'), (200, 6, 8, 'Sofa')",
             "INSERT INTO VLPictures (size, filePath, advertDetailId) VALUES (1, 'a', 100), (1, 'b', 200)",
             "INSERT INTO VLAdvertDetailAttributes (advertDetailId, attributeId) VALUES (100, 1), (200, 1)",
         }) {
      ASSERT_TRUE(db.executeUpdate(sql)) << sql;
    }
    ASSERT_TRUE(db.setUserVersion(6));
  }
  auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(file);
  ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
  read([&](kit::DVDatabase& db) {
    auto text = [&](const std::string& sql) {
      std::vector<std::string> out;
      auto rows = db.executeQuery(sql);
      while (rows && rows->next()) out.push_back(rows->stringForColumnIndex(0).value_or("NULL"));
      return out;
    };
    // The added column starts NULL, shown as none, for both adverts, and the other columns keep
    // their values.
    EXPECT_EQ(text("SELECT id || ':' || addressId || ':' || userId || ':' || title || ':' || "
                   "iif(replyDigest IS NULL, 'none', hex(replyDigest)) FROM VLAdvertDetails ORDER BY id"),
              (std::vector<std::string>{"100:5:7:Bike:none", "200:6:8:Sofa:none"}));
    // The four counts are concatenated: 2, 2, 2 and 2 give "2222".
    EXPECT_EQ(text("SELECT (SELECT count(*) FROM VLPictures) || (SELECT count(*) FROM VLAdvertDetailAttributes) || "
                   "(SELECT count(*) FROM VLUsers) || (SELECT count(*) FROM VLAddresses)"),
              std::vector<std::string>{"2222"});

    // Each write starts from both adverts holding the digest 01; what each holds after it ("none": cleared).
    const struct {
      const char* write;
      const char* digest100;
      const char* digest200;
    } writes[] = {
        {"UPDATE VLAdvertDetails SET replyDigest = X'02' WHERE id = 100", "02", "01"},  // the digest's own write
        {"UPDATE VLAdvertDetails SET title = 'Rad' WHERE id = 100", "none", "01"},
        {"INSERT INTO VLAdvertDetails (id, title) VALUES (100, 'Velo') ON CONFLICT(id) DO UPDATE SET title = excluded.title",
         "none", "01"},
        // A picture or value added or deleted leaves the digest: it covers their row ids.
        {"INSERT INTO VLPictures (size, filePath, advertDetailId) VALUES (2, 'c', 100)", "01", "01"},
        {"UPDATE VLPictures SET sortOrder = 2 WHERE advertDetailId = 100", "none", "01"},
        {"DELETE FROM VLPictures WHERE advertDetailId = 100 AND size = 2", "01", "01"},
        {"UPDATE VLPictures SET sortOrder = 3 WHERE advertDetailId = 200", "01", "none"},
        {"INSERT INTO VLAdvertDetailAttributes (advertDetailId, attributeId) VALUES (100, 2)", "01", "01"},
        {"UPDATE VLAdvertDetailAttributes SET inputText = 'x' WHERE advertDetailId = 100", "none", "01"},
        {"DELETE FROM VLAdvertDetailAttributes WHERE advertDetailId = 100 AND attributeId = 2", "01", "01"},
        {"UPDATE VLUsers SET username = 'anna m.' WHERE id = 7", "none", "01"},
        {"DELETE FROM VLUsers WHERE id = 7", "01", "01"},  // the reader looks for the seller's row
        {"INSERT INTO VLUsers (id, username) VALUES (7, 'anna')", "01", "01"},  // no seller an advert points at goes
        {"UPDATE VLUsers SET username = 'ben b.' WHERE id = 8", "01", "none"},
        {"UPDATE VLAddresses SET city = 'Thun' WHERE id = 5", "none", "01"},
        {"DELETE FROM VLAddresses WHERE id = 5", "01", "01"},  // and for the address's
        // An address row added takes a new id: no advert points at it. (This one, put back under the id of
        // the row deleted above by plain SQL, is not seen; the app never gives an address row its id.)
        {"INSERT INTO VLAddresses (id, city) VALUES (5, 'Bern')", "01", "01"},
        // A row moved to another owner clears the old owner's digest and the new one's.
        {"UPDATE VLPictures SET advertDetailId = 200 WHERE advertDetailId = 100", "none", "none"},
        {"UPDATE VLAdvertDetailAttributes SET advertDetailId = 100 WHERE advertDetailId = 200", "none", "none"},
        {"UPDATE VLUsers SET id = 9 WHERE id = 8", "01", "none"},
        {"UPDATE VLAdvertDetails SET userId = 7 WHERE id = 200", "01", "none"},
    };
    // Before each write both digests are set back to 01. The reset writes only replyDigest, which
    // the first row shows the triggers leave alone, so the reset cannot clear a digest itself.
    for (const auto& w : writes) {
      SCOPED_TRACE(w.write);
      EXPECT_TRUE(db.executeUpdate("UPDATE VLAdvertDetails SET replyDigest = X'01' WHERE replyDigest IS NOT X'01'"));
      EXPECT_TRUE(db.executeUpdate(w.write));
      // Ordered by id, so the first entry is advert 100's digest and the second is advert 200's.
      EXPECT_EQ(text("SELECT iif(replyDigest IS NULL, 'none', hex(replyDigest)) FROM VLAdvertDetails ORDER BY id"),
                (std::vector<std::string>{w.digest100, w.digest200}));
    }
    // Clearing a digest adds no temporary table to a row's update: one made at each firing cost a page
    // reader more than the rows it wrote.
    for (const char* update : {"UPDATE VLAdvertDetails SET title = 'x' WHERE id = 100",
                               "UPDATE VLPictures SET filePath = 'x' WHERE id = 1",
                               "UPDATE VLAdvertDetailAttributes SET inputText = 'x' WHERE id = 1",
                               "UPDATE VLUsers SET username = 'x' WHERE id = 7",
                               "UPDATE VLAddresses SET city = 'x' WHERE id = 5"}) {
      SCOPED_TRACE(update);
      std::vector<std::string> opcodes;
      // EXPLAIN lists the program's opcodes in column 1. An OpenEphemeral opcode would mean a
      // temporary table is built when the update runs its triggers.
      auto program = db.executeQuery(std::string("EXPLAIN ") + update);
      while (program && program->next()) opcodes.push_back(program->stringForColumnIndex(1).value_or(""));
      // An empty listing would pass the count without showing anything, so the listing must have
      // opcodes.
      EXPECT_FALSE(opcodes.empty());
      EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), "OpenEphemeral"), 0);
    }
    return 0;
  });
}

// A file of version 7 whose favourites hold an advert twice (two processes on one folder each added it
// from a copy of the rows): each member's favourites keep one row per advert, the newest, and a second one
// can no longer be stored. The other histories keep their rows as they are.
TEST_F(MigrationTest, FromVersion7EachFavouriteKeepsOneRowAndCannotGetASecond) {
  file = dir / "userdata-v7.sqlite";
  // One history row whose data is the given text stored as a blob; dateModified decides which
  // duplicate is newest.
  auto row = [](const char* history, const char* data, double date) {
    return std::string("INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (CAST('") + data +
           "' AS BLOB), " + std::to_string(date) + ", '" + history + "')";
  };
  {
    kit::DVDatabase db(file);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeStatements(schemaAtVersion(7)));
    // Member 42's favourites hold advert 7 at 10 and 20 and advert 8 at 15, 5 and 5, so the rows
    // at 20 and 15 must remain. The history and unfinished-insertion rows are doubled too and must
    // keep both copies.
    for (const auto& sql : {row("advertdetailfavorites_42", "7", 10), row("advertdetailfavorites_42", "8", 15),
                            row("advertdetailfavorites_42", "7", 20), row("advertdetailfavorites_42", "8", 5),
                            row("advertdetailfavorites_42", "8", 5), row("advertdetailfavorites_43", "7", 30),
                            row("advertdetailhistory_42", "7", 1), row("advertdetailhistory_42", "7", 2),
                            row("insertionunfinished", "{}", 3), row("insertionunfinished", "{}", 4)})
      ASSERT_TRUE(db.executeUpdate(sql)) << sql;
    ASSERT_TRUE(db.setUserVersion(7));
  }
  auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(file);
  ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_EQ(version(), kCurrent);
  read([](kit::DVDatabase& db) {
    std::vector<std::string> rows;
    auto stored = db.executeQuery(
        "SELECT historyId, CAST(data AS TEXT), dateModified FROM VLHistoryEntries ORDER BY historyId, dateModified, id");
    while (stored && stored->next())
      rows.push_back(*stored->stringForColumnIndex(0) + " " + *stored->stringForColumnIndex(1) + " " +
                     std::to_string(stored->intForColumnIndex(2)));
    EXPECT_EQ(rows, (std::vector<std::string>{"advertdetailfavorites_42 8 15", "advertdetailfavorites_42 7 20",
                                              "advertdetailfavorites_43 7 30", "advertdetailhistory_42 7 1",
                                              "advertdetailhistory_42 7 2", "insertionunfinished {} 3",
                                              "insertionunfinished {} 4"}));
    // The same advert is refused a second time only within one member's favourites; another
    // member's favourites and a plain history both take it.
    const char* again =
        "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (CAST('7' AS BLOB), 40, ?)";
    EXPECT_FALSE(db.executeUpdate(again, {kit::DVSqlValue("advertdetailfavorites_42")})) << "a second row of 7";
    EXPECT_TRUE(db.executeUpdate(again, {kit::DVSqlValue("advertdetailfavorites_44")})) << "another member's";
    EXPECT_TRUE(db.executeUpdate(again, {kit::DVSqlValue("advertdetailhistory_42")})) << "another history";
    return 0;
  });
}

// A file at the current version that lost the favourites' unique index, its favourites stored twice since,
// and in some an index of the same name that is not the one the step makes: each start checks the index,
// and where it is not as made, the favourites keep one row per advert (the newest), the index is made again
// and the log says so once. A second start finds it intact.
TEST_F(MigrationTest, AtTheCurrentVersionALostOrImpostorFavouriteIndexIsMadeAgainWithOneRowPerFavourite) {
  // Each case leaves either no index or one that shares the favourites' index name but not its
  // definition; favoriteIndexIsIntact must reject them all.
  const struct {
    const char* name;
    const char* impostor;  // made after the index was dropped and the rows doubled
  } cases[] = {
      {"dropped", nullptr},
      {"on another table", "CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLSearchJobs (userId, created)"},
      {"not unique",
       "CREATE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data) "
       "WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_'"},
      {"another column",
       "CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data, dateModified) "
       "WHERE substr(historyId, 1, 22) = 'advertdetailfavorites_'"},
      {"other rows", "CREATE UNIQUE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId, data) "
                     "WHERE historyId = 'advertdetailfavorites_0'"},
      {"every row, descending", "CREATE INDEX ux_VLHistoryEntries_favorite ON VLHistoryEntries (historyId DESC, data)"},
  };
  // This log line must appear exactly once for each file that is repaired.
  constexpr const char* kMended = "The favourites' index ux_VLHistoryEntries_favorite was missing or not as made";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file = dir / (std::string("userdata-") + c.name + ".sqlite");
    {
      kit::DVDatabase db(file);
      ASSERT_TRUE(db.open());
      ASSERT_TRUE(db.executeStatements(shippedSchema()));
      // Three favourite rows and two history rows are stored, then the index is dropped and every
      // favourite row copied with a date 5 lower: 7@10, 8@20 and 7@30 gain 7@5, 8@15 and 7@25.
      // Those are the 3 doubled rows the log must report. The history rows are not copied.
      for (const char* sql : {
               "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (CAST('7' AS BLOB), 10, "
               "'advertdetailfavorites_42'), (CAST('8' AS BLOB), 20, 'advertdetailfavorites_42'), (CAST('7' AS BLOB), "
               "30, 'advertdetailfavorites_43'), (CAST('7' AS BLOB), 1, 'advertdetailhistory_42'), (CAST('7' AS BLOB), "
               "2, 'advertdetailhistory_42')",
               "DROP INDEX ux_VLHistoryEntries_favorite",
               "INSERT INTO VLHistoryEntries (data, dateModified, historyId) SELECT data, dateModified - 5, historyId "
               "FROM VLHistoryEntries WHERE historyId LIKE 'advertdetailfavorites%'",
           })
        ASSERT_TRUE(db.executeUpdate(sql)) << sql;
      if (c.impostor) {
        ASSERT_TRUE(db.executeUpdate(c.impostor));
      }
      EXPECT_FALSE(velmo::VLDatabaseMigrationHelper::favoriteIndexIsIntact(db));
      // The file is stamped current, so the repair must come from the check made at each start and
      // not from a version step.
      ASSERT_TRUE(db.setUserVersion(kCurrent));
    }
    auto queue = kit::DVDatabaseQueue::databaseQueueWithPath(file);
    {
      platform::LogCapture log;
      ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
      const auto lines = log.lines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(kMended) != std::string::npos; }),
                1)
          << log.joined();
      EXPECT_TRUE(log.contains("made again, 3 doubled favourite rows removed")) << log.joined();
    }
    read([](kit::DVDatabase& db) {
      EXPECT_TRUE(velmo::VLDatabaseMigrationHelper::favoriteIndexIsIntact(db));
      std::vector<std::string> rows;
      auto stored = db.executeQuery(
          "SELECT historyId, CAST(data AS TEXT), dateModified FROM VLHistoryEntries ORDER BY historyId, dateModified");
      while (stored && stored->next())
        rows.push_back(*stored->stringForColumnIndex(0) + " " + *stored->stringForColumnIndex(1) + " " +
                       std::to_string(stored->intForColumnIndex(2)));
      // The newest of each pair survives, which are the rows from before the doubling; the history
      // rows are untouched.
      EXPECT_EQ(rows, (std::vector<std::string>{"advertdetailfavorites_42 7 10", "advertdetailfavorites_42 8 20",
                                                "advertdetailfavorites_43 7 30", "advertdetailhistory_42 7 1",
                                                "advertdetailhistory_42 7 2"}));
      // The impostor index on VLSearchJobs must be dropped, leaving only the one index the shipped
      // schema gives that table.
      auto indexes = db.executeQuery("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VLSearchJobs'");
      EXPECT_TRUE(indexes && indexes->next());
      EXPECT_EQ(indexes->intForColumnIndex(0), 1) << "only the jobs' own index";
      EXPECT_FALSE(db.executeUpdate(
          "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (CAST('7' AS BLOB), 40, "
          "'advertdetailfavorites_42')"))
          << "a second row of 7";
      return 0;
    });
    // A second start on the repaired file must find the index intact and log nothing.
    platform::LogCapture again;
    EXPECT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
    EXPECT_TRUE(again.lines().empty()) << again.joined();
  }
}

// Starting at 3, only the steps after 3 may run, and the columns they add must come with their
// defaults.
TEST_F(MigrationTest, FromVersion3OnlyTheLastStepRuns) {
  auto queue = queueOn(fixtureV3(), 3);
  ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
  EXPECT_EQ(advertCities(), (std::vector<std::string>{"100:Zürich:Muster:044 000 00 00", "200:Bern:Beispiel:031 000 00 00"}));
  read([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT sortOrder, pictureId FROM VLPictures");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumn("sortOrder"), 0);
    EXPECT_EQ(rows->intForColumn("pictureId"), 0);
    rows = db.executeQuery("SELECT hits, language, contactType, state, externalCode FROM VLAdvertDetails ORDER BY id");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumn("hits"), 0);
    EXPECT_TRUE(rows->columnIsNull("language"));
    EXPECT_EQ(rows->intForColumn("state"), 6);  // the step to 3 did not run again
    EXPECT_EQ(rows->stringForColumn("externalCode"), "X1");
    rows = db.executeQuery("SELECT firstname, phoneMobile, latitude, longitude FROM VLAddresses");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn("firstname"), "");
    EXPECT_EQ(rows->stringForColumn("phoneMobile"), "");
    EXPECT_EQ(rows->doubleForColumn("latitude"), 0.0);
    // New addresses continue after the carried-over ids.
    EXPECT_TRUE(db.executeUpdate("INSERT INTO VLAddresses (city) VALUES ('Basel')"));
    // Addresses 5 and 9 were carried over, so AUTOINCREMENT hands out 10 next.
    EXPECT_EQ(db.lastInsertRowId(), 10);
    return 0;
  });
}

// Lists 2 and 3 are dropped and list 1 keeps its values under the new columns with the name
// default; every advert gets state 10 and an empty externalCode.
TEST_F(MigrationTest, FromVersion2OnlyTheFirstListSurvivesAndAdvertsGoOnline) {
  auto queue = queueOn(fixtureV2(), 2);
  ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
  read([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT id, name, offset, searchParameterId, pageSize FROM VLAdvertDetailLists");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumn("id"), 1);
    EXPECT_EQ(rows->stringForColumn("name"), "default");
    EXPECT_EQ(rows->intForColumn("offset"), 40);
    EXPECT_EQ(rows->intForColumn("pageSize"), 20);
    EXPECT_FALSE(rows->next());
    rows = db.executeQuery("SELECT id, state, externalCode, title, price FROM VLAdvertDetails ORDER BY id");
    int count = 0;
    while (rows && rows->next()) {
      ++count;
      EXPECT_EQ(rows->intForColumn("state"), 10);
      EXPECT_EQ(rows->stringForColumn("externalCode"), "");
    }
    EXPECT_EQ(count, 2);
    return 0;
  });
  // The adverts' address ids still resolve after the lists and adverts are rebuilt.
  EXPECT_EQ(advertCities().size(), 2u);
}

// From version 1 every step runs in turn, and each value of the nearly full advert 100 must arrive
// unchanged.
TEST_F(MigrationTest, FromVersion1AllStepsRunAndKeepTheData) {
  auto queue = queueOn(fixtureV1(), 1);
  ASSERT_TRUE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
  EXPECT_EQ(advertCities(), (std::vector<std::string>{"100:Zürich:Muster:044 000 00 00", "200:Bern:Beispiel:031 000 00 00"}));
  read([](kit::DVDatabase& db) {
    auto rows = db.executeQuery(
        "SELECT externalUrl, userId, isFullyPopulated, categoryId, title, location, thumbnail, price FROM "
        "VLAdvertDetails WHERE id = 100");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn("externalUrl"), "http://x/100");
    EXPECT_EQ(rows->intForColumn("userId"), 77);
    EXPECT_TRUE(rows->boolForColumn("isFullyPopulated"));
    EXPECT_EQ(rows->intForColumn("categoryId"), 4);
    EXPECT_EQ(rows->stringForColumn("title"), "Bike");
    EXPECT_EQ(rows->stringForColumn("location"), "Zürich");
    EXPECT_EQ(rows->stringForColumn("thumbnail"), "thumb");
    EXPECT_DOUBLE_EQ(rows->doubleForColumn("price"), 150.5);
    // Tables no step touches keep their rows.
    rows = db.executeQuery("SELECT username FROM VLUsers WHERE id = 77");
    EXPECT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn("username"), "member");
    return 0;
  });
}

// Several processes starting on one folder migrate the same file at once, each through its own
// connection: every one succeeds and each step runs once (run twice, a step fails on what it made).
TEST_F(MigrationTest, ConcurrentMigrationsOfOneFileEachSucceedAndRunEveryStepOnce) {
  // Six queues on one file, each with its own connection.
  constexpr int kConnections = 6;
  build(file, fixtureV1(), 1);
  std::vector<std::shared_ptr<kit::DVDatabaseQueue>> queues;
  for (int i = 0; i < kConnections; ++i) queues.push_back(kit::DVDatabaseQueue::databaseQueueWithPath(file));
  std::atomic<int> ready{0};
  // int, not bool: std::vector<bool> packs its elements into shared words, so threads writing
  // their own elements would race. Each thread writes only succeeded[i].
  std::vector<int> succeeded(kConnections, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&, i] {
      // Each thread counts itself in and spins until all six have, so the migrations start as
      // close together as possible.
      ++ready;
      while (ready < kConnections) std::this_thread::yield();
      succeeded[i] = helper.updateUserDatabaseIfNeeded(*queues[i]) ? 1 : 0;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kConnections; ++i) EXPECT_EQ(succeeded[i], 1) << "connection " << i;
  // Releases the queues before the file is opened for checking.
  queues.clear();
  EXPECT_EQ(version(), kCurrent);
  expectShippedShape();
  EXPECT_EQ(advertCities(), (std::vector<std::string>{"100:Zürich:Muster:044 000 00 00", "200:Bern:Beispiel:031 000 00 00"}));
}

// A file with none of the user tables: the step to 2 fails, the later steps are not tried, and the
// file keeps version 0 and its one table.
TEST_F(MigrationTest, DatabaseWithoutUserTablesKeepsItsVersionAndStopsAtTheFirstStep) {
  auto queue = queueOn({"CREATE TABLE unrelated (a)", "INSERT INTO unrelated VALUES (1)"}, 0);
  platform::LogCapture log;
  EXPECT_FALSE(helper.updateUserDatabaseIfNeeded(*queue));
  EXPECT_TRUE(log.contains("Failed applying updates for v2"));
  EXPECT_FALSE(log.contains("Failed applying updates for v3"));
  EXPECT_FALSE(log.contains("Failed applying updates for v4"));
  EXPECT_EQ(version(), 0);
  read([](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT name FROM sqlite_master");
    std::vector<std::string> names;
    while (rows && rows->next()) names.push_back(*rows->stringForColumn("name"));
    EXPECT_EQ(names, std::vector<std::string>{"unrelated"});
    return 0;
  });
}

TEST_F(MigrationTest, AStepThatFailsHalfWayIsRolledBack) {
  // Two adverts with one id: the rebuilt table's key refuses the copy after the old table was dropped.
  auto statements = fixtureV1();
  // Version 1 has no key on id, so this second advert 100 is accepted and the table holds 3 rows.
  statements.push_back("INSERT INTO VLAdvertDetails (id, title) VALUES (100, 'twin')");
  auto queue = queueOn(statements, 1);
  platform::LogCapture log;
  // Only the step to 2 runs here. Its failure must undo both the dropped table and the temporary
  // copy.
  EXPECT_FALSE(helper.applyUpdates(velmo::VLDatabaseMigrationHelper::updatesToVersion2(), 2, *queue));
  EXPECT_TRUE(log.contains("Failed applying updates for v2"));
  EXPECT_TRUE(log.contains("Last error: UNIQUE constraint failed"));
  EXPECT_EQ(version(), 1);
  read([](kit::DVDatabase& db) {
    EXPECT_FALSE(db.tableExists("temp_advertDetails"));
    auto rows = db.executeQuery("SELECT COUNT(*) FROM VLAdvertDetails");
    EXPECT_TRUE(rows && rows->next());
    // All three rows are back, the twin included.
    EXPECT_EQ(rows->intForColumnIndex(0), 3);
    return 0;
  });
}

// applyUpdates with a target at or below the file's version returns true without running its
// statements or logging.
TEST_F(MigrationTest, AStepAtOrPastItsVersionDoesNothing) {
  auto queue = queueOn({"CREATE TABLE unrelated (a)"}, 3);
  platform::LogCapture log;
  EXPECT_TRUE(helper.applyUpdates({"DROP TABLE unrelated"}, 2, *queue));
  EXPECT_TRUE(helper.applyUpdates({"DROP TABLE unrelated"}, 3, *queue));
  EXPECT_TRUE(read([](kit::DVDatabase& db) { return db.tableExists("unrelated"); }));
  EXPECT_TRUE(log.lines().empty());
}

class ManagedMigrationTest : public ::testing::Test {
 protected:
  // Resources point at an empty temporary bundle where each test places the userdata.sqlite it
  // wants installed; TearDown points them back at the built resources for later tests.
  void SetUp() override {
    platform::Paths::setResourcesDir(bundle.path());
  }
  void TearDown() override { platform::Paths::setResourcesDir(testsupport::builtResourcesDir()); }
  testsupport::ScopedDataDir data;
  testsupport::TempDir bundle;
  testsupport::FreshContext context;
};

TEST_F(ManagedMigrationTest, MigratesTheInstalledUserDatabase) {
  build(bundle / "userdata.sqlite", fixtureV3(), 3);
  auto& helper = velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper();
  platform::LogCapture log;
  // Before the manager is set up there is no database, so the update reports failure and creates
  // no file in the data directory.
  EXPECT_FALSE(helper.updateDatabaseSchemasIfNeeded());  // before set-up: no database, nothing created
  EXPECT_FALSE(fs::exists(data.path() / "userdata.sqlite"));

  // After set-up the bundle's version-3 file is in the data directory, and the helper migrates it
  // to the current version.
  context->databaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  EXPECT_TRUE(helper.updateDatabaseSchemasIfNeeded());
  kit::DVDatabase db(data.path() / "userdata.sqlite");
  ASSERT_TRUE(db.open());
  EXPECT_EQ(db.userVersion(), kCurrent);
  EXPECT_EQ(helper.filePathOfOldDatabase(), data.path() / "userdata.sqlite");
  db.close();
  // The connection is closed first. Deleting a file that is already gone also returns true.
  EXPECT_TRUE(helper.deleteOldDatabase());
  EXPECT_FALSE(fs::exists(data.path() / "userdata.sqlite"));
  EXPECT_TRUE(helper.deleteOldDatabase());
}

TEST_F(ManagedMigrationTest, AFailedStepIsReportedAsAFailure) {
  // Version 3 without the addresses table: the step to version 4 cannot run.
  auto rows = fixtureV3();
  std::vector<std::string> withoutAddresses;
  for (const auto& sql : rows)
    if (sql.find("VLAddresses") == std::string::npos) withoutAddresses.push_back(sql);
  build(bundle / "userdata.sqlite", withoutAddresses, 3);
  context->databaseManager().setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  platform::LogCapture log;
  EXPECT_FALSE(velmo::VLDatabaseMigrationHelper::sharedVLDatabaseMigrationHelper().updateDatabaseSchemasIfNeeded());
  EXPECT_TRUE(log.contains("Failed applying updates for v4"));
  kit::DVDatabase db(data.path() / "userdata.sqlite");
  ASSERT_TRUE(db.open());
  // The failed step leaves the installed file at version 3.
  EXPECT_EQ(db.userVersion(), 3);
}

TEST(ShippedUserDatabaseTest, BuiltFileIsAtTheCurrentVersion) {
  const fs::path built = testsupport::builtResourcesDir() / "userdata.sqlite";
  // The test is skipped, not failed, when the resources have not been built.
  if (!fs::exists(built)) GTEST_SKIP() << "resources not built";
  kit::DVDatabase db(built);
  // Opened read-only, so the check cannot change the built file.
  ASSERT_TRUE(db.openReadOnly());
  EXPECT_EQ(db.userVersion(), velmo::VLDatabaseMigrationHelper::kCurrentUserDatabaseVersion);
  // The tables the built file must hold.
  for (const char* table : {"VLAdvertDetails", "VLAdvertDetailLists", "VLAddresses", "VLPictures",
                            "VLAdvertDetailAttributes", "VLUsers", "VLSearchParameters", "VLAttributeSearchParameters",
                            "VLHistoryEntries", "VLSearchJobs"}) {
    EXPECT_TRUE(db.tableExists(table)) << table;
  }
}

}  // namespace
