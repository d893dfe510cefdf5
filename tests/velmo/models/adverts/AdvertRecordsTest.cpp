/*
 * Checks that advert records (the advert, its attribute values, pictures, contact address and
 * seller) come back unchanged after a write to the user database and a read once dropAdvertCaches
 * has emptied the caches, so every read comes from the row and not from a cached object. The
 * attribute value tests are tables keyed by attributes of the fixture's master data: for each type
 * they check what requestPair, requestAttributes and isLostBySave give, both before and after the
 * row's trip. Other tests check that dates and decimals keep their exact text whatever the locale
 * or year, and that lookups prefer cached instances. They also check that batch lookups keep the
 * order of the ids asked for, and that held related objects stay as set in memory until they are
 * dropped or replaced.
 */
#include <clocale>
#include <locale>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include "tests/velmo/models/adverts/AdvertTestFixture.h"
#include "velmo/models/masterdata/VLAttributeType.h"
#include "velmo/models/masterdata/VLCategory.h"

using namespace velmo;
using adverttest::at;
using adverttest::dropAdvertCaches;
using adverttest::userCount;
using adverttest::userSql;
using nlohmann::json;

namespace {

// Every test runs on the database fixture of AdvertDatabaseTest; this subclass adds nothing and
// only groups the tests into their own suite.
class AdvertRecordsTest : public adverttest::AdvertDatabaseTest {};

TEST_F(AdvertRecordsTest, RecordWithEveryFieldRoundTripsThroughItsRow) {
  auto advert = VLAdvertDetail::create();
  advert->setId(7);
  advert->setFields(adverttest::everyAdvertField());
  // The first insertOrUpdate for id 7 inserts; the second call on the same object takes the update
  // path that the comment below names.
  ASSERT_TRUE(advert->insertOrUpdate());
  // An update goes through the positional form.
  auto changed = adverttest::everyAdvertField();
  // Only hits changes, so the final comparison fails if the update wrote nothing.
  changed.hits = 13;
  advert->setFields(changed);
  ASSERT_TRUE(advert->insertOrUpdate());

  // Dropping the caches makes getById build a new object from the row, which the next checks
  // confirm by comparing the two pointers.
  dropAdvertCaches();
  auto loaded = VLAdvertDetail::getById(7);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded.get(), advert.get());
  EXPECT_TRUE(loaded->fields() == changed);
  // No state was set, so a new record is expected to read back as VLAdvertStateDraft.
  EXPECT_EQ(loaded->state(), VLAdvertStateDraft);
  // A single row shows that the update replaced the row for id 7 instead of adding another one.
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails"), 1);
}

TEST_F(AdvertRecordsTest, BlobColumnsAreNeverNullAndNullIsToleratedOnRead) {
  // With no row for id 21, advertDetailWithId inserts a blank one; its blob columns must still be
  // written non-NULL even though productIds is unset in memory.
  auto blank = VLAdvertDetail::advertDetailWithId(AdvertId(21));
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->productIds());
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE productIds IS NULL OR advertDetailLinks IS NULL"), 0);
  // The blank row is stored with state 0 and isFullyPopulated 0.
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = 21 AND state = 0 AND isFullyPopulated = 0"), 1);

  // A row written by someone else with NULL blobs (or garbage) reads as null, without failing.
  ASSERT_TRUE(userSql("INSERT INTO VLAdvertDetails (id, productIds, advertDetailLinks, state) VALUES (22, NULL, "
                      "X'7B7B', 10)"));
  // Drop the caches so the hand-written row is read fresh.
  dropAdvertCaches();
  auto loaded = VLAdvertDetail::getById(22);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->productIds());
  EXPECT_FALSE(loaded->advertDetailLinks());
  // A blob that cannot be read does not stop the rest of the row from loading: the raw state 10 is
  // expected as VLAdvertStateActive.
  EXPECT_EQ(loaded->state(), VLAdvertStateActive);
}

TEST_F(AdvertRecordsTest, AdvertDetailWithIdPrefersTheCacheThenTheRowThenInsertsABlankRow) {
  // The first call for an unknown id inserts a blank row and hands it back marked as coming from
  // the database.
  auto first = VLAdvertDetail::advertDetailWithId(AdvertId(30));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->id(), 30);
  EXPECT_TRUE(first->isFromDb());
  // A second call for the same id returns the cached instance, not a new object.
  EXPECT_EQ(VLAdvertDetail::advertDetailWithId(AdvertId(30)).get(), first.get());
  first->setTitle("kept");
  ASSERT_TRUE(first->insertOrUpdate());
  dropAdvertCaches();
  // With the caches empty, the lookup finds the stored row: the saved title is back, and the count
  // below shows no second blank row was inserted.
  auto again = VLAdvertDetail::advertDetailWithId(AdvertId(30));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->title(), "kept");
  EXPECT_EQ(userCount("SELECT count(*) FROM VLAdvertDetails WHERE id = 30"), 1);
}

TEST_F(AdvertRecordsTest, AdvertsWithAdvertIdsGivesEachStoredIdOnce) {
  // Rows for 3, 7 and 8 are made through the blank-row path.
  for (std::int32_t advertId : {3, 7, 8}) ASSERT_TRUE(VLAdvertDetail::advertDetailWithId(AdvertId(advertId)));
  dropAdvertCaches();
  // Only 7 is brought back into the cache, so the lookup below mixes a cached result with results
  // read from rows.
  auto cached = VLAdvertDetail::getById(7);

  // Worked example: {3, 3, 7, 99} gives two entries, because the repeated 3 is kept once and 99
  // has no row.
  auto found = VLAdvertDetail::advertsWithAdvertIds({3, 3, 7, 99});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.count(3));
  EXPECT_EQ(found.at(7).get(), cached.get()) << "the cached instance is preferred";
  // An empty id list gives an empty map.
  EXPECT_TRUE(VLAdvertDetail::advertsWithAdvertIds({}).empty());

  // The list form keeps the order of the ids asked for.
  auto ordered = VLAdvertDetail::advertsByAdvertIds({8, 99, 3, 7, 3});
  ASSERT_EQ(ordered.size(), 3u);
  EXPECT_EQ(ordered[0]->id(), 8);
  EXPECT_EQ(ordered[1]->id(), 3);
  EXPECT_EQ(ordered[2]->id(), 7);
}

TEST_F(AdvertRecordsTest, DerivedGettersLoadTheRelatedRows) {
  auto seller = VLUser::create();
  // Seller 55 is stored so that the advert's user() can find it by userId.
  ASSERT_TRUE(seller->deserialize(json{{"Id", 55}, {"Username", "anna"}, {"Roles", "member"}}));
  ASSERT_TRUE(seller->insertOrUpdate());
  auto address = VLAddress::create();
  ASSERT_TRUE(address->deserialize(json{{"City", "Zürich"}}));
  ASSERT_TRUE(address->insertOrUpdate());
  // A stored blank advert 7 receives the related ids and is saved with them.
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(7));
  advert->setUserId(55);
  advert->setAddressId(address->id());
  advert->setCategoryId(11);
  // Only an "fr" link is stored, so detailLink depends on the current language.
  advert->setAdvertDetailLinks(std::map<std::string, std::string>{{"fr", "http://x/fr/7"}});
  ASSERT_TRUE(advert->insertOrUpdate());
  dropAdvertCaches();

  // After the caches are dropped, each related getter must resolve its object from the id held in
  // the row.
  auto loaded = VLAdvertDetail::getById(7);
  ASSERT_TRUE(loaded->user());
  EXPECT_EQ(loaded->user()->username(), "anna");
  ASSERT_TRUE(loaded->address());
  EXPECT_EQ(loaded->address()->city(), "Zürich");
  ASSERT_TRUE(loaded->category());
  // Category 11 is not written by this test, so it must come from the fixture's data.
  EXPECT_EQ(loaded->category()->id(), 11);
  EXPECT_FALSE(loaded->detailLink()) << "no German link";
  // Current language 3 is the one under which the test expects the "fr" entry.
  kit::DVLocalization::sharedLocalization().setCurrentLanguage(3);
  EXPECT_EQ(loaded->detailLink(), "http://x/fr/7");
}

TEST_F(AdvertRecordsTest, AttributesLoadOnceSoValuesRemovedInMemoryStayRemoved) {
  // The advert exists before its attribute rows, and attributes() is called only after both are
  // written, so the first call reads both.
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(7));
  for (std::int32_t attributeId : {207, 183}) {
    // Rows for 207 and then 183 are written in that order; the result is expected in row order,
    // not sorted by attribute id.
    auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(7, attributeId);
    ASSERT_TRUE(value->insertOrUpdate());
  }
  ASSERT_EQ(advert->attributes().size(), 2u);
  EXPECT_EQ(advert->attributes()[0]->attributeId(), 207) << "row order";
  // isSKGValidated is true while attribute values are held and false for an advert that has none.
  EXPECT_TRUE(advert->isSKGValidated());

  // Setting an empty array counts as loaded, so attributes() does not read the two rows again;
  // otherwise values removed in memory would come back.
  advert->setAttributes({});
  EXPECT_TRUE(advert->attributes().empty()) << "an emptied array is not reloaded";
  EXPECT_FALSE(advert->isSKGValidated());

  // dropHeldObjects forgets the held array, so the next call reads the rows again.
  advert->dropHeldObjects();
  EXPECT_EQ(advert->attributes().size(), 2u) << "replaced rows are read again";

  auto bare = VLAdvertDetail::advertDetailWithId(AdvertId(8));
  EXPECT_FALSE(bare->isSKGValidated());
}

TEST_F(AdvertRecordsTest, PictureArraysBySizeKeepTheirFirstResultUntilTheRowsAreReplaced) {
  auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(7));
  // Four pictures with sizes 1, 2, 1 and 5; the counts below show size 1 going to picturesOriginal
  // (2), size 2 to picturesLarge (1), size 5 to picturesTiny (1), and none to picturesMedium.
  for (auto [size, sortOrder] : {std::pair{1, 1}, {2, 1}, {1, 2}, {5, 2}}) {
    auto picture = VLPicture::create({.size = size, .pictureId = 900 + sortOrder, .sortOrder = sortOrder,
                                      .filePath = "http://x/" + std::to_string(sortOrder), .advertDetailId = 7});
    ASSERT_TRUE(picture->insertOrUpdate());
  }
  EXPECT_EQ(advert->pictures().size(), 4u);
  EXPECT_EQ(advert->picturesOriginal().size(), 2u);
  EXPECT_EQ(advert->picturesLarge().size(), 1u);
  EXPECT_TRUE(advert->picturesMedium().empty());
  EXPECT_EQ(advert->picturesTiny().size(), 1u);

  // setPictures({}) leaves the per-size arrays as they were first computed.
  advert->setPictures({});
  EXPECT_EQ(advert->picturesLarge().size(), 1u) << "kept until the rows are replaced";
  // An explicit empty PictureList in the fourth argument is what the test expects to clear the
  // per-size arrays.
  advert->replaceHeldObjects(std::nullopt, std::nullopt, std::nullopt, VLAdvertDetail::PictureList{});
  EXPECT_TRUE(advert->picturesLarge().empty());
  EXPECT_TRUE(advert->picturesOriginal().empty());
}

// ---- attribute values ----

TEST_F(AdvertRecordsTest, AttributeValueRequestPairFollowsTheAttributeType) {
  // Each case gives an attribute id, the value's fields, and the expected request value, or
  // nullopt when nothing may be sent.
  struct Case {
    std::int32_t attributeId;  // an attribute of the built master data with the type named
    const char* typeName;
    VLAdvertDetailAttribute::Fields fields;
    std::optional<std::string> expected;
  };
  // base fills every input field, so each type finds its own field set; the variants below remove
  // one field to test its absence.
  VLAdvertDetailAttribute::Fields base;
  base.attributeEntryId = 15219;
  base.inputText = "Text";
  base.inputNumber = 3.9;
  base.inputDate = at(1430438400);
  // with copies base with another number, for the negative integer and decimal cases.
  auto with = [&](double number) {
    auto f = base;
    f.inputNumber = number;
    return f;
  };
  auto withoutText = base;
  withoutText.inputText.reset();
  auto withoutDate = base;
  withoutDate.inputDate.reset();
  // A choice is sent by its entry only when that is one of its attribute's own: another attribute's, one
  // the catalogue does not hold and none at all would reach the back-end as another value or a text.
  auto entry = [&](std::int32_t id, bool withText = false) {
    auto f = base;
    f.attributeEntryId = id;
    if (!withText) f.inputText.reset();
    return f;
  };
  // kUnreadableEntryId marks a value that could not be read; every type in the table gives no pair
  // for it.
  auto unreadable = entry(VLAdvertDetailAttribute::kUnreadableEntryId, true);
  // Worked examples: integer 3.9 gives "3" and -3.9 gives "-3" (cut toward zero), decimal 3.9
  // gives six fraction digits "3.900000", and the date gives ISO text with no zone.
  const Case cases[] = {
      {30, "select single", entry(3001), "3001"},
      {30, "select single, another attribute's entry", entry(15219), std::nullopt},
      {30, "select single without its entry", entry(0), std::nullopt},
      {32, "select multi", entry(3202), "3202"},
      {32, "select multi, an entry the catalogue does not hold", entry(3299), std::nullopt},
      {32, "select multi, another attribute's entry", entry(3401), std::nullopt},
      {32, "select multi held as a text", entry(0, true), std::nullopt},
      {33, "select multi, search single", entry(3301), "3301"},
      {40, "text", base, "Text"},
      {40, "text without a text", withoutText, std::nullopt},
      {40, "unreadable text", unreadable, std::nullopt},
      {34, "type 5", base, "Text"},
      {34, "type 5 given by its entry alone", entry(3401), "3401"},
      {34, "type 5 given by an entry the catalogue does not hold", entry(3499), std::nullopt},
      {34, "type 5 given by another attribute's entry", entry(3202), std::nullopt},
      {34, "unreadable type 5", unreadable, std::nullopt},
      {4, "unreadable integer", unreadable, std::nullopt},
      {4, "integer", base, "3"},
      {4, "negative integer", with(-3.9), "-3"},
      {1, "decimal", base, "3.900000"},
      {1, "negative decimal", with(-0.5), "-0.500000"},
      {36, "date", base, "2015-05-01T00:00:00"},
      {36, "date without a date", withoutDate, std::nullopt},
      {36, "unreadable date", unreadable, std::nullopt},
      {37, "checkmark", entry(3701), "3701"},
      {37, "checkmark held as a number", entry(0), std::nullopt},
      {38, "select single ext", entry(3802), "3802"},
      {39, "select single, search multi", entry(3902), "3902"},
      {999, "attribute missing from the master data", base, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a new value, so no field carries over between cases.
    auto value = VLAdvertDetailAttribute::create();
    auto f = c.fields;
    f.attributeId = c.attributeId;
    value->setFields(f);
    auto pair = value->requestPair();
    // When no pair is expected, serialize must also be empty, so the single-value body agrees with
    // requestPair.
    if (!c.expected) {
      EXPECT_FALSE(pair) << c.typeName;
      EXPECT_TRUE(value->serialize().empty()) << c.typeName;
      continue;
    }
    ASSERT_TRUE(pair) << c.typeName;
    // The key is the attribute id written as decimal text.
    EXPECT_EQ(pair->first, std::to_string(c.attributeId)) << c.typeName;
    EXPECT_EQ(pair->second, *c.expected) << c.typeName;
  }
}

// A value as a reply may hold it for each input field, with no value (null, missing, empty) or with a value
// only in another type's field: what an edit that leaves it alone sends for it, and whether sending that
// deletes something the back-end holds. Nothing is sent for a value that holds nothing (which keeps the
// attribute without one), never a 0, "0.000000", a "no" or a day nobody gave; a value held in another
// field cannot go back as held and is lost by a save (an edit names it). The same after the row's trip
// through the user database, from which the own adverts are shown.
TEST_F(AdvertRecordsTest, AValueWithoutItsOwnFieldSendsNothingAndIsLostOnlyWhenItHoldsSomething) {
  // One case per kind of reply value: the attribute, what the reply held, the text an untouched
  // edit sends, and whether a save loses it.
  struct Case {
    std::int32_t attributeId;  // type: 30 single, 32 multiple, 33 multi/search single, 40 text, 34 type 5,
                               // 35 whole number, 28 decimal, 36 date, 37 yes/no, 38 single ext, 39
                               // single/search multi, 999 missing from the master data
    const char* name;
    // The loop adds "AttributeId" itself from attributeId.
    json held;  // the reply's value object but its "AttributeId"
    std::optional<std::string> sent;
    // lost is true when a save would drop something the back-end holds because it sits in another
    // type's field.
    bool lost;
  };
  // An explicit null, kept apart from a missing key.
  const json null = nullptr;
  // Worked example: for text (40) an empty InputText is sent back as "", while for a whole number
  // (35) the same empty text sends nothing, because text is not that type's own field.
  const Case cases[] = {
      // no value
      {30, "single choice, entry null", {{"AttributeEntryId", null}}, std::nullopt, false},
      {30, "single choice, nothing", json::object(), std::nullopt, false},
      {32, "multiple choice, nothing", json::object(), std::nullopt, false},
      {32, "multiple choice, an empty text", {{"InputText", ""}}, std::nullopt, false},
      {33, "search single, entry 0", {{"AttributeEntryId", 0}, {"InputNumber", 0}}, std::nullopt, false},
      {40, "text null", {{"InputText", null}, {"InputNumber", null}}, std::nullopt, false},
      {40, "text empty, sent back as held", {{"InputText", ""}}, "", false},
      {40, "text with the form's default item alone", {{"AttributeEntryId", 77}}, std::nullopt, false},
      {34, "type 5, nothing", {{"InputText", null}}, std::nullopt, false},
      {34, "type 5, an empty text sent back as held", {{"InputText", ""}}, "", false},
      {34, "type 5, its entry beside an empty text", {{"AttributeEntryId", 3401}, {"InputText", ""}}, "3401", false},
      {35, "whole number null", {{"InputNumber", null}}, std::nullopt, false},
      {35, "whole number missing", json::object(), std::nullopt, false},
      {35, "whole number, an empty text", {{"InputText", ""}}, std::nullopt, false},
      {28, "decimal null", {{"InputNumber", null}}, std::nullopt, false},
      {36, "date null", {{"InputDate", null}}, std::nullopt, false},
      {36, "date empty", {{"InputDate", ""}}, std::nullopt, false},
      {37, "yes/no, nothing", json::object(), std::nullopt, false},
      {37, "yes/no, a number 0", {{"InputNumber", 0}}, std::nullopt, false},
      {38, "single ext, nothing", {{"AttributeEntryId", null}}, std::nullopt, false},
      {39, "single/search multi, nothing", json::object(), std::nullopt, false},
      {999, "an attribute the catalogue lacks, nothing", json::object(), std::nullopt, false},
      // a value of the type's own field goes back as held, whatever the other fields hold
      {35, "whole number 0", {{"InputNumber", 0}}, "0", false},
      {35, "whole number beside a text", {{"InputNumber", 45000}, {"InputText", "x"}}, "45000", false},
      {28, "decimal", {{"InputNumber", 3.5}}, "3.500000", false},
      // a value held in another type's field
      {30, "single choice held as a text", {{"InputText", "Audi"}}, std::nullopt, true},
      {32, "multiple choice held as a number", {{"InputNumber", 3202}}, std::nullopt, true},
      {33, "search single held as a date", {{"InputDate", "2027-03-01T00:00:00"}}, std::nullopt, true},
      {40, "text held as a number", {{"InputNumber", 77}}, std::nullopt, true},
      {34, "type 5 held as a number", {{"InputNumber", 3401}}, std::nullopt, true},
      {35, "whole number held as a text", {{"InputText", "achtzig"}}, std::nullopt, true},
      {35, "whole number held as an entry", {{"AttributeEntryId", 3501}}, std::nullopt, true},
      {28, "decimal held as a text of digits", {{"InputText", "3.5"}}, std::nullopt, true},
      {36, "date held as a text", {{"InputText", "01.03.2027"}}, std::nullopt, true},
      {36, "date held as a number", {{"InputNumber", 20270301}}, std::nullopt, true},
      {37, "yes/no held as a text", {{"InputText", "ja"}}, std::nullopt, true},
      {37, "yes/no held as a number other than 0", {{"InputNumber", 1}}, std::nullopt, true},
      {38, "single ext held as a text", {{"InputText", "Temporär"}}, std::nullopt, true},
      {39, "single/search multi held as a number", {{"InputNumber", 80}}, std::nullopt, true},
      {999, "an attribute the catalogue lacks, with a text", {{"InputText", "x"}}, std::nullopt, true},
  };
  // Each case gets its own advert id from 61 upward, so the reload finds exactly that case's row.
  int advert = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json object = c.held;
    object["AttributeId"] = c.attributeId;
    auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(++advert, c.attributeId);
    ASSERT_TRUE(value->deserialize(object));
    // check runs the same expectations on the value read from the reply and on the one read back
    // from its row.
    auto check = [&](const VLAdvertDetailAttribute::Ptr& v) {
      const auto pair = v->requestPair();
      EXPECT_EQ(pair ? std::optional(pair->second) : std::nullopt, c.sent);
      EXPECT_EQ(v->isLostBySave(), c.lost);
      const json body = c.sent ? json{{std::to_string(c.attributeId), *c.sent}} : json::object();
      // The body for this one value must be an object holding only the sent pair, or empty when
      // nothing is sent.
      EXPECT_EQ(VLAdvertDetailAttribute::requestAttributes({v}), body);
    };
    check(value);
    auto queue = VLAdvertDetailAttribute::dbQueue();
    // The row is written through the attribute queue's database with insertOrUpdateInDb.
    ASSERT_TRUE(queue->withDatabase([&](kit::DVDatabase& db) { return value->insertOrUpdateInDb(db); }));
    dropAdvertCaches();
    auto loaded = VLAdvertDetailAttribute::attributesWithAdvertDetailId(advert);
    ASSERT_EQ(loaded.size(), 1u);
    // A missing number must not come back from the row as 0, or the whole-number cases with
    // nothing would send "0".
    EXPECT_EQ(loaded[0]->inputNumber(), value->inputNumber()) << "no number stays no number";
    check(loaded[0]);
  }
}

// Several values of one attribute: a multiple choice sends every entry, joined by "," in the values' order
// and each once; any other attribute sends its later value.
TEST_F(AdvertRecordsTest, TheAttributesOfTheBodyJoinTheEntriesOfAMultipleChoice) {
  // Builds a value of advert 7 holding only an entry id.
  auto value = [](std::int32_t attributeId, std::int32_t entryId) {
    auto v = VLAdvertDetailAttribute::initWithAdvertDetailId(7, attributeId);
    v->setAttributeEntryId(entryId);
    return v;
  };
  // Worked trace: for 32 the entries 3202 and 3201 are kept, the repeated 3202 is skipped, and
  // 3401 (another attribute's), 0 and 3299 (not in the catalogue) are dropped. For 30 the later
  // 3002 wins. nullptr and 999 add nothing.
  const auto body = VLAdvertDetailAttribute::requestAttributes(
      {value(32, 3202), value(30, 3001), value(32, 3201), nullptr, value(32, 3202), value(30, 3002),
       value(999, 1), value(32, 3401), value(32, 0), value(32, 3299)});
  EXPECT_EQ(body, (json{{"32", "3202,3201"}, {"30", "3002"}})) << "only the fuel's own entries";
  // An empty list gives an empty object.
  EXPECT_EQ(VLAdvertDetailAttribute::requestAttributes({}), json::object());
}

// A numeric locale that writes a decimal comma, whatever locales the machine has installed.
struct CommaDecimal : std::numpunct<char> {
  // A decimal comma and an apostrophe as the thousands separator, so any formatting that follows
  // the global C++ locale would show in the result.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '\''; }
};

TEST_F(AdvertRecordsTest, DecimalValueKeepsItsPointUnderAGermanSwissLocale) {
  // The global locale is swapped, and the previous one is kept so it can be restored.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const icu::Locale previousIcu = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  // The ICU default is also set to de_CH, so formatting through ICU would localise too.
  icu::Locale::setDefault(icu::Locale("de_CH"), status);
  // setlocale returns null when the locale is not installed; the C locale then stays as it was and
  // is not reset afterwards.
  const char* cLocale = std::setlocale(LC_NUMERIC, "de_CH.UTF-8");  // may be missing; the facet still applies

  VLAdvertDetailAttribute::Fields f;
  f.attributeId = 1;
  f.inputNumber = 1234.5;
  // requestValue is called directly and again through requestPair with attribute 1; both must
  // write a point, with no grouping.
  const auto decimal = VLAdvertDetailAttribute::requestValue(VLAttributeTypeDecimal, f);
  auto value = VLAdvertDetailAttribute::create();
  value->setFields(f);
  const auto pair = value->requestPair();

  // Everything is restored before the expectations, so a failing ASSERT cannot leave the process
  // locale changed for later tests.
  if (cLocale) std::setlocale(LC_NUMERIC, "C");
  icu::Locale::setDefault(previousIcu, status);
  std::locale::global(previous);
  EXPECT_EQ(decimal, "1234.500000");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->second, "1234.500000");
}

TEST_F(AdvertRecordsTest, AttributeValueReaderAndRowKeepEveryField) {
  // Attribute id 0 is given here; the reply's 302 replaces it.
  auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(7, 0);
  ASSERT_TRUE(value->deserialize(json{{"Id", 4}, {"AttributeId", 302}, {"InputDate", "2015-05-01T00:00:00"},
                                      {"InputText", "x"}, {"InputNumber", 2.5}}));
  // The text date must equal the same seconds value that the earlier date case sends as
  // 2015-05-01T00:00:00.
  EXPECT_EQ(value->inputDate(), at(1430438400));
  auto queue = VLAdvertDetailAttribute::dbQueue();
  ASSERT_TRUE(queue->withDatabase([&](kit::DVDatabase& db) { return value->insertOrUpdateInDb(db); }));
  const auto written = value->fields();
  dropAdvertCaches();
  auto loaded = VLAdvertDetailAttribute::attributesWithAdvertDetailId(7);
  ASSERT_EQ(loaded.size(), 1u);
  // Comparing whole field sets after the reload covers every column.
  EXPECT_TRUE(loaded[0]->fields() == written);

  auto nullDate = VLAdvertDetailAttribute::create();
  // Explicit nulls for the date and the text read as absent without refusing the object.
  ASSERT_TRUE(nullDate->deserialize(json{{"AttributeId", 302}, {"InputDate", nullptr}, {"InputText", nullptr}}));
  EXPECT_FALSE(nullDate->inputDate());
  EXPECT_FALSE(nullDate->inputText());
  // A text where a number is expected makes deserialize return false.
  EXPECT_FALSE(nullDate->deserialize(json{{"AttributeId", "302x"}})) << "a wrong type refuses the object";

  // Deleting by advert id removes every value of advert 7.
  ASSERT_TRUE(queue->withDatabase(
      [](kit::DVDatabase& db) { return VLAdvertDetailAttribute::deleteAttributesWithAdvertDetailId(7, db); }));
  EXPECT_TRUE(VLAdvertDetailAttribute::attributesWithAdvertDetailId(7).empty());
}

// A date attribute's value keeps the day it names in every year the API's form carries (0001 to 9999): the
// reply's text, the row of the user database and the save body all hold that day, never one wrapped
// through the clock's nanoseconds (9999-12-31 once became 1816-03-29) nor counted in the Julian calendar.
// The forms a reply may use for the day are read as the day written.
TEST_F(AdvertRecordsTest, ADateValueKeepsItsDayInTheReplyTheRowAndTheSaveBody) {
  const struct {
    const char* reply;  // "InputDate" of the reply
    const char* sent;   // the save body's value for it
  } cases[] = {
      {"0001-01-01T00:00:00", "0001-01-01T00:00:00"},
      {"1582-10-04T00:00:00", "1582-10-04T00:00:00"},
      {"1600-02-29T00:00:00", "1600-02-29T00:00:00"},
      {"1677-09-21T00:00:00", "1677-09-21T00:00:00"},
      {"2262-04-12T00:00:00", "2262-04-12T00:00:00"},
      {"2300-01-01T00:00:00", "2300-01-01T00:00:00"},
      {"9999-12-31T23:59:59", "9999-12-31T23:59:59"},
      {"2027-03-01T14:30:00", "2027-03-01T14:30:00"},
      {"2027-03-01", "2027-03-01T00:00:00"},
      {"2027-03-01T00:00:00Z", "2027-03-01T00:00:00"},
      // An offset names the writer's clock: its day is the value's, never the day before in GMT.
      {"2027-03-01T00:00:00+01:00", "2027-03-01T00:00:00"},
      {"2027-03-01T23:30:00-05:00", "2027-03-01T23:30:00"},
  };
  // Each case uses its own advert id from 31 upward.
  int advert = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(++advert, 36);
    ASSERT_TRUE(value->deserialize(json{{"Id", 0}, {"AttributeId", 36}, {"InputDate", c.reply}}));
    ASSERT_TRUE(value->inputDate());
    ASSERT_TRUE(value->requestPair());
    // Examples: "2027-03-01" gains T00:00:00, "Z" is dropped, and "+01:00" is dropped while the
    // clock time written stays.
    EXPECT_EQ(value->requestPair()->second, c.sent);
    auto queue = VLAdvertDetailAttribute::dbQueue();
    ASSERT_TRUE(queue->withDatabase([&](kit::DVDatabase& db) { return value->insertOrUpdateInDb(db); }));
    dropAdvertCaches();
    auto loaded = VLAdvertDetailAttribute::attributesWithAdvertDetailId(advert);
    ASSERT_EQ(loaded.size(), 1u);
    // The reloaded date equals the one in memory, so the stored seconds make the round trip for
    // every year in the table.
    EXPECT_EQ(loaded[0]->inputDate(), value->inputDate());
    ASSERT_TRUE(loaded[0]->requestPair());
    EXPECT_EQ(loaded[0]->requestPair()->second, c.sent);
  }
  // A text that names no day of those years is never another day: the value is refused (the reply
  // reader keeps it as an unreadable value, which an edit names instead of deleting it unasked). An empty
  // text is no day.
  for (const char* reply :
       {"0000-01-01T00:00:00", "10000-01-01T00:00:00", "2027-02-29T00:00:00", "1700-02-29",
        "2027-03-01T24:00:00", "2027-03-01T00:00", "2027-03-01 00:00:00", "2027-3-1",
        "2027-03-01T00:00:00+0100", "2027-03-01T00:00:00.000Z", "01.03.2027"}) {
    // Examples of refused texts: years 0000 and 10000 are out of range, 2027-02-29 and 1700-02-29
    // are no Gregorian days, 24:00 is no hour, and missing seconds, a space separator, "+0100",
    // fractional seconds or a dotted form are not an accepted form.
    auto value = VLAdvertDetailAttribute::initWithAdvertDetailId(7, 36);
    EXPECT_FALSE(value->deserialize(json{{"AttributeId", 36}, {"InputDate", reply}})) << reply;
    EXPECT_FALSE(value->inputDate()) << reply;
  }
  auto empty = VLAdvertDetailAttribute::initWithAdvertDetailId(7, 36);
  // An empty text is accepted and gives no date.
  ASSERT_TRUE(empty->deserialize(json{{"AttributeId", 36}, {"InputDate", ""}}));
  EXPECT_FALSE(empty->inputDate());
  // A row whose number of seconds no date holds reads as no date.
  ASSERT_TRUE(
      userSql("INSERT INTO VLAdvertDetailAttributes (advertDetailId, attributeEntryId, attributeId, "
              "inputDate, inputNumber) VALUES (99, 0, 36, 1e300, 0)"));
  // The row written above holds 1e300 seconds, which no date can hold.
  dropAdvertCaches();
  auto far = VLAdvertDetailAttribute::attributesWithAdvertDetailId(99);
  ASSERT_EQ(far.size(), 1u);
  // It reads as no date instead of failing.
  EXPECT_FALSE(far[0]->inputDate());
}

// ---- pictures ----

TEST_F(AdvertRecordsTest, PictureSlotFormOfAStoredAndOfANewPicture) {
  auto stored = VLPicture::create({.size = 1, .pictureId = 901, .sortOrder = 4,
                                   .filePath = "http://x/img/901_1.jpg", .advertDetailId = 7});
  ASSERT_TRUE(stored->insertOrUpdate());
  // A stored picture sends its own id, a null ImageName and SortOrder as the text "4".
  EXPECT_EQ(stored->serialize(), (json{{"Id", 901}, {"ImageName", nullptr}, {"SortOrder", "4"}}));

  // A new picture (pictureId 0) sends the last path component: "/tmp/documents/new photo.jpg"
  // gives "new photo.jpg".
  auto fresh = VLPicture::create({.size = 1, .pictureId = 0, .sortOrder = 2,
                                  .filePath = "/tmp/documents/new photo.jpg", .advertDetailId = 7});
  EXPECT_EQ(fresh->serialize(), (json{{"Id", 0}, {"ImageName", "new photo.jpg"}, {"SortOrder", "2"}}));
  // With no path, ImageName stays null.
  auto pathless = VLPicture::create({.size = 1, .pictureId = 0, .sortOrder = 3, .filePath = {}, .advertDetailId = 7});
  EXPECT_EQ(pathless->serialize(), (json{{"Id", 0}, {"ImageName", nullptr}, {"SortOrder", "3"}}));

  // Only the stored picture has a row; the list gives back that same cached object.
  auto listed = VLPicture::picturesWithAdvertDetailId(7);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].get(), stored.get()) << "the cached object is reused";

  auto queue = VLPicture::dbQueue();
  ASSERT_TRUE(queue->withDatabase([](kit::DVDatabase& db) { return VLPicture::deleteAllPicturesForAdvertDetailId(7, db); }));
  EXPECT_TRUE(VLPicture::picturesWithAdvertDetailId(7).empty());
  // After the delete, the cached picture is no longer marked as coming from the database.
  EXPECT_FALSE(stored->isFromDb());
}

// ---- contact address ----

TEST_F(AdvertRecordsTest, AddressKeepsGenderAndCoordinatesThroughItsRow) {
  auto address = VLAddress::create();
  // Street is null, PhoneMobile is empty, and Gender is a number, so each kind of field is tried.
  ASSERT_TRUE(address->deserialize(json{{"FirstName", "Anna"}, {"LastName", "Muster"}, {"Street", nullptr},
                                        {"ZIP", "8001"}, {"City", "Zürich"}, {"CountryCode", "ch"}, {"Gender", 2},
                                        {"PhoneMobile", ""}, {"PhonePrivate", "044 123 45 67"},
                                        {"Latitude", 47.37}, {"Longitude", 8.54}}));
  ASSERT_TRUE(address->insertOrUpdate());
  const auto written = address->fields();
  dropAdvertCaches();
  auto loaded = VLAddress::getById(address->id());
  ASSERT_TRUE(loaded);
  // Whole-field equality covers every column after the reload.
  EXPECT_TRUE(loaded->fields() == written);
  EXPECT_EQ(loaded->gender(), 2);
  EXPECT_DOUBLE_EQ(loaded->latitude(), 47.37);
  EXPECT_DOUBLE_EQ(loaded->longitude(), 8.54);

  const json body = loaded->serialize();
  EXPECT_EQ(body["Street"], "") << "an unset text is sent empty";
  EXPECT_EQ(body["Gender"], 2);
  EXPECT_EQ(body["Latitude"], 47.37);
  // The body holds all eleven keys that were read in.
  EXPECT_EQ(body.size(), 11u);

  auto empty = VLAddress::create();
  ASSERT_TRUE(empty->deserialize(json{{"Latitude", nullptr}}));
  // A null latitude reads as 0.
  EXPECT_EQ(empty->latitude(), 0);
  // A text where Gender expects a number refuses the object.
  EXPECT_FALSE(empty->deserialize(json{{"Gender", "two"}}));
}

// ---- seller ----

TEST_F(AdvertRecordsTest, SellerReadAgainReplacesEveryFieldInOneRow) {
  auto seller = VLUser::create();
  auto queue = VLUser::dbQueue();
  // deserializeInDb runs on the user queue's database, so the object and its row are written
  // together.
  ASSERT_TRUE(queue->withDatabase([&](kit::DVDatabase& db) {
    return seller->deserializeInDb(json{{"Id", 55}, {"Username", "anna"}, {"Roles", "member"},
                                        {"LastLogin", "2015-03-01T08:00:00"}}, db);
  }));
  EXPECT_EQ(seller->lastLogin(), at(1425196800));
  ASSERT_TRUE(queue->withDatabase(
      [&](kit::DVDatabase& db) { return seller->deserializeInDb(json{{"Id", 55}, {"Username", "anna"}}, db); }));
  EXPECT_FALSE(seller->lastLogin());
  EXPECT_FALSE(seller->roles());
  // Still one row for id 55, now with lastLogin NULL.
  EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers"), 1);
  EXPECT_EQ(userCount("SELECT count(*) FROM VLUsers WHERE id = 55 AND lastLogin IS NULL"), 1);
}

TEST_F(AdvertRecordsTest, RoleTestsCompareWholeWords) {
  struct Case {
    std::optional<std::string> roles;
    bool sms, member, nonConfirmed;
  };
  // Examples: "member, smsValidated" with a space matches both roles; "nonmember" and
  // "memberships" contain "member" but not as a whole word; an empty or null role list matches
  // nothing.
  const Case cases[] = {
      {"smsValidated,member", true, true, false},
      {"member, smsValidated", true, true, false},
      {"nonmember", false, false, false},
      {"memberships,smsValidatedLater", false, false, false},
      {"nonConfirmed", false, false, true},
      {"", false, false, false},
      {std::nullopt, false, false, false},
  };
  for (const auto& c : cases) {
    auto seller = VLUser::create();
    VLUser::Fields f;
    f.roles = c.roles;
    seller->setFields(f);
    // Label for failure messages; a null role list prints as "(null)".
    const std::string label = c.roles.value_or("(null)");
    EXPECT_EQ(seller->isSmsValidated(), c.sms) << label;
    EXPECT_EQ(seller->isMember(), c.member) << label;
    EXPECT_EQ(seller->isNonConfirmed(), c.nonConfirmed) << label;
  }
}

}  // namespace

namespace {

TEST_F(AdvertRecordsTest, PageLoadReadsRelatedRowsAndKeepsWhatAnAdvertHolds) {
  auto seller = VLUser::create();
  ASSERT_TRUE(seller->deserialize(json{{"Id", 55}, {"Username", "anna"}}));
  ASSERT_TRUE(seller->insertOrUpdate());
  // For adverts 7 and 8, each gets its own address, seller 55, a size 2 picture and attribute 207.
  for (std::int32_t advertId : {7, 8}) {
    auto address = VLAddress::create();
    ASSERT_TRUE(address->deserialize(json{{"City", "City " + std::to_string(advertId)}}));
    ASSERT_TRUE(address->insertOrUpdate());
    auto advert = VLAdvertDetail::advertDetailWithId(AdvertId(advertId));
    advert->setUserId(55);
    advert->setAddressId(address->id());
    ASSERT_TRUE(advert->insertOrUpdate());
    ASSERT_TRUE(VLPicture::create({.size = 2, .pictureId = 1, .sortOrder = 1, .filePath = "p", .advertDetailId = advertId})
                    ->insertOrUpdate());
    ASSERT_TRUE(VLAdvertDetailAttribute::initWithAdvertDetailId(advertId, 207)->insertOrUpdate());
  }
  dropAdvertCaches();
  auto edited = VLAdvertDetail::getById(8);
  // Advert 8 is put back in the cache and its attributes are emptied in memory only.
  edited->setAttributes({});

  // {8, 99, 7} gives two adverts in the order asked for; 99 has no row, and the cached 8 is
  // returned with what it holds.
  auto adverts = VLAdvertDetail::advertsWithRelatedObjects({8, 99, 7});
  ASSERT_EQ(adverts.size(), 2u);
  EXPECT_EQ(adverts[0].get(), edited.get());
  EXPECT_TRUE(adverts[0]->attributes().empty()) << "what the advert held is kept";
  EXPECT_EQ(adverts[1]->attributes().size(), 1u);
  // Advert 7's size 2 picture shows up in picturesLarge.
  EXPECT_EQ(adverts[1]->picturesLarge().size(), 1u);
  EXPECT_EQ(adverts[1]->address()->city(), "City 7");
  EXPECT_EQ(adverts[0]->address()->city(), "City 8");
  // Both adverts have seller 55, and the page load gives them a single object for it.
  EXPECT_EQ(adverts[0]->user().get(), adverts[1]->user().get()) << "one seller object for both";
  // An empty id list gives an empty result.
  EXPECT_TRUE(VLAdvertDetail::advertsWithRelatedObjects({}).empty());
}

}  // namespace
