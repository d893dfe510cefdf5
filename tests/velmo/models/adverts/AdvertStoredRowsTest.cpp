// The advert records against rows of the user database as the app has always written them: rows put
// in with plain SQL load field for field, and each record writes every column in the same encoding
// (texts, REAL dates, 0/1 booleans, JSON text in the BLOB columns).

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/adverts/AdvertRowCoding.h"

using namespace velmo;
using adverttest::at;
using adverttest::dropAdvertCaches;
using adverttest::everyAdvertField;
using adverttest::storedRow;
using adverttest::userSql;

namespace {

class AdvertStoredRowsTest : public adverttest::AdvertDatabaseTest {};

// ---- rows written before: raw SQL in the stored layout ----

constexpr const char* kStoredRows = R"sql(
INSERT INTO VLAddresses (id, zip, city, countryCode, gender, street, firstname, lastname, phoneMobile, phonePrivate,
                         latitude, longitude)
  VALUES (12, '8001', 'Zürich', 'ch', 2, 'Seestrasse 1', 'Anna', 'Muster', '079 123 45 67', NULL, 47.37, 8.54);
INSERT INTO VLUsers (id, language, lastLogin, registeredSince, roles, username)
  VALUES (55, 'fr', 1425290400.0, 1262304000.0, 'member,smsValidated', 'anna');
INSERT INTO VLAdvertDetails (id, addressId, externalUrl, isFullyPopulated, abstractString, type, description, expiring,
                             location, modified, title, posted, thumbnail, categoryId, price, userId, productIds,
                             advertDetailLinks, state, externalCode, language, contactType, hits)
  VALUES (7, 12, 'https://example.invalid/a/7', 1, '3.5 Zimmer', 6, 'Schöne Wohnung mit Balkon', '1428000000.0', '8001 Zürich',
          '1425290400.0', 'Helle Wohnung am See', '1425200700.0', 'http://127.0.0.1/img/7_t.jpg', 2, 1850.5, 55,
          CAST('[1,4]' AS BLOB), CAST('{"de":"http://x/de/7","fr":"http://x/fr/7"}' AS BLOB), 6, 'EXT-1', 'de', 3, 12);
INSERT INTO VLAdvertDetails (id, addressId, externalUrl, isFullyPopulated, abstractString, type, description, expiring,
                             location, modified, title, posted, thumbnail, categoryId, price, userId, productIds,
                             advertDetailLinks, state, externalCode, language, contactType, hits)
  VALUES (8, 0, NULL, 0, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0.0, 0, CAST('null' AS BLOB),
          CAST('null' AS BLOB), 0, NULL, NULL, 0, 0);
INSERT INTO VLPictures (id, size, filePath, advertDetailId, sortOrder, pictureId)
  VALUES (31, 2, 'http://127.0.0.1/img/901_2.jpg', 7, 1, 901), (32, 5, NULL, 7, 2, 0);
INSERT INTO VLAdvertDetailAttributes (id, advertDetailId, attributeEntryId, attributeId, inputDate, inputNumber, inputText)
  VALUES (41, 7, 15219, 207, NULL, 0.0, NULL), (42, 7, 0, 302, 1430438400.0, 2.5, 'Balkon');
)sql";

// Loads records from rows written with plain SQL. Dates are stored in two encodings:
// VLAdvertDetails holds them as quoted text such as '1428000000.0', while VLUsers and
// VLAdvertDetailAttributes hold REAL values. Both must read as the same date values that at()
// builds.
TEST_F(AdvertStoredRowsTest, RowsInTheStoredLayoutLoadFieldForField) {
  // ASSERT rather than EXPECT, so that no getById call below runs against rows that were never
  // written.
  ASSERT_TRUE(userSql(kStoredRows));

  // Row 7 has every column set. It must load as a record flagged as coming from the database.
  auto advert = VLAdvertDetail::getById(7);
  ASSERT_TRUE(advert);
  EXPECT_TRUE(advert->isFromDb());
  // Checks equality with everyAdvertField(), so that helper's values must match the SQL row for
  // advert 7 column for column. Changing either one means changing the other.
  EXPECT_TRUE(advert->fields() == everyAdvertField());

  // In row 8 every text and date column is NULL, every integer is 0, price is 0.0 and both BLOBs
  // hold the JSON text 'null'. All of these must compare equal to a default-constructed Fields.
  auto blank = VLAdvertDetail::getById(8);
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->fields() == VLAdvertDetail::Fields{}) << "NULL texts and dates, JSON null blobs read as unset";

  // Reached through userId 55 of advert 7. lastLogin is read from the REAL 1425290400.0 and must
  // equal at(1425290400).
  auto seller = advert->user();
  ASSERT_TRUE(seller);
  EXPECT_EQ(seller->id(), 55);
  EXPECT_TRUE(seller->fields() == (VLUser::Fields{.language = "fr",
                                                  .lastLogin = at(1425290400),
                                                  .registeredSince = at(1262304000),
                                                  .roles = "member,smsValidated",
                                                  .username = "anna"}));

  // Reached through addressId 12. The REAL columns 47.37 and 8.54 are compared with ==. This works
  // because the SQL literal and the C++ literal name the same double.
  auto address = advert->address();
  ASSERT_TRUE(address);
  EXPECT_TRUE(address->fields() == (VLAddress::Fields{.city = "Zürich",
                                                      .countryCode = "ch",
                                                      .gender = 2,
                                                      .firstname = "Anna",
                                                      .lastname = "Muster",
                                                      .phoneMobile = "079 123 45 67",
                                                      .phonePrivate = std::nullopt,
                                                      .street = "Seestrasse 1",
                                                      .zip = "8001",
                                                      .longitude = 8.54,
                                                      .latitude = 47.37}));

  // The rows are expected in the order 31 then 32. Here ascending id and ascending sortOrder give
  // the same order, so this check cannot tell which of the two pictures() follows.
  auto pictures = advert->pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]->id(), 31);
  EXPECT_TRUE(pictures[0]->fields() == (VLPicture::Fields{.size = 2,
                                                          .pictureId = 901,
                                                          .sortOrder = 1,
                                                          .filePath = "http://127.0.0.1/img/901_2.jpg",
                                                          .advertDetailId = 7}));
  // A NULL filePath must read as nullopt, and pictureId 0 stays 0 rather than becoming unset.
  EXPECT_TRUE(pictures[1]->fields() ==
              (VLPicture::Fields{.size = 5, .pictureId = 0, .sortOrder = 2, .filePath = std::nullopt, .advertDetailId = 7}));

  // As with pictures, rows 41 and 42 are expected in id order.
  auto values = advert->attributes();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]->id(), 41);
  // Row 41 has attributeEntryId 15219 and inputNumber 0.0, with a NULL inputText and inputDate,
  // which must read as nullopt. Row 42 carries its date as the REAL 1430438400.0.
  EXPECT_TRUE(values[0]->fields() == (VLAdvertDetailAttribute::Fields{.advertDetailId = 7,
                                                                      .attributeId = 207,
                                                                      .attributeEntryId = 15219,
                                                                      .inputText = std::nullopt,
                                                                      .inputNumber = 0,
                                                                      .inputDate = std::nullopt}));
  EXPECT_TRUE(values[1]->fields() == (VLAdvertDetailAttribute::Fields{.advertDetailId = 7,
                                                                      .attributeId = 302,
                                                                      .attributeEntryId = 0,
                                                                      .inputText = "Balkon",
                                                                      .inputNumber = 2.5,
                                                                      .inputDate = at(1430438400)}));

  // The page loader reads the same rows through its own queries.
  dropAdvertCaches();
  // The ids are passed as {8, 7} and page[1] is checked as advert 7. The result is therefore
  // expected in the order of the requested ids, not in ascending id order.
  auto page = VLAdvertDetail::advertsWithRelatedObjects({8, 7});
  ASSERT_EQ(page.size(), 2u);
  EXPECT_TRUE(page[1]->fields() == everyAdvertField());
  // ASSERT first, so the dereference on the next line never runs on a null user.
  ASSERT_TRUE(page[1]->user());
  EXPECT_EQ(page[1]->user()->username(), "anna");
  EXPECT_EQ(page[1]->pictures().size(), 2u);
  EXPECT_EQ(page[1]->attributes().size(), 2u);
}

// ---- rows written now: the stored encodings, column by column ----

TEST_F(AdvertStoredRowsTest, AdvertRowKeepsItsStoredEncodings) {
  // The id is set by hand, so the row is keyed by 7 rather than by an id the store chooses.
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  auto f = everyAdvertField();
  // Reduced to one link so the expected BLOB is a single fixed string. It also shows that the map
  // is written as compact JSON, with no spaces around ':' or ','.
  f.advertDetailLinks = std::map<std::string, std::string>{{"de", "http://x/de/7"}};
  advert->setFields(f);
  // First write of record 7. The same record is written again further down, and that second write
  // must replace this row.
  ASSERT_TRUE(advert->insertOrUpdate());
  // Each value reads as "storage class:value text", as returned by storedRow. Booleans appear as
  // integer 0/1, price as real, and productIds and advertDetailLinks as JSON text in a blob.
  const std::map<std::string, std::string> inserted{
      {"id", "integer:7"},
      {"addressId", "integer:12"},
      {"externalUrl", "text:https://example.invalid/a/7"},
      {"isFullyPopulated", "integer:1"},
      {"abstractString", "text:3.5 Zimmer"},
      {"type", "integer:6"},
      {"description", "text:Schöne Wohnung mit Balkon"},
      {"expiring", "text:1428000000.0"},  // a REAL bound to a VARCHAR column is kept as its text
      {"location", "text:8001 Zürich"},
      {"modified", "text:1425290400.0"},
      {"title", "text:Helle Wohnung am See"},
      {"posted", "text:1425200700.0"},
      {"thumbnail", "text:http://127.0.0.1/img/7_t.jpg"},
      {"categoryId", "integer:2"},
      {"price", "real:1850.5"},
      {"userId", "integer:55"},
      {"productIds", "blob:[1,4]"},
      {"advertDetailLinks", "blob:{\"de\":\"http://x/de/7\"}"},
      {"state", "integer:6"},
      {"externalCode", "text:EXT-1"},
      {"language", "text:de"},
      {"contactType", "integer:3"},
      {"hits", "integer:12"},
      {"replyDigest", "null:"},  // kept by a list page's reader only
  };
  // The whole row is compared as a map, so an extra or a missing column fails this check just as a
  // wrong value does.
  EXPECT_EQ(storedRow("VLAdvertDetails", 7), inserted);

  // The update writes the unset values as the insert does: NULL texts and dates, JSON null blobs.
  VLAdvertDetail::Fields blank;
  // 0.25 is exactly representable as a double, so the stored REAL prints as "0.25" with no
  // rounding digits. Being non-zero, it also shows that the update really reached the price
  // column.
  blank.price = 0.25;
  // Every other field is left at its default, to check how unset values are written by the update
  // path.
  advert->setFields(blank);
  ASSERT_TRUE(advert->insertOrUpdate());
  const std::map<std::string, std::string> updated{
      {"id", "integer:7"},         {"addressId", "integer:0"},     {"externalUrl", "null:"},
      {"isFullyPopulated", "integer:0"}, {"abstractString", "null:"}, {"type", "integer:0"},
      {"description", "null:"},    {"expiring", "null:"},          {"location", "null:"},
      {"modified", "null:"},       {"title", "null:"},             {"posted", "null:"},
      {"thumbnail", "null:"},      {"categoryId", "integer:0"},    {"price", "real:0.25"},
      {"userId", "integer:0"},     {"productIds", "blob:null"},    {"advertDetailLinks", "blob:null"},
      {"state", "integer:0"},      {"externalCode", "null:"},      {"language", "null:"},
      {"contactType", "integer:0"}, {"hits", "integer:0"},   {"replyDigest", "null:"},
  };
  // Unset integers such as addressId and categoryId are written as 0, never NULL. Unset texts and
  // dates become NULL, and unset blobs hold the JSON text "null", matching how row 8 is read.
  EXPECT_EQ(storedRow("VLAdvertDetails", 7), updated);
}

// Writes one record of each related type and compares its stored row. Unlike the advert's text
// dates, user and attribute dates are stored as REAL.
TEST_F(AdvertStoredRowsTest, RelatedRowsKeepTheirStoredEncodings) {
  auto seller = VLUser::create();
  // A seller is keyed by the id it is given, here 55.
  seller->setId(55);
  // registeredSince is nullopt, so its column must be NULL, while lastLogin is written as a REAL.
  seller->setFields({.language = "fr", .lastLogin = at(1425290400), .registeredSince = std::nullopt, .roles = "member",
                     .username = "anna"});
  ASSERT_TRUE(seller->insertOrUpdate());
  EXPECT_EQ(storedRow("VLUsers", 55), (std::map<std::string, std::string>{{"id", "integer:55"},
                                                                          {"language", "text:fr"},
                                                                          {"lastLogin", "real:1425290400.0"},
                                                                          {"registeredSince", "null:"},
                                                                          {"roles", "text:member"},
                                                                          {"username", "text:anna"}}));

  // No id is set, so the store chooses it. The expected row is built from address->id() after the
  // insert.
  auto address = VLAddress::create();
  // phoneMobile is an empty string and firstname is nullopt. The expected row keeps them apart:
  // "text:" for the empty string, "null:" for the unset value.
  address->setFields({.city = "Zürich", .countryCode = "ch", .gender = 1, .firstname = std::nullopt, .lastname = "M",
                      .phoneMobile = "", .phonePrivate = std::nullopt, .street = "S 1", .zip = "8001", .longitude = 8.5,
                      .latitude = 47.25});
  ASSERT_TRUE(address->insertOrUpdate());
  EXPECT_EQ(storedRow("VLAddresses", address->id()),
            (std::map<std::string, std::string>{{"id", "integer:" + std::to_string(address->id())},
                                                {"zip", "text:8001"},
                                                {"city", "text:Zürich"},
                                                {"countryCode", "text:ch"},
                                                {"gender", "integer:1"},
                                                {"street", "text:S 1"},
                                                {"firstname", "null:"},
                                                {"lastname", "text:M"},
                                                {"phoneMobile", "text:"},
                                                {"phonePrivate", "null:"},
                                                {"latitude", "real:47.25"},
                                                {"longitude", "real:8.5"}}));

  // Built straight from its Fields. filePath is nullopt and must be stored as NULL.
  auto picture = VLPicture::create(
      {.size = 2, .pictureId = 901, .sortOrder = 3, .filePath = std::nullopt, .advertDetailId = 7});
  ASSERT_TRUE(picture->insertOrUpdate());
  EXPECT_EQ(storedRow("VLPictures", picture->id()),
            (std::map<std::string, std::string>{{"id", "integer:" + std::to_string(picture->id())},
                                                {"size", "integer:2"},
                                                {"filePath", "null:"},
                                                {"advertDetailId", "integer:7"},
                                                {"sortOrder", "integer:3"},
                                                {"pictureId", "integer:901"}}));

  // The expected row shows that this sets advertDetailId 7 and attributeId 302. attributeEntryId
  // stays 0 and inputText stays NULL.
  auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(7, 302);
  // The attribute date is stored as the REAL 1430438400.0, not as text.
  value->setInputDate(at(1430438400));
  value->setInputNumber(2.5);
  ASSERT_TRUE(value->insertOrUpdate());
  EXPECT_EQ(storedRow("VLAdvertDetailAttributes", value->id()),
            (std::map<std::string, std::string>{{"id", "integer:" + std::to_string(value->id())},
                                                {"advertDetailId", "integer:7"},
                                                {"attributeEntryId", "integer:0"},
                                                {"attributeId", "integer:302"},
                                                {"inputDate", "real:1430438400.0"},
                                                {"inputNumber", "real:2.5"},
                                                {"inputText", "null:"}}));
}

// ---- each record through its row and back ----

// Writes the record with every field set, reads it back from its row, then the same with every field
// unset (written by the update). `givenId` is the back-end's id of a record keyed by it; 0 lets the
// store choose.
template <class Record>
void expectRoundTrip(const typename Record::Fields& full, std::int32_t givenId) {
  // Default-constructed with make_shared, so each Record type must be default-constructible as
  // well as have the statics used below.
  auto record = std::make_shared<Record>();
  // givenId 0 skips setId, so the store assigns the id on insert.
  if (givenId != 0) record->setId(givenId);
  record->setFields(full);
  ASSERT_TRUE(record->insertOrUpdate());
  // Read after the insert, because for store-chosen ids this is the first point at which the row
  // id is known.
  const std::int32_t rowId = record->id();
  // Called between the write and the read, so getById is meant to rebuild the record from its row
  // rather than return the object just written.
  dropAdvertCaches();
  auto loaded = Record::getById(rowId);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->fields() == full);
  // Clears every field on the loaded record and writes it again. This exercises the update path,
  // whose unset values must read back as a default Fields.
  loaded->setFields({});
  ASSERT_TRUE(loaded->insertOrUpdate());
  dropAdvertCaches();
  loaded = Record::getById(rowId);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->fields() == typename Record::Fields{});
}

// Each SCOPED_TRACE labels any failure with the record type under test. The advert and the seller
// use given ids 7 and 56; the other records let the store choose.
TEST_F(AdvertStoredRowsTest, EveryRecordComesBackFromItsRowAsItWasWritten) {
  {
    SCOPED_TRACE("advert");
    expectRoundTrip<VLAdvertDetail>(everyAdvertField(), 7);
  }
  {
    SCOPED_TRACE("seller");
    expectRoundTrip<VLUser>({.language = "it", .lastLogin = at(1425290400), .registeredSince = at(1262304000),
                             .roles = "member", .username = "luca"},
                            56);
  }
  {
    SCOPED_TRACE("address");
    expectRoundTrip<VLAddress>({.city = "Bern", .countryCode = "ch", .gender = 1, .firstname = "Max", .lastname = "M",
                                .phoneMobile = "079", .phonePrivate = "031", .street = "Gasse 2", .zip = "3000",
                                .longitude = 7.44, .latitude = 46.95},
                               0);
  }
  {
    SCOPED_TRACE("picture");
    // advertDetailId 9 names an advert that this test never writes. The round trip therefore does
    // not need the parent row to exist.
    expectRoundTrip<VLPicture>({.size = 3, .pictureId = 77, .sortOrder = 2, .filePath = "/tmp/p.jpg", .advertDetailId = 9},
                               0);
  }
  {
    SCOPED_TRACE("attribute value");
    // A negative inputNumber checks that the sign survives the REAL column.
    expectRoundTrip<VLAdvertDetailAttribute>({.advertDetailId = 9, .attributeId = 302, .attributeEntryId = 15219,
                                              .inputText = "x", .inputNumber = -1.5, .inputDate = at(1430438400)},
                                             0);
  }
}

// ---- the JSON columns: every spelling a JSON reader accepts reads alike, anything else is no value ----

kit::DVBlob blobOf(const std::string& text) { return kit::DVBlob(text.begin(), text.end()); }

TEST(AdvertRowCodingTest, TextMapsReadAsJsonWhateverTheirSpelling) {
  using Map = std::map<std::string, std::string>;
  // Pairs each input text with its expected decode, where nullopt means the column holds no value.
  const struct {
    const char* text;
    std::optional<Map> expected;
  } cases[] = {
      {R"({"de":"http://x/de/7","fr":"http://x/fr/7"})",
       Map{{"de", "http://x/de/7"}, {"fr", "http://x/fr/7"}}},
      {" {\n \"it\" : \"http://x/it\" ,\t\"de\":\"\"} \r\n", Map{{"it", "http://x/it"}, {"de", ""}}},
      {"{}", Map{}},
      {R"({"de":"a","de":"b"})", Map{{"de", "b"}}},
      {R"({"de":"http://x/\"q\"/\u00e9"})", Map{{"de", "http://x/\"q\"/\xc3\xa9"}}},
      {"{\"fr\":\"Z\xc3\xbcrich\"}", Map{{"fr", "Z\xc3\xbcrich"}}},
      {"null", std::nullopt},
      {" null ", std::nullopt},
      {"", std::nullopt},
      {R"({"de":1})", std::nullopt},
      {R"({"de":{"x":"y"}})", std::nullopt},
      {R"({"de":"a"} x)", std::nullopt},
      {R"({"de":"a",})", std::nullopt},
      {R"({"de":"a")", std::nullopt},
      {"{\"de\":\"a\tb\"}", std::nullopt},  // a raw tab inside a string is not JSON
      {"{\"de\":\"\xff\"}", std::nullopt},  // nor a byte that is not UTF-8
      {R"(["de"])", std::nullopt},
  };
  // SCOPED_TRACE prints the input text, so a failing case can be found in the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AdvertRowCoding::decodeTextMap(blobOf(c.text)), c.expected);
  }
  // A column with no blob at all also decodes to nullopt.
  EXPECT_EQ(AdvertRowCoding::decodeTextMap(std::nullopt), std::nullopt);
  // Holds a quote and a non-ASCII character, so the round trip needs the encoder to escape the
  // quote and keep the UTF-8 bytes.
  const Map written{{"de", "http://x/de/\"7\""}, {"it", "http://x/it/\xc3\xa8"}};
  EXPECT_EQ(AdvertRowCoding::decodeTextMap(AdvertRowCoding::encodeTextMap(written)), written);
}

// Accepted values are exactly the 32-bit range: 2147483648 is one above INT_MAX and -2147483649
// one below INT_MIN, and both are rejected. So is a 20-digit number. "1.0" and "1e2" are rejected
// even though they are integral, and "01" is rejected for its leading zero.
TEST(AdvertRowCodingTest, IdArraysReadAsJsonWhateverTheirSpelling) {
  using Ids = std::vector<std::int32_t>;
  const struct {
    const char* text;
    std::optional<Ids> expected;
  } cases[] = {
      {"[1,4]", Ids{1, 4}},
      {" [ -5 ,\n0 , 7 ] ", Ids{-5, 0, 7}},
      {"[]", Ids{}},
      {"[2147483647,-2147483648]", Ids{INT_MAX, INT_MIN}},
      {"[2147483648]", std::nullopt},
      {"[-2147483649]", std::nullopt},
      {"[12345678901234567890]", std::nullopt},
      {"[1.0]", std::nullopt},
      {"[1e2]", std::nullopt},
      {"[01]", std::nullopt},
      {"[1,]", std::nullopt},
      {"[1", std::nullopt},
      {"[\"1\"]", std::nullopt},
      {"[1] 2", std::nullopt},
      {"[-]", std::nullopt},
      {"null", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AdvertRowCoding::decodeIntArray(blobOf(c.text)), c.expected);
  }
  EXPECT_EQ(AdvertRowCoding::decodeIntArray(std::nullopt), std::nullopt);
  // INT_MAX is included so the encoder must write the largest value in full and the decoder accept
  // it back.
  const Ids written{3, -1, INT_MAX};
  EXPECT_EQ(AdvertRowCoding::decodeIntArray(AdvertRowCoding::encodeIntArray(written)), written);
}

// The API's dates: "yyyy-MM-ddTHH:mm:ss" in GMT for every year the form carries, also a day alone and a
// time with "Z" or an offset. A date (an advert's "Posted", a seller's "RegisteredSince") is the instant
// the text names; a date attribute's value the day and time written.
TEST(AdvertRowCodingTest, ApiDatesNameTheirDayInEveryYearFrom1To9999) {
  using namespace std::chrono;
  // Builds a midnight DVDate from a civil date in std::chrono's proleptic Gregorian calendar.
  // Hours, minutes and seconds are added on top of it.
  auto day = [](int y, unsigned m, unsigned d) { return kit::DVDate(sys_days(year(y) / month(m) / d)); };
  // instant is the expected parseApiDate result and written the expected parseApiDay result for
  // the same text.
  const struct {
    const char* text;
    std::optional<kit::DVDate> instant, written;
  } cases[] = {
      {"0001-01-01T00:00:00", day(1, 1, 1), day(1, 1, 1)},
      {"1600-02-29T12:00:00", day(1600, 2, 29) + hours(12), day(1600, 2, 29) + hours(12)},
      {"2262-04-12T00:00:00", day(2262, 4, 12), day(2262, 4, 12)},
      {"9999-12-31T23:59:59", day(9999, 12, 31) + hours(23) + minutes(59) + seconds(59),
       day(9999, 12, 31) + hours(23) + minutes(59) + seconds(59)},
      {"2027-03-01", day(2027, 3, 1), day(2027, 3, 1)},
      {"2027-03-01T00:00:00Z", day(2027, 3, 1), day(2027, 3, 1)},
      {"2027-03-01T00:30:00+01:00", day(2027, 2, 28) + hours(23) + minutes(30),
       day(2027, 3, 1) + minutes(30)},
      {"2027-03-01T23:30:00-05:30", day(2027, 3, 2) + hours(5), day(2027, 3, 1) + hours(23) + minutes(30)},
      {"0000-12-31T00:00:00", std::nullopt, std::nullopt},
      {"+10000-01-01T00:00:00", std::nullopt, std::nullopt},
      {"1700-02-29T00:00:00", std::nullopt, std::nullopt},  // a leap day only in the Julian calendar
      {"2027-03-01T00:00:00+24:00", std::nullopt, std::nullopt},
      {"2027-03-01T00:00:00 ", std::nullopt, std::nullopt},
      {"2027-03-01T", std::nullopt, std::nullopt},
  };
  // Each text is given to both parsers. They differ only where an offset is present.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AdvertRowCoding::parseApiDate(std::string(c.text)), c.instant);
    EXPECT_EQ(AdvertRowCoding::parseApiDay(std::string(c.text)), c.written);
  }
  // Missing text parses to nullopt.
  EXPECT_EQ(AdvertRowCoding::parseApiDate(std::nullopt), std::nullopt);
  // Sub-second parts are dropped, never rounded: 23:59:59.999 stays in year 9999. For
  // 1969-12-31T23:00:00.500, before the epoch, the result is 23:00:00 and not 23:00:01. The time
  // is therefore floored rather than truncated toward zero.
  for (const auto& [date, text] : std::vector<std::pair<kit::DVDate, const char*>>{
           {day(1, 1, 1), "0001-01-01T00:00:00"},
           {day(1582, 10, 4) + hours(7), "1582-10-04T07:00:00"},
           {day(2300, 1, 1), "2300-01-01T00:00:00"},
           {day(9999, 12, 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(999),
            "9999-12-31T23:59:59"},
           {day(1969, 12, 31) + hours(23) + milliseconds(500), "1969-12-31T23:00:00"},
       }) {
    EXPECT_EQ(AdvertRowCoding::formatApiDate(date), text);
    // Every year from 1 to 9999 counts as a date the API form can carry.
    EXPECT_TRUE(AdvertRowCoding::isApiDate(date)) << text;
    // Compared with floor<seconds>(date), because the text keeps whole seconds only.
    EXPECT_EQ(AdvertRowCoding::parseApiDate(AdvertRowCoding::formatApiDate(date)), floor<seconds>(date))
        << text;
  }
  // A year the form cannot carry keeps its sign and digits, which no reader takes for another year.
  EXPECT_EQ(AdvertRowCoding::formatApiDate(day(10000, 1, 1)), "+10000-01-01T00:00:00");
  // A negative year is written with its sign and four digits.
  EXPECT_EQ(AdvertRowCoding::formatApiDate(day(-1, 6, 1)), "-0001-06-01T00:00:00");
  EXPECT_FALSE(AdvertRowCoding::isApiDate(day(10000, 1, 1)));
  // Year 0 lies outside 1 to 9999, just as the text "0000-12-31" is rejected when parsed.
  EXPECT_FALSE(AdvertRowCoding::isApiDate(day(0, 12, 31)));
  // The "+10000" text written for year 10000 is rejected when read back, matching the parse case
  // with the same text.
  EXPECT_EQ(AdvertRowCoding::parseApiDate(AdvertRowCoding::formatApiDate(day(10000, 1, 1))), std::nullopt);
}

}  // namespace
