/*
 * Tests the base entity templates with two minimal types: Shelf, a master-data entity on the table
 * Shelves, and Memo, a user-data entity on Memos. Each test writes its own master and user SQLite
 * files into a temporary resources folder, points the platform paths at it and resets the shared
 * database manager, and TearDown points the paths back at the built resources. One test checks
 * that before the manager is set up every read and write fails, logs, and creates no user file;
 * the other sets it up and checks that each type reads and writes its own file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include "velmo/models/base/VLBaseMasterDataEntity.h"
#include "velmo/models/base/VLBaseUserDataEntity.h"

namespace fs = std::filesystem;

namespace {

class Shelf : public VLBaseMasterDataEntity<Shelf> {
 public:
  static std::string tableName() { return "Shelves"; }
  static std::string sqlFormatStringForInsert() { return "(id, label) VALUES (:id, :label)"; }
  static std::string sqlFormatStringForUpdate() { return "label = ? WHERE id = ?"; }
  static std::shared_ptr<Shelf> instanceFromResultSet(kit::DVResultSet& row) {
    auto shelf = std::make_shared<Shelf>();
    // Only the label is read from the row; this test checks nothing else on a fetched Shelf.
    shelf->label = row.stringForColumn("label").value_or("");
    return shelf;
  }
  // Keys match the :id and :label placeholders of the insert string.
  kit::DVSqlParameters parametersForInsertOrUpdate() const override { return {{"id", id()}, {"label", label}}; }
  // Order follows the update string: label first, then the id for WHERE.
  kit::DVSqlArguments argumentsForUpdate() const override { return {label, id()}; }
  std::string label;
};

class Memo : public VLBaseUserDataEntity<Memo> {
 public:
  static std::string tableName() { return "Memos"; }
  // The insert names no id, so SQLite assigns it; the first memo in an empty table gets id 1.
  static std::string sqlFormatStringForInsert() { return "(text) VALUES (:text)"; }
  static std::string sqlFormatStringForUpdate() { return "text = ? WHERE id = ?"; }
  static std::shared_ptr<Memo> instanceFromResultSet(kit::DVResultSet& row) {
    auto memo = std::make_shared<Memo>();
    memo->text = row.stringForColumn("text").value_or("");
    return memo;
  }
  kit::DVSqlParameters parametersForInsertOrUpdate() const override { return {{"text", text}}; }
  // Order follows the update string: text first, then the id for WHERE.
  kit::DVSqlArguments argumentsForUpdate() const override { return {text, id()}; }
  std::string text;
};

void makeDatabase(const fs::path& file, const std::string& schema) {
  kit::DVDatabase db(file);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeStatements(schema));
  ASSERT_TRUE(db.setUserVersion(1));
}

class VLBaseEntitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Paths::setResourcesDir(bundle.path());
    // The manager is reset after the resources folder changes and before the files are written, so
    // nothing from an earlier test stays set up.
    manager.reset();
    makeDatabase(bundle / "velmo.sqlite",
                 "CREATE TABLE Shelves (id INTEGER PRIMARY KEY, label VARCHAR); INSERT INTO Shelves VALUES (1, 'top');");
    makeDatabase(bundle / "userdata.sqlite", "CREATE TABLE Memos (id INTEGER PRIMARY KEY, text VARCHAR);");
    // The caches are static per type and outlive a test, so they are emptied to stop a Shelf from
    // an earlier test answering getById.
    Shelf::sharedCache().removeAllObjects();
    Memo::sharedCache().removeAllObjects();
  }
  void TearDown() override {
    manager.reset();
    platform::Paths::setResourcesDir(testsupport::builtResourcesDir());
  }

  testsupport::ScopedDataDir data;
  testsupport::TempDir bundle;
  kit::DVDatabaseManager& manager = kit::DVDatabaseManager::sharedDatabaseManager();
};

TEST_F(VLBaseEntitiesTest, BeforeSetupNothingIsReadOrWritten) {
  platform::LogCapture log;
  auto memo = std::make_shared<Memo>();
  memo->text = "vanishes?";
  // A write before set-up fails, and the memo stays new because it never got an id.
  EXPECT_FALSE(memo->insertOrUpdate());
  EXPECT_TRUE(memo->isNew());
  EXPECT_TRUE(Memo::getAll().empty());
  EXPECT_EQ(Shelf::getById(1), nullptr);
  EXPECT_EQ(Memo::db(), nullptr);
  EXPECT_EQ(Shelf::dbQueue(), nullptr);
  EXPECT_TRUE(log.contains("before set-up"));
  // Before set-up the user file is never copied into the data folder.
  EXPECT_FALSE(fs::exists(data.path() / "userdata.sqlite"));
}

TEST_F(VLBaseEntitiesTest, RecordsReachTheirOwnFiles) {
  // The names omit ".sqlite" and match the files written into the bundle in SetUp.
  manager.setupWithMasterDatabaseName("velmo", "userdata", "textresources");
  auto shelf = Shelf::getById(1);
  ASSERT_TRUE(shelf);
  EXPECT_EQ(shelf->label, "top");

  auto memo = std::make_shared<Memo>();
  memo->text = "kept";
  ASSERT_TRUE(memo->insertOrUpdate());
  EXPECT_EQ(memo->id(), 1);

  // The row is in the installed user file, not in the master file.
  kit::DVDatabase user(data.path() / "userdata.sqlite");
  // A separate read-only connection to the installed copy, so the check does not pass through the
  // entity code.
  ASSERT_TRUE(user.openReadOnly());
  auto rows = user.executeQuery("SELECT text FROM Memos WHERE id = ?", {1});
  ASSERT_TRUE(rows && rows->next());
  EXPECT_EQ(rows->stringForColumn("text"), "kept");
  // Releases the result set before the test goes on to use other connections.
  rows.reset();
  auto masterConnection = Shelf::db();
  ASSERT_TRUE(masterConnection && masterConnection->open());
  EXPECT_FALSE(masterConnection->tableExists("Memos"));
  auto userConnection = Memo::db();
  ASSERT_TRUE(userConnection);
  EXPECT_EQ(userConnection->databasePath(), (data.path() / "userdata.sqlite").string());
}

}  // namespace
