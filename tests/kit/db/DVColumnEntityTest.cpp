// A record class that declares only its columns gets the whole entity protocol from DVEntity.

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/db/DVBaseEntity.h"
#include "kit/db/DVColumns.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path gDatabasePath;

// A null queue when the path is empty.
std::shared_ptr<kit::DVDatabaseQueue> testQueue() {
  if (gDatabasePath.empty()) return nullptr;
  return kit::DVDatabaseQueue::databaseQueueWithPath(gDatabasePath);
}

struct ItemFields {
  std::optional<std::string> title;
  double price = 0;
  bool sold = false;
  std::optional<kit::DVDate> posted;
  bool operator==(const ItemFields&) const = default;
};

// Fields behind the record's lock; the columns and the field access private, as records keep them.
template <class Derived, kit::IdColumn Id>
class Item : public kit::DVEntity<Derived> {
 public:
  // Read on every call through testQueue.
  static std::shared_ptr<kit::DVDatabaseQueue> dbQueue() { return testQueue(); }
  static std::string tableName() { return "Items"; }

  ItemFields publicFields() const { return fields(); }
  void assign(ItemFields f) { setFields(std::move(f)); }

 private:
  // Gives DVEntity<Derived> access to the private columns(), fields() and setFields().
  friend class kit::DVEntity<Derived>;
  // Built once on first use; the list order fixes the order of the insert and update fragments.
  static const kit::DVColumns<ItemFields>& columns() {
    static const kit::DVColumns<ItemFields> c{Id,
                                              {
                                                  {"title", &ItemFields::title},
                                                  {"price", &ItemFields::price},
                                                  {"sold", &ItemFields::sold},
                                                  {"posted", &ItemFields::posted},
                                              }};
    return c;
  }
  // Fields are copied in and out under fieldsMutex, so readers never see a half-assigned
  // ItemFields.
  ItemFields fields() const {
    std::lock_guard lock(this->fieldsMutex());
    return fields_;
  }
  void setFields(ItemFields f) {
    std::lock_guard lock(this->fieldsMutex());
    fields_ = std::move(f);
  }
  ItemFields fields_;
};

// Generated: the table numbers the row, and the insert has no id.
class StoreItem : public Item<StoreItem, kit::IdColumn::Generated> {};
// Written: the record's own id is bound first in the insert.
class ServerItem : public Item<ServerItem, kit::IdColumn::Written> {};

class DVColumnEntityTest : public ::testing::Test {
 protected:
  // The caches are emptied after the table is made, so no record from an earlier test is handed
  // out for an id of this one.
  void SetUp() override {
    gDatabasePath = dir / "items.sqlite";
    auto queue = testQueue();
    queue->inDatabase([](kit::DVDatabase& db) {
      ASSERT_TRUE(db.executeUpdate(
          "CREATE TABLE Items (id INTEGER PRIMARY KEY, title VARCHAR, price REAL, sold INTEGER, posted REAL)"));
    });
    StoreItem::sharedCache().removeAllObjects();
    ServerItem::sharedCache().removeAllObjects();
  }
  // Emptied again so this test's records do not stay cached for the next test, and the path is
  // cleared so records see no database.
  void TearDown() override {
    StoreItem::sharedCache().removeAllObjects();
    ServerItem::sharedCache().removeAllObjects();
    gDatabasePath.clear();
  }
  testsupport::TempDir dir;
};

// Every field is set, so == checks the whole round trip.
const ItemFields kFull{.title = "Velo", .price = 120.5, .sold = true, .posted = kit::DVDateFromSeconds(1425200700)};

// The update fragment lists the columns without the id and ends with WHERE id = ?;
// argumentsForUpdate ends with the id 7 for it.
TEST_F(DVColumnEntityTest, TheProtocolComesFromTheColumns) {
  EXPECT_EQ(StoreItem::sqlFormatStringForInsert(), "(title, price, sold, posted) VALUES (:title, :price, :sold, :posted)");
  EXPECT_EQ(ServerItem::sqlFormatStringForInsert(),
            "(id, title, price, sold, posted) VALUES (:id, :title, :price, :sold, :posted)");
  EXPECT_EQ(StoreItem::sqlFormatStringForUpdate(), "title = ?, price = ?, sold = ?, posted = ? WHERE id = ?");

  ServerItem item;
  item.setId(7);
  item.assign(kFull);
  EXPECT_EQ(item.parametersForInsertOrUpdate().at("id"), kit::DVSqlValue(7));
  EXPECT_EQ(item.argumentsForUpdate(), (kit::DVSqlArguments{"Velo", 120.5, true, *kFull.posted, 7}));
}

// Row 1 comes from the table and row 500 from the record. The second save of written updates that
// row with default fields, which clears every column.
TEST_F(DVColumnEntityTest, RecordsOfBothKindsStoreUpdateLoadAndDelete) {
  auto generated = std::make_shared<StoreItem>();
  generated->assign(kFull);
  ASSERT_TRUE(generated->insertOrUpdate());
  EXPECT_EQ(generated->id(), 1) << "the store numbers the row";

  auto written = std::make_shared<ServerItem>();
  written->setId(500);
  written->assign(kFull);
  ASSERT_TRUE(written->insertOrUpdate());
  EXPECT_EQ(written->id(), 500) << "the record's own id is the row's";
  written->assign({});
  ASSERT_TRUE(written->insertOrUpdate());

  // With both caches emptied, getById must read the rows and build new objects, as after a
  // restart.
  StoreItem::sharedCache().removeAllObjects();
  ServerItem::sharedCache().removeAllObjects();
  auto loaded = StoreItem::getById(1);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.get(), generated.get());
  EXPECT_TRUE(loaded->isFromDb());
  EXPECT_EQ(loaded->publicFields(), kFull);
  auto loadedWritten = ServerItem::getById(500);
  ASSERT_TRUE(loadedWritten);
  EXPECT_EQ(loadedWritten->publicFields(), ItemFields{}) << "the update cleared every column";
  EXPECT_EQ(StoreItem::getAll().size(), 2u);

  ASSERT_TRUE(loadedWritten->deleteEntity());
  EXPECT_FALSE(ServerItem::getById(500));
}

}  // namespace
