/*
 * Tests for reading advert replies and list-page elements into the five advert tables (details,
 * pictures, sellers, addresses and attribute values), and for purging those tables. There are two
 * read paths. `readAs` drives a record's `deserializeForOperationNamed` for one operation and
 * status. `readAsPageElement` runs `AdvertReplyReader::readIntoDb` inside a transaction of its own
 * and, only after the commit, calls `apply` to move the result into the records. Several tests
 * compare statements traced through SQLite, or writes logged by triggers that `countWrites`
 * installs and `writesCounted` reads back. Before a test reads rows back through `getById`, it
 * calls `dropAdvertCaches`, so that the record is rebuilt from the rows rather than taken from
 * memory.
 */
#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/FlatJson.h"
#include "platform/Log.h"
#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/adverts/AdvertCachePurge.h"
#include "velmo/models/adverts/AdvertReplyReader.h"

using namespace velmo;
using adverttest::dropAdvertCaches;
using adverttest::userCount;
using adverttest::userSql;
using nlohmann::json;

namespace {

// The sample advert object of the back-end notes.
json sampleAdvert() {
  // The sample has three picture entries in two groups: sizes 1 and 2 of picture 901, and size 1
  // of picture 902. It has four attribute values, one of each input kind (entry id, number, text
  // and date), one seller and one contact address. The tests' row counts (3, 4, 1, 1) follow from
  // this.
  return json::parse(R"({"Id":7,"Title":"Helle Wohnung am See","Abstract":"3.5 Zimmer","Description":"Schöne Wohnung mit Balkon",
 "CategoryId":2,"Type":6,"State":10,"Price":1850.0,"ContactType":3,"Hits":12,"Language":"de",
 "Location":"8001 Zürich","Thumbnail":"http://127.0.0.1:8080/img/7_t.jpg","ExternalUrl":null,
 "ExternalCode":"","ProductIds":[1,4],
 "DetailLinks":{"de":"http://127.0.0.1:8080/de/7","fr":"http://127.0.0.1:8080/fr/7"},
 "Posted":"2015-03-01T09:05:00","Expiring":"2015-04-01T09:05:00","Modified":"2015-03-02T10:00:00","AddressId":0,
 "Pictures":[[{"Id":901,"Size":1,"SortOrder":1,"FilePath":"http://127.0.0.1:8080/img/901_1.jpg"},
              {"Id":901,"Size":2,"SortOrder":1,"FilePath":"http://127.0.0.1:8080/img/901_2.jpg"}],
             [{"Id":902,"Size":1,"SortOrder":2,"FilePath":"http://127.0.0.1:8080/img/902_1.jpg"}]],
 "User":{"Id":55,"Username":"anna","Language":"de","Roles":"member,smsValidated",
         "LastLogin":"2015-03-01T08:00:00","RegisteredSince":"2012-01-15T00:00:00"},
 "ContactAddress":{"FirstName":"Anna","LastName":"Muster","Street":"Seestrasse 1","ZIP":"8001","City":"Zürich",
         "CountryCode":"ch","Gender":2,"PhoneMobile":"","PhonePrivate":"044 123 45 67","Latitude":47.37,"Longitude":8.54},
 "Attributes":[{"Id":1,"AttributeId":207,"AttributeEntryId":15219},{"Id":2,"AttributeId":1,"InputNumber":1850.0},
               {"Id":3,"AttributeId":183,"InputText":"x"},{"Id":4,"AttributeId":302,"InputDate":"2015-05-01T00:00:00"}]})");
}

// Returns only the success flag. The error the call fills is dropped, and the other arguments are
// empty options and null pointers.
bool readAs(const VLAdvertDetail::Ptr& advert, const char* operation, std::int32_t status, const json& body) {
  kit::DVOptionalError error;
  return advert->deserializeForOperationNamed(operation, status, body, {}, nullptr, error, nullptr);
}

// The table name is pasted into the SQL text, so only the fixed table names used here may be
// passed.
std::int64_t rowsOf(const char* table) { return userCount(std::string("SELECT count(*) FROM ") + table); }

class AdvertReplyReaderTest : public adverttest::AdvertDatabaseTest {
 protected:
  // The detail-fetch operation: the operation under which a reply's rows are written for the
  // record in hand.
  static constexpr const char* kFetch = VLAdvertDetail::kGetAdvertDetailOperation;

  // The table name is streamed with each expectation, so a failure says which table still holds
  // rows.
  void expectNothingStored() {
    for (const char* table : {"VLAdvertDetails", "VLPictures", "VLUsers", "VLAddresses", "VLAdvertDetailAttributes"})
      EXPECT_EQ(rowsOf(table), 0) << table;
  }
};

// Reads the same sample twice. The statuses 200 and 201 are both accepted, and the counts checked
// after each pass show that the second read replaces rows rather than adding to them.
TEST_F(AdvertReplyReaderTest, SampleAdvertWritesItsRowsOnceAndAReadAgainReplacesThem) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(readAs(advert, kFetch, pass == 0 ? 200 : 201, sampleAdvert())) << pass;
    EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
    EXPECT_EQ(rowsOf("VLPictures"), 3);
    EXPECT_EQ(rowsOf("VLUsers"), 1);
    // Without the replacement, a second pass would leave two address rows, the first one no longer
    // named by any advert.
    EXPECT_EQ(rowsOf("VLAddresses"), 1) << "the advert's earlier address row is replaced";
    EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 4);
  }
  // The join proves that the one surviving address row is the one the advert row points at.
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails d JOIN VLAddresses a ON a.id = d.addressId"), 1);
  EXPECT_TRUE(advert->isFullyPopulated());
  EXPECT_EQ(advert->title(), "Helle Wohnung am See");
  EXPECT_EQ(advert->userId(), 55);
  // A JSON null in "ExternalUrl" leaves the optional empty rather than holding an empty text.
  EXPECT_FALSE(advert->externalUrl());
  EXPECT_EQ(advert->productIds(), (std::vector<std::int32_t>{1, 4}));
  // Two entries carry Size 1 (901 and 902) and one carries Size 2, which gives the 2 and the 1
  // asserted for original and large.
  EXPECT_EQ(advert->picturesOriginal().size(), 2u);
  EXPECT_EQ(advert->picturesLarge().size(), 1u);
  ASSERT_TRUE(advert->user());
  // The seller's "Roles" text lists "smsValidated" among its comma-separated roles.
  EXPECT_TRUE(advert->user()->isSmsValidated());
  ASSERT_TRUE(advert->address());
  EXPECT_EQ(advert->address()->id(), advert->addressId());
  EXPECT_EQ(advert->address()->gender(), 2);

  // With the caches dropped, `getById` builds a new record from the rows, so the fields comparison
  // checks the round trip through the database.
  dropAdvertCaches();
  auto loaded = VLAdvertDetail::getById(7);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->fields() == advert->fields());
  std::vector<std::int32_t> order;
  for (const auto& value : loaded->attributes()) order.push_back(value->attributeId());
  // Attribute values come back in the order of the reply (207, 1, 183, 302), not sorted by
  // attribute id.
  EXPECT_EQ(order, (std::vector<std::int32_t>{207, 1, 183, 302})) << "reply order";
  EXPECT_TRUE(loaded->isSKGValidated());
}

// A list page's element read as a page reader reads it: in a transaction of its own, then applied; the
// record that took it, null when refused. The statements it runs (a trigger's as "-- TRIGGER name") go to
// `statements` when given.
VLAdvertDetail::Ptr readAsPageElement(const json& element, std::vector<std::string>* statements = nullptr) {
  // The `SQLITE_TRACE_STMT` callback. For this event SQLite passes the statement's unexpanded SQL
  // text as the fourth argument, and trigger bodies as "-- TRIGGER name" lines. The callback
  // returns 0.
  auto trace = [](unsigned, void* context, void*, void* text) {
    static_cast<std::vector<std::string>*>(context)->push_back(static_cast<const char*>(text));
    return 0;
  };
  // Carries the reader's result out of the transaction lambda. It stays empty when the element is
  // refused.
  std::optional<AdvertReplyReader::Read> read;
  const bool committed = VLAdvertDetail::dbQueue()->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    // Tracing covers only the reader's own statements, so the transaction's begin and commit are
    // not recorded.
    if (statements) sqlite3_trace_v2(db.sqliteHandle(), SQLITE_TRACE_STMT, trace, statements);
    // No record in hand (nullptr), and the last flag selects reading as a list-page element; the
    // direct call near the end of this document passes its `page` flag in the same place.
    read = AdvertReplyReader::readIntoDb(element, nullptr, db, true);
    // Tracing is turned off before the lambda returns. Otherwise later statements on this
    // connection would keep pushing into the caller's vector after it is gone.
    if (statements) sqlite3_trace_v2(db.sqliteHandle(), 0, nullptr, nullptr);
    // A refused element rolls back, so none of the rows it wrote before the refusal stay.
    rollback = !read;
  });
  // If the commit fails, the in-memory records are left untouched, because `apply` only runs after
  // a successful commit.
  if (!committed || !read) return nullptr;
  AdvertReplyReader::apply(*read);
  return read->advert;
}

// Counts each write to the advert tables into a table "written" ("table:operation" rows).
void countWrites() {
  // Five tables times three operations give fifteen AFTER triggers. Each one inserts a
  // "table:operation" row into `written`, so only writes that actually happen are counted.
  std::string triggers = "CREATE TABLE written (what TEXT);";
  for (const char* table : {"VLAdvertDetails", "VLPictures", "VLUsers", "VLAddresses", "VLAdvertDetailAttributes"}) {
    for (const char* operation : {"insert", "update", "delete"}) {
      triggers += std::string("CREATE TRIGGER written_") + table + "_" + operation + " AFTER " + operation + " ON " +
                  table + " BEGIN INSERT INTO written VALUES ('" + table + ":" + operation + "'); END;";
    }
  }
  // All the statements go through one `userSql` call. Running it a second time would fail, because
  // the table and triggers already exist.
  ASSERT_TRUE(userSql(triggers));
}

// Rows are returned sorted by their text, so expectations compare as sorted lists of writes,
// regardless of the order the reader wrote them in.
std::vector<std::string> writesCounted() {
  std::vector<std::string> what;
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  queue->inDatabase([&](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT what FROM written ORDER BY what");
    while (rows && rows->next()) what.push_back(rows->stringForColumnIndex(0).value_or(""));
  });
  return what;
}

// "id filePath" of each picture row of the advert, in row order.
std::vector<std::string> storedPictures(std::int32_t advertId) {
  std::vector<std::string> out;
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  queue->inDatabase([&](kit::DVDatabase& db) {
    auto rows = db.executeQuery("SELECT id, filePath FROM VLPictures WHERE advertDetailId = ? ORDER BY id",
                                {kit::DVSqlValue(advertId)});
    while (rows && rows->next())
      out.push_back(std::to_string(rows->intForColumnIndex(0)) + " " + rows->stringForColumnIndex(1).value_or(""));
  });
  return out;
}

// A reply read again writes only the parts that differ from what is stored: the same reply writes no
// row at all, and a changed part replaces its own rows and leaves the others (and their row ids) as
// they are. Every write is counted by triggers.
//
// The same holds for a list page's element read again; there an unchanged element is known by the digest
// kept with its row and none of its rows is read back (only the row ids its records take). The row takes
// the new digest (an update of its own when nothing else in it changed); a seller written clears the digest
// of every advert of that seller first (one more update).
TEST_F(AdvertReplyReaderTest, AReplyReadAgainRewritesOnlyThePartsThatChanged) {
  // One kind of change between a first and a second read, with the writes expected from the second
  // read in each mode.
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::vector<std::string> written;      // "table:operation" of the second read, sorted
    std::vector<std::string> pageWritten;  // the same when both are read as list page elements
    // Changes the first reply as well, so the stored state differs from the sample before the
    // second read starts.
    std::function<void(json&)> both = [](json&) {};  // applied to both replies
  };
  // Three picture rows deleted and three inserted: the picture set is replaced as a whole, even
  // when only one file differs.
  const std::vector<std::string> picturesReplaced = {"VLPictures:delete", "VLPictures:delete", "VLPictures:delete",
                                                     "VLPictures:insert", "VLPictures:insert", "VLPictures:insert"};
  // Appends the extra writes and sorts the result, so that it matches the sorted output of
  // `writesCounted`.
  auto with = [](std::vector<std::string> writes, std::vector<std::string> more) {
    writes.insert(writes.end(), more.begin(), more.end());
    std::sort(writes.begin(), writes.end());
    return writes;
  };
  // In the page mode, a changed element also rewrites the advert row to store its new digest. This
  // is the extra update that the page expectations carry.
  const std::string advertUpdate = "VLAdvertDetails:update";
  const std::vector<Case> cases = {
      {"the same reply", [](json&) {}, {}, {}},
      // The pictures' rows in another order by their sort order than by their row ids.
      {"the same reply, its pictures shown last first",
       [](json&) {},
       {},
       {},
       [](json& a) {
         // Gives the pictures a sort order that differs from their row-id order, so an unchanged
         // reply is only recognised if the comparison does not depend on sort order.
         a["Pictures"][0][0]["SortOrder"] = 3;
         a["Pictures"][0][1]["SortOrder"] = 3;
         a["Pictures"][1][0]["SortOrder"] = 1;
       }},
      {"a new title", [](json& a) { a["Title"] = "Helle Wohnung am Fluss"; }, {advertUpdate}, {advertUpdate}},
      {"the hits counted up", [](json& a) { a["Hits"] = 13; }, {advertUpdate}, {advertUpdate}},
      {"a picture more",
       [](json& a) { a["Pictures"].push_back(json::array({{{"Id", 903}, {"Size", 1}, {"SortOrder", 3}, {"FilePath", "x"}}})); },
       with(picturesReplaced, {"VLPictures:insert"}),
       with(picturesReplaced, {"VLPictures:insert", advertUpdate})},
      {"a picture fewer",
       [](json& a) { a["Pictures"][0].erase(1); },
       {"VLPictures:delete", "VLPictures:delete", "VLPictures:delete", "VLPictures:insert", "VLPictures:insert"},
       {"VLAdvertDetails:update", "VLPictures:delete", "VLPictures:delete", "VLPictures:delete",
        "VLPictures:insert", "VLPictures:insert"}},
      {"the pictures in another order",
       [](json& a) { a["Pictures"] = json::array({a["Pictures"][1], a["Pictures"][0]}); },
       picturesReplaced,
       with(picturesReplaced, {advertUpdate})},
      {"another picture file",
       [](json& a) { a["Pictures"][1][0]["FilePath"] = "http://127.0.0.1:8080/img/902_1b.jpg"; },
       picturesReplaced,
       with(picturesReplaced, {advertUpdate})},
      {"the seller's roles",
       [](json& a) { a["User"]["Roles"] = "member"; },
       {"VLUsers:update"},
       {advertUpdate, advertUpdate, "VLUsers:update"}},
      {"another seller",
       [](json& a) { a["User"]["Id"] = a["User"]["Id"].get<int>() + 500; },
       {advertUpdate, "VLUsers:insert"},
       {advertUpdate, "VLUsers:insert"}},
      {"another phone number",
       [](json& a) { a["ContactAddress"]["PhonePrivate"] = "044 765 43 21"; },
       {"VLAddresses:delete", "VLAddresses:insert", advertUpdate},
       {"VLAddresses:delete", "VLAddresses:insert", advertUpdate}},
      {"an attribute value",
       [](json& a) { a["Attributes"][2]["InputText"] = "y"; },
       {"VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete",
        "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert",
        "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert"},
       {"VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete",
        "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert",
        "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert", advertUpdate}},
  };
  // The triggers are created once and stay for every case and both modes. Each case clears
  // `written` before its second read.
  countWrites();
  // Starts at 100 and is incremented before each use, so each case works on a fresh advert, 101
  // onwards, that has no rows yet.
  std::int32_t advertId = 100;
  for (const bool page : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (page ? ", as list page elements" : ", as advert replies"));
      auto reply = sampleAdvert();
      reply["Id"] = ++advertId;
      // A seller of its own per advert. In the page mode, writing a seller clears the digest of
      // every advert of that seller, so a shared seller would add advert updates from earlier
      // cases.
      reply["User"]["Id"] = 1000 + advertId;  // a seller of its own: a seller's write touches its adverts
      c.both(reply);
      auto advert = VLAdvertDetail::create();
      advert->setId(advertId);
      // For replies this stays the record read twice. For pages it is replaced by the record the
      // second read returns.
      VLAdvertDetail::Ptr held = advert;
      if (page) {
        ASSERT_TRUE(readAsPageElement(reply));
        // Dropping the caches makes the second page read find no record held whole, so it has to
        // go by the digest stored with the row.
        dropAdvertCaches();  // a later run's page: the record is not held whole
      } else {
        ASSERT_TRUE(readAs(advert, kFetch, 200, reply));
      }
      // Only the second read's writes are counted.
      ASSERT_TRUE(userSql("DELETE FROM written;"));
      c.change(reply);
      std::vector<std::string> statements;
      // The assignment inside `ASSERT_TRUE` keeps the returned record for the checks below.
      if (page) ASSERT_TRUE(held = readAsPageElement(reply, &statements));
      else ASSERT_TRUE(readAs(advert, kFetch, 200, reply));
      EXPECT_EQ(writesCounted(), page ? c.pageWritten : c.written);
      // When nothing changed, the page read runs exactly three queries. The first reads the advert
      // row's digest and, through the LEFT JOINs, whether its address and seller rows still exist.
      // The other two fetch the row ids of its pictures and values.
      if (page && c.pageWritten.empty()) {
        // The advert's own row, and the row ids of its pictures and values from their index; nothing else.
        EXPECT_EQ(statements, (std::vector<std::string>{
                                  "SELECT d.addressId, d.userId, d.replyDigest, a.id IS NOT NULL, u.id IS NOT NULL "
                                  "FROM VLAdvertDetails d LEFT JOIN VLAddresses a ON a.id = d.addressId "
                                  "LEFT JOIN VLUsers u ON u.id = d.userId WHERE d.id = ?",
                                  "SELECT id FROM VLPictures WHERE advertDetailId = ?",
                                  "SELECT id FROM VLAdvertDetailAttributes WHERE advertDetailId = ?",
                              }));
      }
      // The record in hand holds the reply's pictures, each with the row id of its row.
      std::vector<std::string> heldPictures;
      // The record in hand must carry the ids of the rows as they are stored, including when the
      // rows were left in place rather than rewritten.
      for (const auto& picture : held->pictures())
        heldPictures.push_back(std::to_string(picture->id()) + " " + picture->filePath().value_or(""));
      EXPECT_EQ(heldPictures, storedPictures(advertId));
      EXPECT_EQ(held->title(), reply["Title"].get<std::string>());
      ASSERT_TRUE(held->user());
      EXPECT_EQ(held->user()->id(), reply["User"]["Id"].get<int>());
      ASSERT_TRUE(held->address());
      EXPECT_EQ(held->address()->id(), held->addressId());
      EXPECT_EQ(held->attributes().size(), 4u);
      // What the rows show is the second reply, however much of it was written.
      dropAdvertCaches();
      auto stored = VLAdvertDetail::getById(advertId);
      ASSERT_TRUE(stored);
      EXPECT_TRUE(stored->fields() == held->fields());
      EXPECT_EQ(stored->title(), reply["Title"].get<std::string>());
      EXPECT_EQ(stored->hits(), reply["Hits"].get<int>());
      ASSERT_TRUE(stored->address());
      EXPECT_EQ(stored->address()->phonePrivate(), reply["ContactAddress"]["PhonePrivate"].get<std::string>());
      std::vector<std::string> files;
      for (const auto& group : reply["Pictures"])
        for (const auto& picture : group) files.push_back(picture["FilePath"].get<std::string>());
      std::vector<std::string> storedFiles;
      // Drops the "id " prefix and keeps the file path.
      for (const auto& row : storedPictures(advertId)) storedFiles.push_back(row.substr(row.find(' ') + 1));
      // Row-id order of the stored pictures follows the reply's order, group by group.
      EXPECT_EQ(storedFiles, files) << "the reply's pictures in its order";
      // The text value of the third attribute ("x", or "y" after the change) must be stored
      // exactly once for this advert.
      EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetailAttributes WHERE advertDetailId = " + std::to_string(advertId) +
                          " AND inputText = '" + reply["Attributes"][2]["InputText"].get<std::string>() + "'"),
                1);
      EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers WHERE id = " + std::to_string(reply["User"]["Id"].get<int>()) +
                          " AND roles = '" + reply["User"]["Roles"].get<std::string>() + "'"),
                1);
    }
  }
}

// After a page stored an advert, any other write to its row, pictures, attribute values, seller or address
// (an edit saved, a detail read, a deletion, plain SQL) makes the next page carrying the same element
// compare it with the rows again: the page's values are stored again, none of the other writer's stays.
// (Writes clear the advert's digest through triggers; deletions the reader finds by itself.)
TEST_F(AdvertReplyReaderTest, APageElementIsComparedAgainAfterAnotherWriterChangedItsRows) {
  // One kind of write by someone other than the page reader, made after the page stored the
  // advert.
  struct Case {
    const char* name;
    std::function<void(std::int32_t advertId, const json& element)> write;
  };
  // Runs `f` in a transaction that rolls back when `f` returns false, and returns whether the
  // transaction committed.
  auto inTransaction = [](const std::function<bool(kit::DVDatabase&)>& f) {
    return VLAdvertDetail::dbQueue()->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) { rollback = !f(db); });
  };
  const Case cases[] = {
      {"the advert edited and saved",
       [](std::int32_t id, const json&) {
         auto advert = VLAdvertDetail::getById(id);
         ASSERT_TRUE(advert);
         advert->setTitle("Bearbeitet");
         ASSERT_TRUE(advert->insertOrUpdate());
       }},
      {"its detail read with another title",
       [](std::int32_t id, const json& element) {
         // A detail fetch with another title writes through the reply path rather than the page
         // path.
         auto advert = VLAdvertDetail::getById(id);
         auto detail = element;
         detail["Title"] = "Bearbeitet";
         ASSERT_TRUE(readAs(advert, VLAdvertDetail::kGetAdvertDetailOperation, 200, detail));
       }},
      {"its pictures deleted",
       [&](std::int32_t id, const json&) {
         ASSERT_TRUE(inTransaction([&](kit::DVDatabase& db) { return VLPicture::deleteAllPicturesForAdvertDetailId(id, db); }));
       }},
      {"one picture row deleted by plain SQL",
       [](std::int32_t id, const json&) {
         // Removes the picture row with the highest id, so the stored picture count no longer
         // matches the element.
         ASSERT_TRUE(userSql("DELETE FROM VLPictures WHERE id = (SELECT max(id) FROM VLPictures WHERE advertDetailId = " +
                             std::to_string(id) + ")"));
       }},
      {"one value row deleted by plain SQL",
       [](std::int32_t id, const json&) {
         // Removes the value row with the lowest id.
         ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetailAttributes WHERE id = (SELECT min(id) FROM "
                             "VLAdvertDetailAttributes WHERE advertDetailId = " + std::to_string(id) + ")"));
       }},
      {"a picture row replaced by another by plain SQL (as many rows)",
       [](std::int32_t id, const json&) {
         // Deletes one picture row and inserts another, so the row count is unchanged and counting
         // rows alone cannot reveal the change.
         const std::string advert = std::to_string(id);
         ASSERT_TRUE(userSql("DELETE FROM VLPictures WHERE id = (SELECT max(id) FROM VLPictures WHERE advertDetailId = " +
                             advert + "); INSERT INTO VLPictures (size, filePath, advertDetailId, sortOrder) VALUES (1, 'x', " +
                             advert + ", 2)"));
       }},
      {"a picture row added by plain SQL",
       [](std::int32_t id, const json&) {
         // Adds a fourth picture row that the element does not carry.
         ASSERT_TRUE(userSql("INSERT INTO VLPictures (size, filePath, advertDetailId) VALUES (1, 'x', " +
                             std::to_string(id) + ")"));
       }},
      {"its seller's row deleted by plain SQL",
       [](std::int32_t, const json& element) {
         // The deleted seller row is found by the `u.id IS NOT NULL` test of the page read's
         // opening query.
         ASSERT_TRUE(userSql("DELETE FROM VLUsers WHERE id = " + std::to_string(element["User"]["Id"].get<int>())));
       }},
      {"its address row deleted by plain SQL",
       [](std::int32_t id, const json&) {
         // Deletes the address row through the advert's `addressId`. The advert row still names
         // the id, which no longer exists.
         ASSERT_TRUE(userSql("DELETE FROM VLAddresses WHERE id = (SELECT addressId FROM VLAdvertDetails WHERE id = " +
                             std::to_string(id) + ")"));
       }},
      {"a picture's file changed by plain SQL",
       [](std::int32_t id, const json&) {
         // Changes every picture file of the advert in place, so the row ids stay the same.
         ASSERT_TRUE(userSql("UPDATE VLPictures SET filePath = 'x' WHERE advertDetailId = " + std::to_string(id)));
       }},
      {"its attribute values deleted",
       [&](std::int32_t id, const json&) {
         ASSERT_TRUE(inTransaction(
             [&](kit::DVDatabase& db) { return VLAdvertDetailAttribute::deleteAttributesWithAdvertDetailId(id, db); }));
       }},
      {"its seller saved with another name",
       [](std::int32_t, const json& element) {
         // Saves the seller with another username through the model, not through plain SQL.
         auto seller = VLUser::getById(element["User"]["Id"].get<int>());
         ASSERT_TRUE(seller);
         auto fields = seller->fields();
         fields.username = "jemand";
         seller->setFields(fields);
         ASSERT_TRUE(seller->insertOrUpdate());
       }},
      {"its address saved with another city",
       [](std::int32_t id, const json&) {
         // Saves the address with another city through the model.
         auto advert = VLAdvertDetail::getById(id);
         ASSERT_TRUE(advert && advert->address());
         auto address = advert->address();
         auto fields = address->fields();
         fields.city = "Bern";
         address->setFields(fields);
         ASSERT_TRUE(address->insertOrUpdate());
       }},
  };
  // Ids from 301 up, so that they do not collide with the ids 101 and onwards used by the previous
  // test's cases.
  std::int32_t advertId = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto element = sampleAdvert();
    element["Id"] = ++advertId;
    element["User"]["Id"] = 1000 + advertId;
    // The first read stores the element and its digest.
    ASSERT_TRUE(readAsPageElement(element));
    dropAdvertCaches();
    c.write(advertId, element);
    // Caches are dropped after the other write, so that the next page read sees only the rows.
    dropAdvertCaches();
    // The same element again: whatever the other writer changed must be written back from the
    // element.
    ASSERT_TRUE(readAsPageElement(element));
    dropAdvertCaches();
    auto stored = VLAdvertDetail::getById(advertId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), element["Title"].get<std::string>());
    std::vector<std::string> files;
    for (const auto& picture : stored->pictures()) files.push_back(picture->filePath().value_or(""));
    // The sample's three files in reply order, so the other writer's file "x" or the row it added
    // must be gone.
    EXPECT_EQ(files, (std::vector<std::string>{"http://127.0.0.1:8080/img/901_1.jpg", "http://127.0.0.1:8080/img/901_2.jpg",
                                               "http://127.0.0.1:8080/img/902_1.jpg"}));
    std::vector<std::int32_t> values;
    for (const auto& value : stored->attributes()) values.push_back(value->attributeId());
    EXPECT_EQ(values, (std::vector<std::int32_t>{207, 1, 183, 302}));
    ASSERT_TRUE(stored->user());
    // The sample's username, so a seller saved with another name is overwritten.
    EXPECT_EQ(stored->user()->username(), "anna");
    ASSERT_TRUE(stored->address());
    // The sample's city, overwriting the other writer's city.
    EXPECT_EQ(stored->address()->city(), "Zürich");
  }
}

TEST_F(AdvertReplyReaderTest, OtherStatusesAndBodiesWriteNothing) {
  struct Case {
    const char* label;
    std::int32_t status;
    json body;
  };
  json noId = sampleAdvert();
  noId.erase("Id");
  json badType = sampleAdvert();
  badType["Price"] = "cheap";
  json badPicture = sampleAdvert();
  badPicture["Pictures"][1][0]["Size"] = "big";
  // Non-success statuses, a body that is an array rather than an object, a text where a number
  // belongs, a picture size given as a text, and an element without an "Id".
  const Case cases[] = {
      {"204", 204, sampleAdvert()},           {"400", 400, sampleAdvert()},
      {"500", 500, sampleAdvert()},           {"array body", 200, json::array({sampleAdvert()})},
      {"wrong type", 200, badType},           {"wrong picture type", 200, badPicture},
      {"no id", 200, noId},
  };
  for (const auto& c : cases) {
    auto advert = VLAdvertDetail::create();
    advert->setId(7);
    // Each refusal must also leave the record's title unset in memory, not only keep the rows out.
    EXPECT_FALSE(readAs(advert, kFetch, c.status, c.body)) << c.label;
    expectNothingStored();
    EXPECT_FALSE(advert->title()) << c.label;
  }
}

// One attribute value of the wrong type leaves out that value, not the advert: the advert and its other
// values are read and stored, and the value's row says that the advert holds a value of its attribute that
// cannot be shown nor sent back. One log line says why.
TEST_F(AdvertReplyReaderTest, AnAttributeValueOfTheWrongTypeLeavesOutOnlyThatValue) {
  // Which attribute value to spoil, how to spoil it, and the attribute id its row should then
  // carry.
  const struct {
    const char* label;
    std::size_t index;  // of the value in the sample's "Attributes"
    std::function<void(json&)> change;
    // 0 applies when "AttributeId" itself cannot be read, or when the value is not an object at
    // all.
    std::int32_t attributeId;  // of the unreadable row: 0 when that could not be read either
  } cases[] = {
      {"an entry id as a text", 0, [](json& v) { v["AttributeEntryId"] = "15219"; }, 207},
      {"a number as a text", 1, [](json& v) { v["InputNumber"] = "1850"; }, 1},
      {"a nested object", 2,
       [](json& v) {
         v["InputText"] = json{{"de", "x"}};
       },
       183},
      {"a number as a date", 3, [](json& v) { v["InputDate"] = 20150501; }, 302},
      {"an attribute id as a text", 3, [](json& v) { v["AttributeId"] = "302"; }, 0},
      {"not an object", 3, [](json& v) { v = json::array({302}); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    json reply = sampleAdvert();
    c.change(reply["Attributes"][c.index]);
    auto advert = VLAdvertDetail::create();
    advert->setId(7);
    // Collects the log lines written while it is in scope, so that exactly one "wrong type" line
    // can be checked.
    platform::LogCapture log;
    ASSERT_TRUE(readAs(advert, kFetch, 200, reply));
    EXPECT_EQ(advert->title(), "Helle Wohnung am See");
    const auto values = advert->attributes();
    ASSERT_EQ(values.size(), 4u);
    // Only the spoiled value is marked unreadable. The other three read normally.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i]->isUnreadable(), i == c.index) << i;
    EXPECT_EQ(values[c.index]->attributeId(), c.attributeId);
    // An unreadable value has no request pair, so saving the advert would send nothing for it.
    EXPECT_FALSE(values[c.index]->requestPair()) << "never sent";
    EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 4);
    // The stored mark is an `attributeEntryId` of -1 together with the attribute id (0 when the
    // attribute id was unreadable).
    EXPECT_EQ(
        userCount(
            "SELECT count(*) FROM VLAdvertDetailAttributes WHERE attributeEntryId = -1 AND attributeId = " +
            std::to_string(c.attributeId)),
        1)
        << "the row keeps the mark";
    const auto lines = log.lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("wrong type") != std::string::npos; }),
        1)
        << log.joined();
    // The same rows read back from the database.
    dropAdvertCaches();
    // The attribute rows are reloaded through `advertDetailWithId` with the caches dropped, so the
    // mark must survive the trip through the database.
    auto stored = VLAdvertDetail::advertDetailWithId(AdvertId(7));
    ASSERT_TRUE(stored);
    const auto reread = stored->attributes();
    ASSERT_EQ(reread.size(), 4u);
    EXPECT_TRUE(reread[c.index]->isUnreadable());
  }
}

TEST_F(AdvertReplyReaderTest, AdvertRowThatCannotBeWrittenLeavesNoPartialRows) {
  // The trigger aborts any insert into the advert table. The reader gets this failure after it may
  // already have written pictures, the seller or the address.
  ASSERT_TRUE(userSql("CREATE TRIGGER refuse_adverts BEFORE INSERT ON VLAdvertDetails BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END;"));
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  platform::LogCapture log;
  kit::DVOptionalError error;
  EXPECT_FALSE(advert->deserializeForOperationNamed(kFetch, 200, sampleAdvert(), {}, nullptr, error, nullptr));
  ASSERT_TRUE(error);
  // The failure surfaces as error code 1000 rather than just a false return.
  EXPECT_EQ(error->code, 1000);
  // No table keeps a row, so all of the read's writes were rolled back together.
  expectNothingStored();
  // The record stays marked as not stored, and its title stays unset, since the rows were never
  // committed.
  EXPECT_FALSE(advert->isFromDb());
  EXPECT_FALSE(advert->title()) << "memory unchanged";
}

TEST_F(AdvertReplyReaderTest, ReplyWithoutAttributesKeepsTheValuesOfAFullyPopulatedAdvert) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  ASSERT_TRUE(readAs(advert, kFetch, 200, sampleAdvert()));
  json shortReply = sampleAdvert();
  // Without "Attributes" the stored values are kept, while a missing "Pictures" removes the stored
  // pictures. The asserts below pin down this difference.
  shortReply.erase("Attributes");
  shortReply.erase("Pictures");
  shortReply.erase("User");
  shortReply["Title"] = "Neu";
  ASSERT_TRUE(readAs(advert, kFetch, 200, shortReply));
  EXPECT_TRUE(advert->isFullyPopulated());
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 4);
  EXPECT_EQ(advert->attributes().size(), 4u);
  EXPECT_EQ(rowsOf("VLPictures"), 0) << "a reply without pictures has none";
  EXPECT_TRUE(advert->pictures().empty());
  // Without "User", the record keeps its earlier seller id of 55.
  EXPECT_EQ(advert->userId(), 55) << "the seller stays without \"User\"";
  EXPECT_EQ(advert->title(), "Neu");

  json emptyValues = shortReply;
  // An empty "Attributes" array, unlike a missing key, clears all four values.
  emptyValues["Attributes"] = json::array();
  ASSERT_TRUE(readAs(advert, kFetch, 200, emptyValues));
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 0);
  EXPECT_TRUE(advert->attributes().empty());
}

// A list page's element is a summary: it replaces a record held whole only when it is of a later version
// (or says nothing of its version); otherwise the whole record, its pictures and values stay.
TEST_F(AdvertReplyReaderTest, APageElementLeavesARecordHeldWholeUnlessItIsOfALaterVersion) {
  // Whether the record was held whole before, the element's "Modified" stamp, and whether the
  // record is expected to stay whole.
  struct Case {
    const char* label;
    bool wholeBefore;
    const char* modified;  // null: the element has no "Modified"
    bool keptWhole;
  };
  // A stamp equal to or older than the held one keeps the record whole. A later stamp, or none at
  // all, lets the summary replace it. A record held only as a summary is always replaced.
  const Case cases[] = {
      {"same version", true, "2015-03-02T10:00:00", true},
      {"older version", true, "2015-03-01T10:00:00", true},
      {"later version", true, "2015-03-03T10:00:00", false},
      {"no version", true, nullptr, false},
      {"held as a summary", false, "2015-03-02T10:00:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the advert, value and picture rows between cases. Sellers and addresses stay.
    ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetails"));
    ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetailAttributes"));
    ASSERT_TRUE(userSql("DELETE FROM VLPictures"));
    dropAdvertCaches();
    auto advert = VLAdvertDetail::create();
    advert->setId(7);
    json first = sampleAdvert();
    // A first read without "Attributes" leaves the record as a summary, not fully populated.
    if (!c.wholeBefore) first.erase("Attributes");
    ASSERT_TRUE(readAs(advert, kFetch, 200, first));
    ASSERT_EQ(advert->isFullyPopulated(), c.wholeBefore);
    // Puts the record into the shared cache, so that the page read finds it as the record in hand.
    // The check on `read->advert` below relies on this.
    VLAdvertDetail::sharedCache().addIfAbsent(7, advert);

    json element = sampleAdvert();
    element.erase("Attributes");
    // The element has no pictures and a new title. Either would show in the record if the element
    // replaced it.
    element["Pictures"] = json::array();
    element["Title"] = "Neu";
    if (c.modified) element["Modified"] = c.modified;
    else element.erase("Modified");
    std::optional<AdvertReplyReader::Read> read;
    ASSERT_TRUE(VLAdvertDetail::dbQueue()->inTransactionWithResult(
        [&](kit::DVDatabase& db, bool& rollback) {
          read = AdvertReplyReader::readIntoDb(element, nullptr, db, true);
          rollback = !read;
        }));
    ASSERT_TRUE(read);
    AdvertReplyReader::apply(*read);
    EXPECT_EQ(read->advert, advert) << "the record in hand";
    EXPECT_EQ(advert->isFullyPopulated(), c.keptWhole);
    EXPECT_EQ(advert->title(), c.keptWhole ? "Helle Wohnung am See" : "Neu");
    EXPECT_EQ(rowsOf("VLPictures"), c.keptWhole ? 3 : 0);
    EXPECT_EQ(advert->picturesOriginal().size(), c.keptWhole ? 2u : 0u);
    // The element has no "Attributes", so it never removes values: four rows remain if the record
    // was whole before, and none if it was a summary.
    EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), c.wholeBefore ? 4 : 0) << "a summary carries no values to replace";
    dropAdvertCaches();
    auto stored = VLAdvertDetail::getById(7);
    ASSERT_TRUE(stored);
    // The fully-populated flag is stored in the row, not only in memory.
    EXPECT_EQ(stored->isFullyPopulated(), c.keptWhole) << "the row says the same";
  }
}

TEST_F(AdvertReplyReaderTest, ShortAnswersToOtherOperationsChangeNothing) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  ASSERT_TRUE(readAs(advert, kFetch, 200, sampleAdvert()));
  const auto before = advert->fields();
  json otherAdvert = sampleAdvert();
  otherAdvert["Id"] = 8;
  // Short or foreign bodies for activate, deactivate and save. Each is accepted but must not
  // change the record's fields.
  const std::pair<const char*, json> replies[] = {
      {VLAdvertDetail::kActivateAdvertOperation, json{{"Success", true}}},
      {VLAdvertDetail::kDeactivateAdvertOperation, json::object()},
      {VLAdvertDetail::kSaveAdvertOperation, json{{"State", 10}}},
      {VLAdvertDetail::kSaveAdvertOperation, otherAdvert},
  };
  for (const auto& [operation, body] : replies) {
    // A save reply naming another advert (id 8) is accepted without touching this record.
    EXPECT_TRUE(readAs(advert, operation, 200, body)) << operation;
    EXPECT_TRUE(advert->fields() == before) << operation;
  }
  EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
  // The fetch refuses a body whose id differs from the record's id.
  EXPECT_FALSE(readAs(advert, kFetch, 200, otherAdvert)) << "the fetch refuses another advert";
  EXPECT_TRUE(advert->fields() == before);
}

TEST_F(AdvertReplyReaderTest, InsertReplyGivesANewRecordItsServerId) {
  auto advert = VLAdvertDetail::create();
  advert->setTitle("Neu");
  json saved = sampleAdvert();
  saved["Id"] = 500;
  // A save reply with status 201 gives the unsaved record the server's id.
  ASSERT_TRUE(readAs(advert, VLAdvertDetail::kSaveAdvertOperation, 201, saved));
  EXPECT_EQ(advert->id(), 500);
  EXPECT_TRUE(advert->isFromDb());
  // Afterwards `getById` returns the same object, not a copy built from the rows.
  EXPECT_EQ(VLAdvertDetail::getById(500).get(), advert.get());
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = 500"), 1);
}

TEST_F(AdvertReplyReaderTest, SaveBodyCarriesNullForUnsetTextsAndTheValuePairs) {
  auto advert = VLAdvertDetail::create();
  // Attribute 4 takes an integer, so the number 3.9 set below is sent as "3".
  auto known = VLAdvertDetailAttribute::initWithAdvertDetailId(0, 4);  // an integer attribute
  known->setInputNumber(3.9);
  // An attribute with no value set.
  auto unknown = VLAdvertDetailAttribute::initWithAdvertDetailId(0, 999);
  advert->setAttributes({known, unknown});
  const json body = advert->advertDetailToDictionary();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  // The save body has exactly these ten keys. Fields such as "State" or "Pictures" are never sent.
  EXPECT_EQ(keys, (std::vector<std::string>{"Attributes", "CategoryId", "ContactAddress", "ContactType", "Description",
                                            "Id", "Language", "Price", "Title", "UserId"}));
  EXPECT_TRUE(body["Title"].is_null());
  EXPECT_TRUE(body["Language"].is_null());
  // Only attribute 4 appears, keyed by its id as text. Attribute 999, which has no value set, does
  // not appear.
  EXPECT_EQ(body["Attributes"], (json{{"4", "3"}}));
  // An unset street is sent as an empty text, while unset "Title" and "Language" are sent as null.
  EXPECT_EQ(body["ContactAddress"]["Street"], "");
}

// ---- purge ----

json smallAdvert(std::int32_t advertId, std::int32_t sellerId) {
  // The smallest element stored here: one picture, one value, a seller and an address whose city
  // names the advert. Each advert therefore adds one row to each table.
  return json{{"Id", advertId},
              {"User", {{"Id", sellerId}, {"Username", "seller"}}},
              {"ContactAddress", {{"City", "City " + std::to_string(advertId)}}},
              {"Pictures", json::array({json::array({{{"Id", 1}, {"Size", 1}, {"SortOrder", 1}, {"FilePath", "p"}}})})},
              {"Attributes", json::array({{{"AttributeId", 207}, {"AttributeEntryId", 1}}})}};
}

TEST_F(AdvertReplyReaderTest, PurgeKeepsWhatOtherListsFavouritesAndHistoriesNameAndTheirSellers) {
  // Lists 1, 2 and 3 on search rows 1, 2 and 3; favourites and viewing histories of two members.
  ASSERT_TRUE(userSql(
      "INSERT INTO VLSearchParameters (id, resultAdvertIds) VALUES (1, CAST('[1,2,3]' AS BLOB)), "
      "(2, CAST('[4]' AS BLOB)), (3, CAST('[5]' AS BLOB));"
      "INSERT INTO VLAdvertDetailLists (id, name, searchParameterId, pageSize) VALUES (1, 'default', 1, 20), "
      "(2, 'member', 2, 20), (3, 'loggedmember', 3, 20);"
      "INSERT INTO VLHistoryEntries (data, dateModified, historyId) VALUES (CAST('6' AS BLOB), 1, "
      "'advertdetailfavorites_42'), (CAST('7' AS BLOB), 1, 'advertdetailfavorites_55'), (CAST('8' AS BLOB), 1, "
      "'advertdetailhistory_42'), (CAST('9' AS BLOB), 1, 'advertdetailhistory_55'), (CAST('\"fts=10\"' AS BLOB), 1, "
      "'advertsearchhistory_42');"));
  // Seller 100 is named by a purged (1) and a kept advert (4); 101 and 102 only by purged ones.
  const std::pair<std::int32_t, std::int32_t> adverts[] = {{1, 100}, {2, 101}, {3, 101}, {4, 100}, {5, 103},
                                                           {6, 103}, {7, 103}, {8, 103}, {9, 103}, {10, 102}};
  // Each advert is stored through `readReply`. Seller 103 owns 5 to 9, and seller 102 owns only
  // advert 10.
  for (auto [advertId, sellerId] : adverts) {
    ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, sellerId), nullptr)) << advertId;
  }
  // A record held in the cache, used to check what purging does to the record itself.
  auto held = VLAdvertDetail::getById(1);
  ASSERT_TRUE(held);
  // An address row left behind by someone else is an orphan too.
  ASSERT_TRUE(userSql("INSERT INTO VLAddresses (city) VALUES ('orphan');"));

  // Purging list 1 removes 1, 2 and 3, named by no other list, and 10, named by nothing. 4 to 9
  // stay.
  ASSERT_TRUE(VLAdvertDetail::deleteAdvertsOnlyInThisDetailList(1));

  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9}));
  // Six adverts remain with one picture, value and address each. The orphan address inserted above
  // is swept.
  EXPECT_EQ(rowsOf("VLPictures"), 6);
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 6);
  EXPECT_EQ(rowsOf("VLAddresses"), 6);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAddresses a JOIN VLAdvertDetails d ON d.addressId = a.id"), 6);
  // Seller 100 stays because advert 4 names it, and 103 stays for 5 to 9. Sellers 101 and 102 go.
  EXPECT_EQ(userCount("SELECT group_concat(id) = '100,103' FROM (SELECT id FROM VLUsers ORDER BY id)"), 1);
  // The purged record held by the caller is marked not stored and removed from the shared cache.
  EXPECT_FALSE(held->isFromDb()) << "a purged record still held counts as not stored";
  EXPECT_FALSE(VLAdvertDetail::sharedCache().objectForKey(1));
}

TEST_F(AdvertReplyReaderTest, PurgeKeepsTheIdsOfResultPagesAnotherListAppended) {
  // The default list's row holds no ids itself: its replies appended them as pages. The member list purges.
  ASSERT_TRUE(userSql(
      "INSERT INTO VLSearchParameters (id, resultAdvertIds) VALUES (1, NULL), (3, CAST('[5]' AS BLOB));"
      "INSERT INTO VLAdvertDetailLists (id, name, searchParameterId, pageSize) VALUES (1, 'default', 1, 20), "
      "(3, 'loggedmember', 3, 20);"
      "CREATE TABLE IF NOT EXISTS SearchResultIdPages (searchId INTEGER NOT NULL, start INTEGER NOT NULL, "
      "ids BLOB NOT NULL, PRIMARY KEY (searchId, start));"
      "INSERT INTO SearchResultIdPages (searchId, start, ids) VALUES (1, 0, CAST('[1,2]' AS BLOB)), "
      "(1, 2, CAST('[3]' AS BLOB)), (3, 0, CAST('[4]' AS BLOB));"));
  for (std::int32_t advertId : {1, 2, 3, 4, 5, 6}) {
    ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100), nullptr)) << advertId;
  }
  // Purging list 3 while keeping 5 removes 4, which only list 3's own page names, and 6, which
  // nothing names. 1 to 3 stay through list 1's pages.
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(3, {5}));
  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3, 4, 5, 6})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 2, 3, 5})) << "the purging list's own pages and unnamed adverts go";
}

TEST_F(AdvertReplyReaderTest, PurgeThatKeepsEveryStoredAdvertStillSweepsRowsNoAdvertNames) {
  // A list paged again: every stored advert is among the ids the caller keeps (and more ids that are not
  // stored); no other list names any. Sellers and addresses nobody names go all the same.
  for (std::int32_t advertId : {1, 2, 3}) {
    // Each advert gets a seller of its own (101 to 103), so a purged advert takes its seller with
    // it.
    ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100 + advertId), nullptr)) << advertId;
  }
  auto held = VLAdvertDetail::getById(2);
  ASSERT_TRUE(held);
  // An address and a seller that no advert names, both to be swept.
  ASSERT_TRUE(userSql("INSERT INTO VLAddresses (city) VALUES ('orphan'); INSERT INTO VLUsers (id, username) VALUES "
                      "(200, 'orphan');"));

  // Every stored advert is among the kept ids, and 4 and 5 are not stored. No advert goes, but the
  // orphan rows do.
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1, {3, 1, 2, 4, 5}));

  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(rowsOf("VLPictures"), 3);
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 3);
  EXPECT_EQ(rowsOf("VLAddresses"), 3) << "the orphan address goes";
  EXPECT_EQ(userCount("SELECT group_concat(id) = '101,102,103' FROM (SELECT id FROM VLUsers ORDER BY id)"), 1);
  // A kept record stays stored and stays the cached object.
  EXPECT_TRUE(held->isFromDb());
  EXPECT_EQ(VLAdvertDetail::sharedCache().objectForKey(2), held);

  // One stored advert the caller does not keep: it goes, the rest stay.
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1, {1, 3}));
  kept.clear();
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 3}));
  EXPECT_FALSE(held->isFromDb());
  EXPECT_EQ(userCount("SELECT group_concat(id) = '101,103' FROM (SELECT id FROM VLUsers ORDER BY id)"), 1);
  EXPECT_EQ(rowsOf("VLPictures"), 2);
}

TEST_F(AdvertReplyReaderTest, PurgeWithNothingNamedDeletesEveryAdvert) {
  for (std::int32_t advertId : {1, 2}) ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100), nullptr));
  // With no ids kept and no other list, every advert goes, along with every seller, address,
  // picture and value.
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1));
  expectNothingStored();
  for (std::int32_t advertId : {1, 2}) ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100), nullptr));
  // Keeping 2 leaves its advert row and the seller 100 it shares with the purged advert 1.
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1, {2}));
  EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
  EXPECT_EQ(rowsOf("VLUsers"), 1);
}

// Everything a page element leaves: the five tables' rows (digests and row ids included), whether it was
// read, why not, and what its records took.
std::string pageElementOutcome(const std::optional<AdvertReplyReader::Read>& read, const std::string& why) {
  // Starts with whether the element was read or why it was refused, then what the read's records
  // took.
  std::string out = read ? "read" : "refused: " + why;
  if (read) {
    const auto& r = *read;
    out += " advert " + std::to_string(r.advertId) + (r.keptWhole ? " kept whole" : "");
    out += " title " + r.fields.title.value_or("-") + " user " + std::to_string(r.fields.userId) + " address " +
           std::to_string(r.fields.addressId) + " links " + std::to_string(r.fields.advertDetailLinks ? r.fields.advertDetailLinks->size() : 99);
    for (const auto& picture : r.pictures) out += " picture " + std::to_string(picture->id()) + ":" + picture->filePath().value_or("-");
    // `user` and `address` are optionals holding pointers, so both levels are checked before use.
    if (r.user && *r.user) out += " seller " + (*r.user)->username().value_or("-");
    if (r.address && *r.address) out += " street " + (*r.address)->street().value_or("-");
    if (r.attributes) out += " values " + std::to_string(r.attributes->size());
  }
  // Then every row of the five tables in row-id order, with each value printed according to its
  // storage class. Digests and row ids are therefore part of the comparison.
  auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
  queue->inDatabase([&](kit::DVDatabase& db) {
    for (const char* table : {"VLAdvertDetails", "VLPictures", "VLUsers", "VLAddresses", "VLAdvertDetailAttributes"}) {
      auto rows = db.executeQuery(std::string("SELECT * FROM ") + table + " ORDER BY id");
      while (rows && rows->next()) {
        out += std::string("\n") + table + ":";
        for (int i = 0; i < rows->columnCount(); ++i) {
          const auto value = rows->valueForColumnIndex(i);
          switch (value.type()) {
            case kit::DVSqlValue::Type::Null: out += " NULL"; break;
            case kit::DVSqlValue::Type::Integer: out += " " + std::to_string(value.integerValue()); break;
            case kit::DVSqlValue::Type::Real: out += " " + std::to_string(value.doubleValue()); break;
            case kit::DVSqlValue::Type::Text: out += " '" + *value.text() + "'"; break;
            // Blob bytes are printed raw after an "x".
            case kit::DVSqlValue::Type::Blob: out += " x" + std::string(value.blob()->begin(), value.blob()->end()); break;
          }
        }
      }
    }
  });
  return out;
}

// A list reads its pages into a flat document instead of the library's tree; each element must leave what
// the library's value of the same text leaves: the same rows and digest, read the first time and again,
// the same refusals with the same reason, whatever the element holds (every kind of value where another
// belongs, repeated keys, keys in any order, escapes, values of attributes, nothing of it at all).
TEST_F(AdvertReplyReaderTest, APageElementReadFlatLeavesWhatTheLibrarysValueLeaves) {
  // Without "Attributes", so the plain element is a summary. The full sample is kept as the second
  // element.
  json plain = sampleAdvert();
  plain.erase("Attributes");
  std::vector<std::string> elements = {plain.dump(), sampleAdvert().dump()};
  // For each of twelve keys, seven wrong kinds of value plus the key removed: eight elements per
  // key, 96 in all, besides the two above and the fixed texts below.
  for (const char* key : {"Id", "Title", "Hits", "Price", "Posted", "DetailLinks", "Pictures", "ProductIds", "User",
                          "ContactAddress", "Attributes", "ExternalUrl"}) {
    for (const json& wrong : {json("x"), json(3), json(-2.5), json(true), json::array({1}), json::object(), json(nullptr)}) {
      json element = plain;
      element[key] = wrong;
      elements.push_back(element.dump());
    }
    json element = plain;
    element.erase(key);
    elements.push_back(element.dump());
  }
  // Repeated keys, nulls inside arrays, escapes, an id one past the 32-bit range, id 0, an empty
  // object, and roots that are an array, a string and null.
  for (const char* text : {
           R"({"Title":"first","Id":9,"Title":"last","User":{"Id":3,"Username":"a","Id":4}})",
           R"({"Id":9,"Id":"nine"})",
           R"({"Id":"nine","Id":9,"Pictures":[null,[null,{"Id":1,"FilePath":"a\u00e9\n"}],[{"Id":"x"}]]})",
           R"({"Id":9,"Pictures":[[{"Id":1,"Size":1,"SortOrder":1,"FilePath":"p"}],{"Id":2}]})",
           R"({"Id":9,"Pictures":[[1]]})",
           R"({"Id":9,"DetailLinks":{"fr":"b","de":null,"fr":"c","\u0069t":"d"},"ProductIds":[1,null]})",
           R"({"Id":9,"DetailLinks":{"de":7}})",
           R"({"Id":9,"ProductIds":[1,2.5]})",
           R"({"Id":9,"ContactAddress":{"Gender":"2"},"User":{"Id":4,"LastLogin":"garbage"}})",
           R"({"Zzz":[1,{"deep":[[[]]]}],"Id":9,"Aaa":null,"Title":"Z\u00fcrich \"Nord\" \\ \/","Price":1e2})",
           R"({"Id":9,"Attributes":[{"Id":1,"AttributeId":207,"AttributeEntryId":"x"},null,{"Id":2,"AttributeId":1,"InputNumber":3}]})",
           R"({"Id":9,"Attributes":null})",
           R"({"Id":2147483648})",
           R"({"Id":0})",
           R"({})",
           R"([{"Id":9}])",
           R"("text")",
           R"(null)",
       }) {
    elements.emplace_back(text);
  }
  // Also empties `sqlite_sequence`, so row ids restart and both runs of an element get the same
  // row ids in their outcome.
  const auto reset = [] {
    ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetails; DELETE FROM VLPictures; DELETE FROM VLUsers; "
                        "DELETE FROM VLAddresses; DELETE FROM VLAdvertDetailAttributes; DELETE FROM sqlite_sequence;"));
    dropAdvertCaches();
  };
  for (const auto& text : elements) {
    SCOPED_TRACE(text);
    std::string outcomes[2];
    // The library's value runs first (index 0) and the flat document second (index 1). Each run
    // starts from empty tables.
    for (const bool flat : {false, true}) {
      reset();
      platform::FlatJson document;
      ASSERT_TRUE(document.read(text));
      const json library = json::parse(text);
      // The second pass reads the same element over its own stored rows, so the digest path is
      // compared as well.
      for (int pass = 0; pass < 2; ++pass) {
        std::optional<AdvertReplyReader::Read> read;
        std::string why;
        VLAdvertDetail::dbQueue()->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
          read = flat ? AdvertReplyReader::readIntoDb(document.root(), nullptr, db, true, &why)
                      : AdvertReplyReader::readIntoDb(library, nullptr, db, true, &why);
          // A refusal rolls back, so the printed rows show nothing of a refused element.
          rollback = !read;
        });
        // Only a successful read is applied, as in a list's own read of its pages.
        if (read) AdvertReplyReader::apply(*read);
        outcomes[flat] += "pass " + std::to_string(pass) + ": " + pageElementOutcome(read, why) + "\n";
      }
    }
    // The flat run must print exactly what the library run printed, pass by pass.
    EXPECT_EQ(outcomes[1], outcomes[0]);
  }
  // A page stored from the library's value is read flat by its digest: nothing is written again.
  reset();
  const std::string text = plain.dump();
  ASSERT_TRUE(readAsPageElement(json::parse(text)));
  // Triggers are created only after the first store, so they count only the flat read.
  countWrites();
  platform::FlatJson document;
  ASSERT_TRUE(document.read(text));
  // `rollback` is never set, so the transaction commits, and any write it made would be counted.
  VLAdvertDetail::dbQueue()->inTransactionWithResult([&](kit::DVDatabase& db, bool&) {
    EXPECT_TRUE(AdvertReplyReader::readIntoDb(document.root(), nullptr, db, true));
  });
  EXPECT_TRUE(writesCounted().empty());
}

// The statements a page's adverts need are prepared once on the connection and serve every advert of
// every page after: the query that opens each advert's read has run once per advert on one statement, and
// once a page was stored and read again (its adverts then known by their digests), the next pages, new or
// read again, prepare none anew and keep none they made.
TEST_F(AdvertReplyReaderTest, EveryPageIsStoredWithTheStatementsTheFirstOnePrepared) {
  auto queue = VLAdvertDetail::dbQueue();
  ASSERT_TRUE(queue);
  // Lists every statement prepared on the connection, using `sqlite3_next_stmt`.
  const auto statementsOf = [](kit::DVDatabase& db) {
    std::set<sqlite3_stmt*> statements;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.sqliteHandle(), nullptr); s; s = sqlite3_next_stmt(db.sqliteHandle(), s))
      statements.insert(s);
    return statements;
  };
  // Twenty summary elements with ids `first` to `first+19` and sellers 100 to 102 (`advertId %
  // 3`), so the sellers are shared across adverts.
  const auto pageOf = [](std::int32_t first) {
    json page = json::array();
    for (std::int32_t advertId = first; advertId < first + 20; ++advertId) {
      json element = sampleAdvert();
      element.erase("Attributes");
      element["Id"] = advertId;
      element["User"]["Id"] = 100 + advertId % 3;
      page.push_back(element);
    }
    return page.dump();
  };
  // Page 1 new, then again, page 21 new, then again, page 41 new, then page 1 again: six passes of
  // 20 adverts.
  const std::int32_t pages[] = {1, 1, 21, 21, 41, 1};
  std::set<sqlite3_stmt*> afterFirst;
  for (std::size_t pass = 0; pass < std::size(pages); ++pass) {
    SCOPED_TRACE(pass);
    platform::FlatJson document;
    const std::string text = pageOf(pages[pass]);
    ASSERT_TRUE(document.read(text));
    std::vector<AdvertReplyReader::Read> reads;
    ASSERT_TRUE(queue->inTransactionWithResult([&](kit::DVDatabase& db, bool&) {
      // The elements are read inside one transaction and the results applied after it, as a page
      // reader does.
      for (const auto& element : document.root())
        if (auto read = AdvertReplyReader::readIntoDb(element, nullptr, db, true)) reads.push_back(std::move(*read));
    }));
    ASSERT_EQ(reads.size(), 20u);
    for (auto& read : reads) AdvertReplyReader::apply(read);
    std::set<sqlite3_stmt*> now;
    queue->inDatabase([&](kit::DVDatabase& db) { now = statementsOf(db); });
    // The statement set is taken after the first page was both stored and read again, so both
    // paths have prepared what they need.
    if (pass == 1) afterFirst = now;
    if (pass > 1) {
      // From the third pass on, the set must match exactly: no statement prepared anew and none
      // left behind.
      EXPECT_EQ(now, afterFirst);
    }
  }
  int opening = 0;
  queue->inDatabase([&](kit::DVDatabase& db) {
    for (sqlite3_stmt* s : statementsOf(db)) {
      if (std::string_view(sqlite3_sql(s)).starts_with("SELECT d.addressId, d.userId, d.replyDigest")) {
        ++opening;
        // The opening query ran on one statement, 6 × 20 = 120 times.
        EXPECT_EQ(sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0), static_cast<int>(std::size(pages) * 20));
      }
    }
  });
  // Only one prepared statement holds the opening query.
  EXPECT_EQ(opening, 1);
}

// A new advert's row is written without first asking whether a row equal to it is stored; a stored
// one is still compared, so that an unchanged row is not written again.
TEST_F(AdvertReplyReaderTest, ANewAdvertsRowIsWrittenWithoutComparingItFirst) {
  auto queue = VLAdvertDetail::dbQueue();
  ASSERT_TRUE(queue);
  for (const bool page : {true, false}) {
    SCOPED_TRACE(page ? "as a list page element" : "as an advert reply");
    auto reply = sampleAdvert();
    // Separate ids for the two modes, so the reply pass does not find the page pass's rows.
    reply["Id"] = page ? 501 : 502;
    // Reads the reply and counts the comparisons of the advert's row it ran.
    const auto comparisonsIn = [&] {
      std::vector<std::string> statements;
      auto trace = [](unsigned, void* context, void*, void* text) {
        static_cast<std::vector<std::string>*>(context)->push_back(static_cast<const char*>(text));
        return 0;
      };
      // A record in hand only for the reply mode. The page mode passes none.
      auto target = page ? nullptr : VLAdvertDetail::create();
      if (target) target->setId(reply["Id"].get<std::int32_t>());
      std::optional<AdvertReplyReader::Read> read;
      EXPECT_TRUE(queue->inTransactionWithResult([&](kit::DVDatabase& db, bool&) {
        sqlite3_trace_v2(db.sqliteHandle(), SQLITE_TRACE_STMT, trace, &statements);
        read = AdvertReplyReader::readIntoDb(reply, target, db, page);
        sqlite3_trace_v2(db.sqliteHandle(), 0, nullptr, nullptr);
      }));
      EXPECT_TRUE(read);
      if (read) AdvertReplyReader::apply(*read);
      return std::count_if(statements.begin(), statements.end(), [](const std::string& statement) {
        return statement.starts_with("SELECT 1 FROM VLAdvertDetails WHERE");
      });
    };
    // The advert has no row yet, so its row is written without any comparison.
    EXPECT_EQ(comparisonsIn(), 0);
    // The first read did write the row with its title.
    EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = " + std::to_string(reply["Id"].get<int>()) +
                        " AND title IS NOT NULL"),
              1);
    // Read again with a changed title: the stored row is compared and rewritten.
    reply["Title"] = "Another title";
    // The page mode drops the caches so the record is not held, as on a later run.
    if (page) dropAdvertCaches();
    // The stored row is now compared once, and the changed title is written.
    EXPECT_EQ(comparisonsIn(), 1);
    EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = " + std::to_string(reply["Id"].get<int>()) +
                        " AND title = 'Another title'"),
              1);
  }
}

}  // namespace
