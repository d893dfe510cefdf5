#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

bool readAs(const VLAdvertDetail::Ptr& advert, const char* operation, std::int32_t status, const json& body) {
  kit::DVOptionalError error;
  return advert->deserializeForOperationNamed(operation, status, body, {}, nullptr, error, nullptr);
}

std::int64_t rowsOf(const char* table) { return userCount(std::string("SELECT count(*) FROM ") + table); }

class AdvertReplyReaderTest : public adverttest::AdvertDatabaseTest {
 protected:
  static constexpr const char* kFetch = VLAdvertDetail::kGetAdvertDetailOperation;

  void expectNothingStored() {
    for (const char* table : {"VLAdvertDetails", "VLPictures", "VLUsers", "VLAddresses", "VLAdvertDetailAttributes"})
      EXPECT_EQ(rowsOf(table), 0) << table;
  }
};

TEST_F(AdvertReplyReaderTest, SampleAdvertWritesItsRowsOnceAndAReadAgainReplacesThem) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(readAs(advert, kFetch, pass == 0 ? 200 : 201, sampleAdvert())) << pass;
    EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
    EXPECT_EQ(rowsOf("VLPictures"), 3);
    EXPECT_EQ(rowsOf("VLUsers"), 1);
    EXPECT_EQ(rowsOf("VLAddresses"), 1) << "the advert's earlier address row is replaced";
    EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 4);
  }
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails d JOIN VLAddresses a ON a.id = d.addressId"), 1);
  EXPECT_TRUE(advert->isFullyPopulated());
  EXPECT_EQ(advert->title(), "Helle Wohnung am See");
  EXPECT_EQ(advert->userId(), 55);
  EXPECT_FALSE(advert->externalUrl());
  EXPECT_EQ(advert->productIds(), (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(advert->picturesOriginal().size(), 2u);
  EXPECT_EQ(advert->picturesLarge().size(), 1u);
  ASSERT_TRUE(advert->user());
  EXPECT_TRUE(advert->user()->isSmsValidated());
  ASSERT_TRUE(advert->address());
  EXPECT_EQ(advert->address()->id(), advert->addressId());
  EXPECT_EQ(advert->address()->gender(), 2);

  dropAdvertCaches();
  auto loaded = VLAdvertDetail::getById(7);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->fields() == advert->fields());
  std::vector<std::int32_t> order;
  for (const auto& value : loaded->attributes()) order.push_back(value->attributeId());
  EXPECT_EQ(order, (std::vector<std::int32_t>{207, 1, 183, 302})) << "reply order";
  EXPECT_TRUE(loaded->isSKGValidated());
}

// A reply read again writes only the parts that differ from what is stored: the same reply writes no
// row at all, and a changed part replaces its own rows and leaves the others (and their row ids) as
// they are. Every write is counted by triggers.
TEST_F(AdvertReplyReaderTest, AReplyReadAgainRewritesOnlyThePartsThatChanged) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::vector<std::string> written;  // "table:operation" of the second read, sorted
    std::function<void(json&)> both = [](json&) {};  // applied to both replies
  };
  const std::vector<Case> cases = {
      {"the same reply", [](json&) {}, {}},
      // The pictures' rows in another order by their sort order than by their row ids.
      {"the same reply, its pictures shown last first",
       [](json&) {},
       {},
       [](json& a) {
         a["Pictures"][0][0]["SortOrder"] = 3;
         a["Pictures"][0][1]["SortOrder"] = 3;
         a["Pictures"][1][0]["SortOrder"] = 1;
       }},
      {"a new title", [](json& a) { a["Title"] = "Helle Wohnung am Fluss"; }, {"VLAdvertDetails:update"}},
      {"the hits counted up", [](json& a) { a["Hits"] = 13; }, {"VLAdvertDetails:update"}},
      {"a picture more",
       [](json& a) { a["Pictures"].push_back(json::array({{{"Id", 903}, {"Size", 1}, {"SortOrder", 3}, {"FilePath", "x"}}})); },
       {"VLPictures:delete", "VLPictures:delete", "VLPictures:delete", "VLPictures:insert", "VLPictures:insert",
        "VLPictures:insert", "VLPictures:insert"}},
      {"the seller's roles", [](json& a) { a["User"]["Roles"] = "member"; }, {"VLUsers:update"}},
      {"another phone number",
       [](json& a) { a["ContactAddress"]["PhonePrivate"] = "044 765 43 21"; },
       {"VLAddresses:delete", "VLAddresses:insert", "VLAdvertDetails:update"}},
      {"an attribute value",
       [](json& a) { a["Attributes"][2]["InputText"] = "y"; },
       {"VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:delete",
        "VLAdvertDetailAttributes:delete", "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert",
        "VLAdvertDetailAttributes:insert", "VLAdvertDetailAttributes:insert"}},
  };
  std::string triggers = "CREATE TABLE written (what TEXT);";
  for (const char* table : {"VLAdvertDetails", "VLPictures", "VLUsers", "VLAddresses", "VLAdvertDetailAttributes"}) {
    for (const char* operation : {"insert", "update", "delete"}) {
      triggers += std::string("CREATE TRIGGER written_") + table + "_" + operation + " AFTER " + operation + " ON " +
                  table + " BEGIN INSERT INTO written VALUES ('" + table + ":" + operation + "'); END;";
    }
  }
  ASSERT_TRUE(userSql(triggers));
  auto written = [] {
    std::vector<std::string> what;
    auto queue = kit::DVDatabaseManager::sharedDatabaseManager().userDataDataDatabaseQueue();
    queue->inDatabase([&](kit::DVDatabase& db) {
      auto rows = db.executeQuery("SELECT what FROM written ORDER BY what");
      while (rows && rows->next()) what.push_back(rows->stringForColumnIndex(0).value_or(""));
    });
    return what;
  };
  std::int32_t advertId = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = sampleAdvert();
    reply["Id"] = ++advertId;
    c.both(reply);
    auto advert = VLAdvertDetail::create();
    advert->setId(advertId);
    ASSERT_TRUE(readAs(advert, kFetch, 200, reply));
    ASSERT_TRUE(userSql("DELETE FROM written;"));
    c.change(reply);
    ASSERT_TRUE(readAs(advert, kFetch, 200, reply));
    EXPECT_EQ(written(), c.written);
    // What the record shows is the second reply, however much of it was written.
    dropAdvertCaches();
    auto stored = VLAdvertDetail::getById(advertId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), reply["Title"].get<std::string>());
    EXPECT_EQ(stored->hits(), reply["Hits"].get<int>());
    ASSERT_TRUE(stored->address());
    EXPECT_EQ(stored->address()->phonePrivate(), reply["ContactAddress"]["PhonePrivate"].get<std::string>());
    EXPECT_EQ(userCount("SELECT count(*) FROM VLPictures WHERE advertDetailId = " + std::to_string(advertId)),
              static_cast<std::int64_t>(c.name == std::string("a picture more") ? 4 : 3));
    EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetailAttributes WHERE advertDetailId = " + std::to_string(advertId) +
                        " AND inputText = '" + reply["Attributes"][2]["InputText"].get<std::string>() + "'"),
              1);
    EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers WHERE id = 55 AND roles = '" +
                        reply["User"]["Roles"].get<std::string>() + "'"),
              1);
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
  const Case cases[] = {
      {"204", 204, sampleAdvert()},           {"400", 400, sampleAdvert()},
      {"500", 500, sampleAdvert()},           {"array body", 200, json::array({sampleAdvert()})},
      {"wrong type", 200, badType},           {"wrong picture type", 200, badPicture},
      {"no id", 200, noId},
  };
  for (const auto& c : cases) {
    auto advert = VLAdvertDetail::create();
    advert->setId(7);
    EXPECT_FALSE(readAs(advert, kFetch, c.status, c.body)) << c.label;
    expectNothingStored();
    EXPECT_FALSE(advert->title()) << c.label;
  }
}

TEST_F(AdvertReplyReaderTest, AdvertRowThatCannotBeWrittenLeavesNoPartialRows) {
  ASSERT_TRUE(userSql("CREATE TRIGGER refuse_adverts BEFORE INSERT ON VLAdvertDetails BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END;"));
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  platform::LogCapture log;
  kit::DVOptionalError error;
  EXPECT_FALSE(advert->deserializeForOperationNamed(kFetch, 200, sampleAdvert(), {}, nullptr, error, nullptr));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1000);
  expectNothingStored();
  EXPECT_FALSE(advert->isFromDb());
  EXPECT_FALSE(advert->title()) << "memory unchanged";
}

TEST_F(AdvertReplyReaderTest, ReplyWithoutAttributesKeepsTheValuesOfAFullyPopulatedAdvert) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  ASSERT_TRUE(readAs(advert, kFetch, 200, sampleAdvert()));
  json shortReply = sampleAdvert();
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
  EXPECT_EQ(advert->userId(), 55) << "the seller stays without \"User\"";
  EXPECT_EQ(advert->title(), "Neu");

  json emptyValues = shortReply;
  emptyValues["Attributes"] = json::array();
  ASSERT_TRUE(readAs(advert, kFetch, 200, emptyValues));
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 0);
  EXPECT_TRUE(advert->attributes().empty());
}

// A list page's element is a summary: it replaces a record held whole only when it is of a later version
// (or says nothing of its version); otherwise the whole record, its pictures and values stay.
TEST_F(AdvertReplyReaderTest, APageElementLeavesARecordHeldWholeUnlessItIsOfALaterVersion) {
  struct Case {
    const char* label;
    bool wholeBefore;
    const char* modified;  // null: the element has no "Modified"
    bool keptWhole;
  };
  const Case cases[] = {
      {"same version", true, "2015-03-02T10:00:00", true},
      {"older version", true, "2015-03-01T10:00:00", true},
      {"later version", true, "2015-03-03T10:00:00", false},
      {"no version", true, nullptr, false},
      {"held as a summary", false, "2015-03-02T10:00:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetails"));
    ASSERT_TRUE(userSql("DELETE FROM VLAdvertDetailAttributes"));
    ASSERT_TRUE(userSql("DELETE FROM VLPictures"));
    dropAdvertCaches();
    auto advert = VLAdvertDetail::create();
    advert->setId(7);
    json first = sampleAdvert();
    if (!c.wholeBefore) first.erase("Attributes");
    ASSERT_TRUE(readAs(advert, kFetch, 200, first));
    ASSERT_EQ(advert->isFullyPopulated(), c.wholeBefore);
    VLAdvertDetail::sharedCache().addIfAbsent(7, advert);

    json element = sampleAdvert();
    element.erase("Attributes");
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
    EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), c.wholeBefore ? 4 : 0) << "a summary carries no values to replace";
    dropAdvertCaches();
    auto stored = VLAdvertDetail::getById(7);
    ASSERT_TRUE(stored);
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
  const std::pair<const char*, json> replies[] = {
      {VLAdvertDetail::kActivateAdvertOperation, json{{"Success", true}}},
      {VLAdvertDetail::kDeactivateAdvertOperation, json::object()},
      {VLAdvertDetail::kSaveAdvertOperation, json{{"State", 10}}},
      {VLAdvertDetail::kSaveAdvertOperation, otherAdvert},
  };
  for (const auto& [operation, body] : replies) {
    EXPECT_TRUE(readAs(advert, operation, 200, body)) << operation;
    EXPECT_TRUE(advert->fields() == before) << operation;
  }
  EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
  EXPECT_FALSE(readAs(advert, kFetch, 200, otherAdvert)) << "the fetch refuses another advert";
  EXPECT_TRUE(advert->fields() == before);
}

TEST_F(AdvertReplyReaderTest, InsertReplyGivesANewRecordItsServerId) {
  auto advert = VLAdvertDetail::create();
  advert->setTitle("Neu");
  json saved = sampleAdvert();
  saved["Id"] = 500;
  ASSERT_TRUE(readAs(advert, VLAdvertDetail::kSaveAdvertOperation, 201, saved));
  EXPECT_EQ(advert->id(), 500);
  EXPECT_TRUE(advert->isFromDb());
  EXPECT_EQ(VLAdvertDetail::getById(500).get(), advert.get());
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = 500"), 1);
}

TEST_F(AdvertReplyReaderTest, SaveBodyCarriesNullForUnsetTextsAndTheValuePairs) {
  auto advert = VLAdvertDetail::create();
  auto known = VLAdvertDetailAttribute::initWithAdvertDetailId(0, 4);  // an integer attribute
  known->setInputNumber(3.9);
  auto unknown = VLAdvertDetailAttribute::initWithAdvertDetailId(0, 999);
  advert->setAttributes({known, unknown});
  const json body = advert->advertDetailToDictionary();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"Attributes", "CategoryId", "ContactAddress", "ContactType", "Description",
                                            "Id", "Language", "Price", "Title", "UserId"}));
  EXPECT_TRUE(body["Title"].is_null());
  EXPECT_TRUE(body["Language"].is_null());
  EXPECT_EQ(body["Attributes"], (json{{"4", "3"}}));
  EXPECT_EQ(body["ContactAddress"]["Street"], "");
}

// ---- purge ----

json smallAdvert(std::int32_t advertId, std::int32_t sellerId) {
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
  for (auto [advertId, sellerId] : adverts) {
    ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, sellerId), nullptr)) << advertId;
  }
  auto held = VLAdvertDetail::getById(1);
  ASSERT_TRUE(held);
  // An address row left behind by someone else is an orphan too.
  ASSERT_TRUE(userSql("INSERT INTO VLAddresses (city) VALUES ('orphan');"));

  ASSERT_TRUE(VLAdvertDetail::deleteAdvertsOnlyInThisDetailList(1));

  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(rowsOf("VLPictures"), 6);
  EXPECT_EQ(rowsOf("VLAdvertDetailAttributes"), 6);
  EXPECT_EQ(rowsOf("VLAddresses"), 6);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAddresses a JOIN VLAdvertDetails d ON d.addressId = a.id"), 6);
  EXPECT_EQ(userCount("SELECT group_concat(id) = '100,103' FROM (SELECT id FROM VLUsers ORDER BY id)"), 1);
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
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(3, {5}));
  std::vector<std::int32_t> kept;
  for (const auto& advert : VLAdvertDetail::advertsByAdvertIds({1, 2, 3, 4, 5, 6})) kept.push_back(advert->id());
  EXPECT_EQ(kept, (std::vector<std::int32_t>{1, 2, 3, 5})) << "the purging list's own pages and unnamed adverts go";
}

TEST_F(AdvertReplyReaderTest, PurgeWithNothingNamedDeletesEveryAdvert) {
  for (std::int32_t advertId : {1, 2}) ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100), nullptr));
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1));
  expectNothingStored();
  for (std::int32_t advertId : {1, 2}) ASSERT_TRUE(AdvertReplyReader::readReply(smallAdvert(advertId, 100), nullptr));
  ASSERT_TRUE(AdvertCachePurge::deleteAdvertsOnlyInThisDetailList(1, {2}));
  EXPECT_EQ(rowsOf("VLAdvertDetails"), 1);
  EXPECT_EQ(rowsOf("VLUsers"), 1);
}

}  // namespace
